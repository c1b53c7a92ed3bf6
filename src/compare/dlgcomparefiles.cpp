/*
 * Shows the differences between two files and keeps the dialog open for further comparisons.
 * Compare reads both path fields and checks them. It then runs FindFileDifferences synchronously.
 * Output comes back through append, which feeds both the report string and the read-only view.
 * While a comparison runs, setBusy disables every control except Close and Help. reject and
 * closeEvent only cancel the progress and set m_closeRequested; Compare closes the dialog once the
 * comparison has returned.
 */
#include "compare/dlgcomparefiles.h"

#include "companion/fileop/fileservices.h"
#include "companion/msgbox.h"
#include "compare/comparecommon.h"
#include "compare/filediff.h"
#include "compare/strids.h"
#include "companion/strings.h"
#include "mainframe/toolchoice.h"
#include "settings/appopts.h"
#include "settings/frameopts.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace korv {

namespace {

// An empty path is rejected before QFileInfo is asked. Folders do not count as files.
bool isExistingFile(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

} // namespace

// m_launcher starts as LaunchTool. SetLauncher can replace it later.
DlgCompareFiles::DlgCompareFiles(AppOpts &opts, FrameOpts &frame, const QString &file1, const QString &file2,
                                 QWidget *parent)
    : CResizingDialog(frame, FrameOpts::DlgCompareFiles, parent)
    , m_opts(opts)
    , m_launcher(LaunchTool)
{
    setObjectName(QStringLiteral("DlgCompareFiles"));
    setWindowTitle(tr("Compare Files"));
    setWindowIcon(QIcon::fromTheme(QStringLiteral("document-compare"), QIcon::fromTheme(QStringLiteral("text-x-generic"))));

    auto *grid = new QGridLayout;
    // Builds one label, line edit and browse button row and returns the edit. The browse button's
    // connection captures that edit, so each button fills its own field.
    const auto pathRow = [&](int row, const QString &label, int fieldId, int browseId) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("c%1").arg(fieldId));
        auto *browseButton = new QPushButton(tr("..."), this);
        browseButton->setObjectName(QStringLiteral("c%1").arg(browseId));
        // Only Compare is the default button, so Enter in a path field starts a comparison instead
        // of a file picker.
        browseButton->setAutoDefault(false);
        auto *l = new QLabel(label, this);
        l->setBuddy(edit);
        grid->addWidget(l, row, 0);
        grid->addWidget(edit, row, 1);
        grid->addWidget(browseButton, row, 2);
        connect(browseButton, &QPushButton::clicked, this, [this, edit] { browse(edit); });
        return edit;
    };
    m_file1 = pathRow(0, tr("File &1:"), 1323, 1324);
    m_file2 = pathRow(1, tr("File &2:"), 1326, 1327);
    grid->setColumnStretch(1, 1);

    m_results = new QPlainTextEdit(this);
    m_results->setObjectName(QStringLiteral("c1328"));
    m_results->setReadOnly(true);
    m_results->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_results->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    m_compare = new QPushButton(tr("Compare"), this);
    m_compare->setObjectName(QStringLiteral("compare"));
    m_compare->setDefault(true);
    auto *external = new QPushButton(tr("External comparer..."), this);
    external->setObjectName(QStringLiteral("c1458"));
    external->setAutoDefault(false);
    auto *closeButton = new QPushButton(tr("Close"), this);
    closeButton->setObjectName(QStringLiteral("close"));
    closeButton->setAutoDefault(false);
    connect(m_compare, &QPushButton::clicked, this, &DlgCompareFiles::Compare);
    connect(external, &QPushButton::clicked, this, &DlgCompareFiles::runExternal);
    connect(closeButton, &QPushButton::clicked, this, &DlgCompareFiles::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_compare);
    buttons->addWidget(external);
    buttons->addStretch(1);
    buttons->addWidget(MakeHelpButton(this, kHelpCompareFiles));
    buttons->addWidget(closeButton);

    auto *top = new QVBoxLayout(this);
    top->addLayout(grid);
    top->addWidget(new QLabel(tr("Results:"), this));
    top->addWidget(m_results, 1);
    top->addLayout(buttons);
    resize(620, 360);

    // Paths that are not existing files start as empty fields. Auto-run needs both to survive.
    m_path1 = isExistingFile(file1) ? file1 : QString();
    m_path2 = isExistingFile(file2) ? file2 : QString();
    m_file1->setText(m_path1);
    m_file2->setText(m_path2);
    // A zero-delay timer runs Compare from the event loop, after the constructor has returned, and
    // not while the dialog is still being built.
    if (!m_path1.isEmpty() && !m_path2.isEmpty())
        QTimer::singleShot(0, this, &DlgCompareFiles::Compare);
}

DlgCompareFiles::~DlgCompareFiles() = default;

bool DlgCompareFiles::checkField(QLineEdit *field)
{
    const QString path = field->text();
    // QFileInfo::exists also accepts folders. Compare checks file1 first, so only the first bad
    // field is reported and focused.
    if (path.isEmpty())
        Msg(this, IDS_CMP_SPECIFY_FILES, MB_OK | MB_ICONERROR);
    else if (!QFileInfo::exists(path))
        MsgFmt(this, IDS_CMP_NO_SUCH_FILE, MB_OK | MB_ICONERROR, path);
    else
        return true;
    field->setFocus();
    return false;
}

void DlgCompareFiles::append(const QString &piece)
{
    // m_report keeps the pieces exactly as written, CRLF included. Only the view gets plain
    // newlines. After each insert, the view scrolls to its end.
    m_report += piece;
    QString shown = piece;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_results->moveCursor(QTextCursor::End);
    m_results->insertPlainText(shown);
    m_results->verticalScrollBar()->setValue(m_results->verticalScrollBar()->maximum());
}

void DlgCompareFiles::setBusy(bool busy)
{
    m_running = busy;
    // Close stays (it stops the comparison first), and Help, which does not compare.
    for (QWidget *w : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (w->objectName() != QLatin1String("close") && w->objectName() != QLatin1String("help"))
            w->setEnabled(!busy);
    }
}

void DlgCompareFiles::Compare()
{
    // FindFileDifferences pumps events, so a second Compare, for example from the deferred timer
    // or a click, must not start while one runs.
    if (m_running)
        return;
    // The paths are stored before validation, so runExternal uses the last paths entered even when
    // the check fails.
    m_path1 = m_file1->text();
    m_path2 = m_file2->text();
    if (!checkField(m_file1) || !checkField(m_file2))
        return;
    m_report.clear();
    m_results->clear();
    setBusy(true);
    m_progress = std::make_unique<Progress>();
    m_progress->open(this, ResStr(IDS_CMP_COMPARING), 3000);
    FileDiffEnv env;
    env.append = [this](const QString &piece) { append(piece); };
    bool told = false;
    // std::exchange returns the old value of told, so only the first error of each comparison
    // shows a message box.
    env.showError = [this, &told](int error) {
        if (!std::exchange(told, true))
            MsgLastError(this, error);
    };
    env.processEvents = [] { QCoreApplication::processEvents(); };
    env.progress = m_progress.get();
    FindFileDifferences(m_path1, m_path2, env);
    m_progress->close();
    // Dropping the progress makes CurrentProgress null again between comparisons.
    m_progress.reset();
    setBusy(false);
    // A close requested during the run is carried out now that the comparison has ended.
    if (m_closeRequested)
        CResizingDialog::reject();
}

void DlgCompareFiles::browse(QLineEdit *field)
{
    // The picker starts at the field's text with surrounding spaces and quotes removed. Cancel
    // leaves the field as it was.
    const QString start = RemoveWhiteSpacesAndQuotes(field->text());
    const QString chosen = QFileDialog::getOpenFileName(this, windowTitle(), start);
    if (!chosen.isEmpty())
        field->setText(chosen);
}

void DlgCompareFiles::runExternal()
{
    // The command line is built from m_path1 and m_path2, the paths of the last Compare or the
    // constructor, not the current field text. The working folder is the first file's folder.
    const ExternalToolConfig config = ExternalConfig(Tool::CompareFiles);
    const std::optional<ToolCommandLine> line =
        BuildToolCommandLine(m_opts.Str(config.pathValue), m_opts.Str(config.argsValue), {m_path1, m_path2});
    QString why;
    if (!line || !m_launcher(*line, QFileInfo(m_path1).absolutePath(), &why))
        Msg(this, config.failMessage, MB_OK | MB_ICONERROR);
}

void DlgCompareFiles::reject()
{
    // A comparison in progress is stopped first; the dialog closes once it has written "Aborted".
    if (m_running) {
        m_closeRequested = true;
        if (m_progress)
            m_progress->cancel();
        return;
    }
    CResizingDialog::reject();
}

void DlgCompareFiles::closeEvent(QCloseEvent *event)
{
    if (m_running) {
        // The window stays open. reject cancels the comparison, and Compare closes the dialog
        // afterwards.
        event->ignore();
        reject();
        return;
    }
    CResizingDialog::closeEvent(event);
}

} // namespace korv
