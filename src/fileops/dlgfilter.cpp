/*
 * Edits a panel filter made of two masks and seven three-state kind boxes. The flags word gives
 * each kind k an include bit k and an exclude bit k+16; StateOf and FlagsOf convert between those
 * two bits and a box state. SetFilter loads the boxes and Flags reads them back, while accept
 * trims both masks and commits them to their histories.
 */
#include "fileops/dlgfilter.h"

#include "mainframe/histcombo.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korv {

namespace {

// The kinds in the order of their flag bits, with their boxes' texts and names.
struct KindBox
{
    const char *text;
    const char *name;
};
// The index of each entry is its kind and so its bit number; the boxes are created in this order.
constexpr KindBox kKindBoxes[DlgFilter::kKinds] = {
    {QT_TRANSLATE_NOOP("DlgFilter", "Fil&es"), "kindFiles"},
    {QT_TRANSLATE_NOOP("DlgFilter", "File System &Folders"), "kindFolders"},
    {QT_TRANSLATE_NOOP("DlgFilter", "&Shortcuts"), "kindShortcuts"},
    {QT_TRANSLATE_NOOP("DlgFilter", "&Hidden"), "kindHidden"},
    {QT_TRANSLATE_NOOP("DlgFilter", "File System &Ancestors"), "kindAncestors"},
    {QT_TRANSLATE_NOOP("DlgFilter", "&Virtual Folders"), "kindVirtualFolders"},
    {QT_TRANSLATE_NOOP("DlgFilter", "Virtual &Objects"), "kindVirtualObjects"},
};

// For example kind 3 (Hidden) has include bit 0x8 and exclude bit 0x80000.
constexpr quint32 includeBit(int kind) { return 1u << kind; }
constexpr quint32 excludeBit(int kind) { return 1u << (kind + 16); }

} // namespace

DlgFilter::DlgFilter(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("DlgFilter"));
    setWindowTitle(tr("Filter"));

    auto *masks = new QGridLayout;
    m_include = new CHistComboBox(this);
    m_include->setObjectName(QStringLiteral("include"));
    m_exclude = new CHistComboBox(this);
    m_exclude->setObjectName(QStringLiteral("exclude"));
    auto *inclLabel = new QLabel(tr("&Include:"), this);
    inclLabel->setBuddy(m_include);
    auto *exclLabel = new QLabel(tr("&Exclude:"), this);
    exclLabel->setBuddy(m_exclude);
    masks->addWidget(inclLabel, 0, 0);
    masks->addWidget(m_include, 0, 1);
    masks->addWidget(new QLabel(tr("(Empty means All)"), this), 0, 2);
    masks->addWidget(exclLabel, 1, 0);
    masks->addWidget(m_exclude, 1, 1);
    masks->addWidget(new QLabel(tr("(Empty means None)"), this), 1, 2);
    masks->setColumnStretch(1, 1);

    auto *kinds = new QGroupBox(this);
    auto *kindGrid = new QGridLayout(kinds);
    for (int k = 0; k < kKinds; ++k) {
        auto *box = new QCheckBox(tr(kKindBoxes[k].text), kinds);
        box->setObjectName(QLatin1String(kKindBoxes[k].name));
        box->setTristate(true);
        // Two columns: the seven boxes fill rows 0 to 3, and the last stands alone in row 3,
        // column 0.
        kindGrid->addWidget(box, k / 2, k % 2);
        m_kinds[size_t(k)] = box;
    }

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ok"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancel"));
    QPushButton *reset = buttons->addButton(tr("Rese&t"), QDialogButtonBox::ResetRole);
    reset->setObjectName(QStringLiteral("reset"));
    connect(reset, &QPushButton::clicked, this, &DlgFilter::Reset);
    connect(buttons, &QDialogButtonBox::accepted, this, &DlgFilter::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &DlgFilter::reject);

    auto *top = new QVBoxLayout(this);
    top->addLayout(masks);
    top->addWidget(kinds);
    top->addWidget(buttons);
    setMinimumWidth(440);

    // The panel keeps at most 255 characters of each mask.
    m_include->lineEdit()->setMaxLength(255);
    m_exclude->lineEdit()->setMaxLength(255);
    m_include->Init(QStringLiteral("FilterInclMRU"), 0);
    m_exclude->Init(QStringLiteral("FilterExclMRU"), 0);
}

Qt::CheckState DlgFilter::StateOf(quint32 flags, int kind)
{
    const bool incl = flags & includeBit(kind);
    const bool excl = flags & excludeBit(kind);
    // Both bits set or both clear give the partly checked state; for Hidden, flags 0x80008 and 0
    // both come out partly checked.
    if (incl == excl)
        return Qt::PartiallyChecked;
    return incl ? Qt::Checked : Qt::Unchecked;
}

// A partly checked box gives 0, so a kind loaded with both bits set comes back from Flags with
// neither.
quint32 DlgFilter::FlagsOf(Qt::CheckState state, int kind)
{
    switch (state) {
    case Qt::Checked: return includeBit(kind);
    case Qt::Unchecked: return excludeBit(kind);
    case Qt::PartiallyChecked: break;
    }
    return 0;
}

void DlgFilter::SetFilter(const QString &include, const QString &exclude, quint32 flags)
{
    m_include->setEditText(include);
    m_exclude->setEditText(exclude);
    for (int k = 0; k < kKinds; ++k)
        m_kinds[size_t(k)]->setCheckState(StateOf(flags, k));
}

QString DlgFilter::Include() const
{
    return m_include->currentText();
}

QString DlgFilter::Exclude() const
{
    return m_exclude->currentText();
}

// Built only from the boxes, so no bits other than 0 to 6 and 16 to 22 are ever set.
quint32 DlgFilter::Flags() const
{
    quint32 flags = 0;
    for (int k = 0; k < kKinds; ++k)
        flags |= FlagsOf(m_kinds[size_t(k)]->checkState(), k);
    return flags;
}

void DlgFilter::Reset()
{
    m_include->setEditText(QString());
    m_exclude->setEditText(QString());
    for (QCheckBox *box : m_kinds)
        box->setCheckState(Qt::PartiallyChecked);
}

void DlgFilter::accept()
{
    // The masks are trimmed before Commit, so the histories and Include and Exclude all see the
    // trimmed text.
    m_include->setEditText(m_include->currentText().trimmed());
    m_exclude->setEditText(m_exclude->currentText().trimmed());
    m_include->Commit();
    m_exclude->Commit();
    QDialog::accept();
}

} // namespace korv
