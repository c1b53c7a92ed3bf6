/*
 * Builds and runs the options dialog for one of six external tools. The tool number picks a row of
 * kTexts for the caption, label and history names, and a row of kFlags for the tool's two
 * read-only switches. The constructor fills the path and argument boxes from the AppOpts string
 * values that ExternalConfig names for the tool. Restore defaults and the browse button only
 * change the boxes' text. Nothing is written back until the dialog is accepted; done then commits
 * both histories and stores the two texts.
 */
#include "quickedit/dlgqe_extopts.h"
#include "companion/htmlhelp.h"

#include "mainframe/histcombo.h"
#include "settings/appopts.h"
#include "settings/frameopts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace korv {

namespace {

// One row per tool, in the order of Tool. The caption and label are only marked for translation
// here; tr() translates them when the dialog is built. The last two strings name the path and
// argument histories.
struct ToolTexts
{
    const char *caption;
    const char *label;
    const char *pathHistory;
    const char *argsHistory;
};

// Six rows, matching the qBound(0, tool, 5) range in the constructor, so every index the
// constructor can use exists.
constexpr ToolTexts kTexts[] = {
    {QT_TRANSLATE_NOOP("DlgQE_ExtOpts", "Options for External Editor"),
     QT_TRANSLATE_NOOP("DlgQE_ExtOpts", "&Path to External Editor:"), "QEPathMRU", "QEArgsMRU"},
    {QT_TRANSLATE_NOOP("DlgQE_ExtOpts", "Options for External Viewer"),
     QT_TRANSLATE_NOOP("DlgQE_ExtOpts", "&Path to External Viewer:"), "QVPathMRU", "QVArgsMRU"},
    {QT_TRANSLATE_NOOP("DlgQE_ExtOpts", "Options for External Finder"),
     QT_TRANSLATE_NOOP("DlgQE_ExtOpts", "&Path to External Finder: (leave empty to use the built-in Quick Find)"),
     "QFPathMRU", "QFArgsMRU"},
    {QT_TRANSLATE_NOOP("DlgQE_ExtOpts", "Options for External File Comparer"),
     QT_TRANSLATE_NOOP("DlgQE_ExtOpts", "&Path to External File Comparer:"), "DiffPathMRU", "DiffArgsMRU"},
    {QT_TRANSLATE_NOOP("DlgQE_ExtOpts", "Options for External Folder Comparer"),
     QT_TRANSLATE_NOOP("DlgQE_ExtOpts", "&Path to External Folder Comparer:"), "ComparePathMRU", "CompareArgsMRU"},
    {QT_TRANSLATE_NOOP("DlgQE_ExtOpts", "Options for External Folder Synchronizer"),
     QT_TRANSLATE_NOOP("DlgQE_ExtOpts", "&Path to External Folder Synchronizer:"), "SyncPathMRU", "SyncArgsMRU"},
};

// The maximize and short-path flags of each tool: {record (0 Settings, 4 Settings4), maximized, short}.
struct ToolFlags
{
    // 0 takes the flags from the AppOpts record itself and 4 from its opts4() record; only these
    // two values occur.
    int record;
    int maximized;
    int shortPath;
};
// Indexed by the same tool number as kTexts; the editor's flags are the only ones kept in the
// first record.
constexpr ToolFlags kFlags[] = {
    {0, AppOpts::QuickEditorMaximized, AppOpts::QuickEditorShortPath},
    {4, AppOpts4::QuickViewerMaximized, AppOpts4::QuickViewerShortPath},
    {4, AppOpts4::QuickFinderMaximized, AppOpts4::QuickFinderShortPath},
    {4, AppOpts4::FileComparerMaximized, AppOpts4::FileComparerShortPath},
    {4, AppOpts4::FolderComparerMaximized, AppOpts4::FolderComparerShortPath},
    {4, AppOpts4::SynchronizerMaximized, AppOpts4::SynchronizerShortPath},
};

// Strips surrounding blanks and any number of enclosing double-quote pairs, trimming again after
// each pair. For example, "  ""/bin/ed""  " becomes /bin/ed, and "" becomes an empty string. A
// lone " stays as it is, because the loop needs at least two characters.
QString withoutBlanksAndQuotes(QString text)
{
    text = text.trimmed();
    while (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"'))
        text = text.mid(1, text.size() - 2).trimmed();
    return text;
}

} // namespace

DlgQE_ExtOpts::DlgQE_ExtOpts(AppOpts &opts, FrameOpts &frame, int tool, QWidget *parent)
    : CResizingDialog(frame, FrameOpts::DlgQE_ExtOpts, parent)
    , m_opts(opts)
    , m_tool(Tool(qBound(0, tool, 5)))
{
    const int t = int(m_tool);
    setObjectName(QStringLiteral("995"));
    setWindowTitle(tr(kTexts[t].caption));
    setWindowIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));

    auto *label = new QLabel(tr(kTexts[t].label), this);
    label->setObjectName(QStringLiteral("1398"));
    m_path = new CHistComboBox(this);
    m_path->setObjectName(QStringLiteral("1091"));
    m_path->Init(QLatin1String(kTexts[t].pathHistory), CHistComboBox::DeleteRemoves);
    label->setBuddy(m_path);
    auto *browseButton = new QPushButton(tr(".&.."), this);
    browseButton->setObjectName(QStringLiteral("1114"));
    auto *argsLabel = new QLabel(tr("Command line &arguments:"), this);
    m_args = new CHistComboBox(this);
    m_args->setObjectName(QStringLiteral("1092"));
    m_args->Init(QLatin1String(kTexts[t].argsHistory), CHistComboBox::DeleteRemoves);
    argsLabel->setBuddy(m_args);
    // Linux has no short names, and a started program places its own window: both switches are
    // shown as they are stored, but cannot be changed.
    m_shortPath = new QCheckBox(tr("Use &short (8.3) path for the command line argument"), this);
    m_shortPath->setObjectName(QStringLiteral("1094"));
    m_maximized = new QCheckBox(tr("Open in a ma&ximized window"), this);
    m_maximized->setObjectName(QStringLiteral("1093"));
    const ToolFlags &f = kFlags[t];
    // The static_cast takes the BoolOpts view of opts, so both branches of the conditional have
    // the same type.
    const BoolOpts &record = f.record == 0 ? static_cast<const BoolOpts &>(opts) : opts.opts4();
    m_shortPath->setChecked(record.IsOn(f.shortPath));
    m_maximized->setChecked(record.IsOn(f.maximized));
    m_shortPath->setEnabled(false);
    m_maximized->setEnabled(false);

    const ExternalToolConfig config = ExternalConfig(m_tool);
    // The stored values are only shown here; if the dialog is cancelled, they are never written
    // back.
    m_path->setEditText(opts.Str(config.pathValue));
    m_args->setEditText(opts.Str(config.argsValue));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // The ResetRole button does not close the dialog; it only refills the two boxes.
    QPushButton *restore = buttons->addButton(tr("&Restore defaults"), QDialogButtonBox::ResetRole);
    restore->setObjectName(QStringLiteral("1399"));
    QPushButton *help = buttons->addButton(tr("&Help"), QDialogButtonBox::HelpRole);
    help->setObjectName(QStringLiteral("9"));
    // The Help button stays in place but is greyed when no help is available.
    help->setEnabled(HasHelp());
    connect(help, &QPushButton::clicked, this, [this] { CSHtmlHelp(this, 995); });

    auto *grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0, 1, 2);
    grid->addWidget(m_path, 1, 0);
    grid->addWidget(browseButton, 1, 1);
    grid->addWidget(argsLabel, 2, 0, 1, 2);
    grid->addWidget(m_args, 3, 0, 1, 2);
    grid->addWidget(m_shortPath, 4, 0, 1, 2);
    grid->addWidget(m_maximized, 5, 0, 1, 2);
    grid->addWidget(buttons, 6, 0, 1, 2);
    // Only the first column stretches, so the path box takes the extra width and the browse button
    // keeps its size.
    grid->setColumnStretch(0, 1);
    setMinimumWidth(420);

    connect(browseButton, &QPushButton::clicked, this, &DlgQE_ExtOpts::browse);
    connect(restore, &QPushButton::clicked, this, &DlgQE_ExtOpts::RestoreDefaults);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// The editor and viewer get xdg-open with the argument template %1; the other tools get two empty
// boxes. For the finder, as its label says, an empty path means the built-in Quick Find. The
// stored values change only if the dialog is then accepted.
void DlgQE_ExtOpts::RestoreDefaults()
{
    // The desktop's own opener edits and views; the other tools have no program of their own.
    const bool opener = m_tool == Tool::QuickEdit || m_tool == Tool::QuickView;
    m_path->setEditText(opener ? QStringLiteral("xdg-open") : QString());
    m_args->setEditText(opener ? QStringLiteral("%1") : QString());
}

void DlgQE_ExtOpts::browse()
{
    // Any quotes a command line may carry are removed first, so the file dialog can start from the
    // program already entered.
    const QString current = withoutBlanksAndQuotes(m_path->currentText());
    const QString chosen = QFileDialog::getOpenFileName(this, QString(), current, tr("Programs (*)"));
    // A cancelled file dialog returns an empty string, which leaves the path box as it was.
    if (!chosen.isEmpty())
        m_path->setEditText(chosen);
}

void DlgQE_ExtOpts::done(int result)
{
    // Cancel and close skip this block, so edits in either box are dropped, including a restore of
    // defaults.
    if (result == QDialog::Accepted) {
        // Both histories are committed on OK only, so entries typed in a cancelled dialog never
        // reach them.
        m_path->Commit();
        m_args->Commit();
        const ExternalToolConfig config = ExternalConfig(m_tool);
        m_opts.SetStr(config.pathValue, m_path->currentText());
        m_opts.SetStr(config.argsValue, m_args->currentText());
    }
    CResizingDialog::done(result);
}

} // namespace korv
