/*
 * Shows the internal editor's options and writes them into the host's AppOpts2 record. The two
 * font switches take effect at once: each toggle or chosen font stores the switches and calls the
 * host's ApplyFonts. The default type, Esc and warning settings are stored only when the dialog
 * ends. When the process-wide FontChooser set through SetFontChooser holds a function, it replaces
 * the system font dialog.
 */
#include "quickedit/dlgqe_intopts.h"

#include "quickedit/quickedit.h"
#include "settings/appopts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace korv {

namespace {

// A function-local static, so every dialog shares the same seam, and it stays empty until set. An
// empty function means the system QFontDialog is used.
DlgQE_IntOpts::FontChooser &fontChooser()
{
    static DlgQE_IntOpts::FontChooser chooser;
    return chooser;
}

// Maps the font kind to the AppOpts2 string value that holds its font description.
int valueOf(bool fixed)
{
    return fixed ? AppOpts2::QE_FontFixed : AppOpts2::QE_FontVar;
}

} // namespace

// Passing an empty function brings back the system font dialog for later calls.
void DlgQE_IntOpts::SetFontChooser(FontChooser chooser)
{
    fontChooser() = std::move(chooser);
}

DlgQE_IntOpts::DlgQE_IntOpts(QuickEdit &host, QWidget *parent)
    : QDialog(parent)
    , m_host(host)
{
    setObjectName(QStringLiteral("926"));
    setWindowTitle(tr("Options for Internal Quick Editor"));
    setWindowIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    const AppOpts2 &o2 = host.Opts().opts2();

    auto *fonts = new QGroupBox(tr("Custom fonts:"), this);
    auto *fontGrid = new QGridLayout(fonts);
    m_varCheck = new QCheckBox(tr("Use custom v&ariable width font"), fonts);
    m_varCheck->setObjectName(QStringLiteral("1246"));
    m_varChoose = new QPushButton(tr("&Choose font"), fonts);
    m_varChoose->setObjectName(QStringLiteral("1247"));
    m_fixedCheck = new QCheckBox(tr("Use custom f&ixed width font"), fonts);
    m_fixedCheck->setObjectName(QStringLiteral("1248"));
    m_fixedChoose = new QPushButton(tr("C&hoose font"), fonts);
    m_fixedChoose->setObjectName(QStringLiteral("1249"));
    fontGrid->addWidget(m_varCheck, 0, 0);
    fontGrid->addWidget(m_varChoose, 0, 1);
    fontGrid->addWidget(m_fixedCheck, 1, 0);
    fontGrid->addWidget(m_fixedChoose, 1, 1);

    auto *other = new QGroupBox(tr("Other options:"), this);
    auto *otherGrid = new QGridLayout(other);
    m_defType = new QComboBox(other);
    m_defType->setObjectName(QStringLiteral("1251"));
    m_defType->addItems({tr("ANSI"), tr("Unicode"), tr("Unicode big endian"), tr("UTF-8"), tr("UNIX")});
    auto *typeLabel = new QLabel(tr("&Default type of new text files:"), other);
    typeLabel->setBuddy(m_defType);
    m_esc = new QCheckBox(tr("Allow &Esc key to close Quick Editor window"), other);
    m_esc->setObjectName(QStringLiteral("1250"));
    m_warn = new QCheckBox(tr("Warn when opening a &write-protected file"), other);
    m_warn->setObjectName(QStringLiteral("1400"));
    otherGrid->addWidget(typeLabel, 0, 0);
    otherGrid->addWidget(m_defType, 0, 1);
    otherGrid->addWidget(m_esc, 1, 0, 1, 2);
    otherGrid->addWidget(m_warn, 2, 0, 1, 2);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *close = buttons->addButton(tr("Close"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("2"));
    QPushButton *help = buttons->addButton(tr("&Help"), QDialogButtonBox::HelpRole);
    help->setObjectName(QStringLiteral("9"));
    // The help pages are not part of the program yet.
    help->setEnabled(false);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(fonts);
    layout->addWidget(other);
    layout->addWidget(buttons);

    m_varCheck->setChecked(o2.IsOn(AppOpts2::EditorCustomVarFont));
    m_fixedCheck->setChecked(o2.IsOn(AppOpts2::EditorCustomFixedFont));
    // The index is capped at 4, the last of the five entries, so a stored 7 shows UNIX.
    m_defType->setCurrentIndex(int(qMin<quint32>(o2.Num(AppOpts2::DefQE_Type), 4)));
    m_esc->setChecked(o2.IsOn(AppOpts2::EditorEscCloses));
    // The checkbox shows the opposite of the stored EditorNoReadOnlyWarning flag.
    m_warn->setChecked(!o2.IsOn(AppOpts2::EditorNoReadOnlyWarning));
    updateButtons();

    // Connected only after the initial setChecked calls, so building the dialog opens no font
    // dialog and stores nothing.
    connect(m_varCheck, &QCheckBox::toggled, this, [this](bool on) { checkToggled(false, on); });
    connect(m_fixedCheck, &QCheckBox::toggled, this, [this](bool on) { checkToggled(true, on); });
    connect(m_varChoose, &QPushButton::clicked, this, [this] { ChooseFont(false); });
    connect(m_fixedChoose, &QPushButton::clicked, this, [this] { ChooseFont(true); });
}

void DlgQE_IntOpts::updateButtons()
{
    m_varChoose->setEnabled(m_varCheck->isChecked());
    m_fixedChoose->setEnabled(m_fixedCheck->isChecked());
}

void DlgQE_IntOpts::storeSwitches()
{
    AppOpts2 &o2 = m_host.Opts().opts2();
    o2.Set(BoolOpts::Mask(AppOpts2::EditorCustomVarFont), m_varCheck->isChecked());
    o2.Set(BoolOpts::Mask(AppOpts2::EditorCustomFixedFont), m_fixedCheck->isChecked());
    m_host.ApplyFonts();
}

bool DlgQE_IntOpts::ChooseFont(bool fixed)
{
    AppOpts2 &o2 = m_host.Opts().opts2();
    const QString stored = o2.Str(valueOf(fixed));
    // The system font of the wanted kind is the starting point whenever no description has been
    // stored yet.
    QFont initial = QFontDatabase::systemFont(fixed ? QFontDatabase::FixedFont : QFontDatabase::GeneralFont);
    if (!stored.isEmpty())
        initial.fromString(stored);
    std::optional<QFont> chosen;
    if (fontChooser()) {
        chosen = fontChooser()(initial, fixed, this);
    } else {
        bool ok = false;
        // For the fixed font, the dialog lists monospaced fonts only.
        const QFont f = QFontDialog::getFont(&ok, initial, this, QString(),
                                             fixed ? QFontDialog::MonospacedFonts : QFontDialog::FontDialogOptions());
        if (ok)
            chosen = f;
    }
    if (!chosen)
        return false; // a description made just now for the dialog is simply not kept
    o2.SetStr(valueOf(fixed), chosen->toString());
    // The switches are stored again, which makes the new font show in the editors at once.
    storeSwitches();
    return true;
}

void DlgQE_IntOpts::checkToggled(bool fixed, bool on)
{
    // Set while this handler unchecks a box itself, so the toggled signal that unchecking emits
    // does not run the handler a second time.
    if (m_reverting)
        return;
    updateButtons();
    // Turning a font on with no stored description first asks for one, and cancelling unchecks the
    // box again. For example: the variable box is checked with an empty description and the user
    // cancels. ChooseFont returns false, the box is unchecked under m_reverting, Choose font is
    // disabled and the switch is stored as off.
    if (on && m_host.Opts().opts2().Str(valueOf(fixed)).isEmpty() && !ChooseFont(fixed)) {
        m_reverting = true;
        (fixed ? m_fixedCheck : m_varCheck)->setChecked(false);
        m_reverting = false;
        updateButtons();
    }
    storeSwitches();
}

void DlgQE_IntOpts::done(int result)
{
    AppOpts2 &o2 = m_host.Opts().opts2();
    // currentIndex is -1 only for an empty combo box; qMax keeps that from wrapping when converted
    // to an unsigned number.
    o2.SetNum(AppOpts2::DefQE_Type, quint32(qMax(0, m_defType->currentIndex())));
    o2.Set(BoolOpts::Mask(AppOpts2::EditorEscCloses), m_esc->isChecked());
    o2.Set(BoolOpts::Mask(AppOpts2::EditorNoReadOnlyWarning), !m_warn->isChecked());
    // Runs for any result; the only closing button rejects, so every change to these settings is
    // stored through this path.
    storeSwitches();
    QDialog::done(result);
}

} // namespace korv
