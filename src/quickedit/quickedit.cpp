/*
 * Keeps the program's editor windows and opens new ones. Each DlgQuickEdit joins through Register,
 * which prepends it, and leaves through Unregister, so m_editors runs newest first. The entries
 * are QPointers, and Editors hands out only the windows that still exist. Open asks FindOpen first
 * so that a file is shown in one window at most, then builds a window, gives it its starting
 * folder and search, adds it to the main frame's tool windows and starts it. Fonts, the
 * new-document folder and the file dialogs come from the options and the main frame.
 */
#include "quickedit/quickedit.h"

#include "companion/fileop/fileservices.h"
#include "companion/msgbox.h"
#include "companion/strings.h"
#include "mainframe/mainframe.h"
#include "quickedit/dlgquickedit.h"
#include "quickedit/strids.h"
#include "settings/appopts.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QStandardPaths>

namespace korv {

QuickEdit::QuickEdit(AppOpts &opts, FrameOpts &frame, QObject *parent)
    : QObject(parent)
    , m_opts(opts)
    , m_frame(frame)
{
}

QuickEdit::~QuickEdit()
{
    // Each window leaves the list as it goes.
    const QList<DlgQuickEdit *> editors = Editors();
    // The windows are deleted from a snapshot taken before the list is emptied, so nothing a
    // closing window does to m_editors can disturb the loop.
    m_editors.clear();
    qDeleteAll(editors);
}

void QuickEdit::SetMainFrame(CMainFrame *frame)
{
    m_mainFrame = frame;
}

QList<DlgQuickEdit *> QuickEdit::Editors() const
{
    QList<DlgQuickEdit *> out;
    // A QPointer turns null once its window is destroyed; such entries are skipped, not returned.
    for (const QPointer<DlgQuickEdit> &e : m_editors)
        if (e)
            out.append(e.data());
    return out;
}

DlgQuickEdit *QuickEdit::FindOpen(const QString &path) const
{
    if (path.isEmpty())
        return nullptr;
    const QByteArray native = QFile::encodeName(path);
    for (DlgQuickEdit *e : Editors()) {
        // An editor without a path holds a new document and never matches.
        if (e->Path().isEmpty())
            continue;
        // The same object, however it was reached (a link, another spelling of the path); a file
        // that does not exist yet can only be matched by its name.
        if (CSFile::IsSameFile(native, QFile::encodeName(e->Path()))
            || QDir::cleanPath(QDir(e->Path()).absolutePath()) == QDir::cleanPath(QDir(path).absolutePath()))
            return e;
    }
    return nullptr;
}

DlgQuickEdit *QuickEdit::Open(const QString &path, QWidget *owner, std::optional<AutoFind> autoFind)
{
    // An already open window is restored if minimized, raised and activated; no new window opens
    // and no question is asked.
    if (DlgQuickEdit *open = FindOpen(path)) {
        if (open->isMinimized())
            open->showNormal();
        open->raise();
        open->activateWindow();
        return open;
    }
    const QByteArray native = QFile::encodeName(path);
    if (!path.isEmpty() && FileExists(native) && !m_opts.opts2().IsOn(AppOpts2::EditorNoReadOnlyWarning)) {
        // Asked only where saving in place cannot work however the user answers later: not on a
        // read-only volume (nothing to decide there), and not for a file that merely lacks its
        // write permission, which the save itself asks about.
        bool readOnlyMount = false;
        if (CSFile::FolderRefusesNewFile(native, &readOnlyMount) && !readOnlyMount
            && MsgFmt(owner, IDS_QE_WRITE_PROTECTED_ASK, MB_YESNO | MB_ICONWARNING, path) != IDYES)
            return nullptr;
    }
    // The new window starts in the file's own folder, or in NewDocumentFolder for a new document.
    // It joins the main frame's tool windows before Start loads the file.
    auto *editor = new DlgQuickEdit(*this);
    if (path.isEmpty())
        editor->SetNewDocumentFolder(NewDocumentFolder());
    else
        editor->SetNewDocumentFolder(QFileInfo(path).absolutePath());
    editor->SetAutoFind(std::move(autoFind));
    if (m_mainFrame)
        m_mainFrame->AddToolWindow(editor);
    editor->Start(path);
    return editor;
}

bool QuickEdit::SaveAll()
{
    for (DlgQuickEdit *e : Editors()) {
        // A write-protected editor is skipped rather than failing the run. The first Save that
        // returns false ends it, and the editors after it stay unsaved.
        if (e->IsModified() && !e->IsWriteProtected() && !e->Save())
            return false;
    }
    return true;
}

void QuickEdit::ApplyFonts()
{
    for (DlgQuickEdit *e : Editors())
        e->ApplyFont();
}

QFont QuickEdit::VariableFont() const
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    const QString custom = m_opts.opts2().Str(AppOpts2::QE_FontVar);
    if (m_opts.opts2().IsOn(AppOpts2::EditorCustomVarFont) && !custom.isEmpty())
        font.fromString(custom);
    return font;
}

QFont QuickEdit::FixedFont() const
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const QString custom = m_opts.opts2().Str(AppOpts2::QE_FontFixed);
    if (m_opts.opts2().IsOn(AppOpts2::EditorCustomFixedFont) && !custom.isEmpty())
        font.fromString(custom);
    return font;
}

QString QuickEdit::NewDocumentFolder() const
{
    // Without a main frame the answer is Documents. An empty pane folder gives the Desktop, and a
    // pane folder that is relative or not an existing directory also falls back to Documents.
    if (m_mainFrame) {
        const QString folder = m_mainFrame->PaneFolder(m_mainFrame->ActivePane());
        if (folder.isEmpty())
            return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        if (QDir::isAbsolutePath(folder) && QFileInfo(folder).isDir())
            return folder;
    }
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString QuickEdit::ChooseFile(QWidget *parent, bool save, const QString &start, int *filterIndex) const
{
    // A chooser set through SetFileChooser replaces the dialog entirely.
    if (m_chooser)
        return m_chooser(parent, save, start, filterIndex);
    QFileDialog dialog(parent);
    dialog.setDirectory(QFileInfo(start).absolutePath());
    if (!QFileInfo(start).fileName().isEmpty())
        dialog.selectFile(QFileInfo(start).fileName());
    QStringList filters;
    if (save) {
        // The filter resource holds name and pattern pairs separated by '|'. For example,
        // "Text|*.txt|All|*" becomes "Text (*.txt)" and "All (*)"; an unpaired last entry is
        // dropped by the i + 1 bound.
        const QStringList parts = ResStr(IDS_QE_SAVE_FILTER).split(u'|', Qt::SkipEmptyParts);
        for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
            filters << parts[i] + QStringLiteral(" (") + parts[i + 1] + u')';
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilters(filters);
        // An index outside the list leaves the dialog's default filter.
        if (*filterIndex >= 0 && *filterIndex < filters.size())
            dialog.selectNameFilter(filters[*filterIndex]);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    // A cancelled dialog, or one with no selection, returns an empty string and leaves filterIndex
    // unchanged.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    if (save)
        *filterIndex = int(filters.indexOf(dialog.selectedNameFilter()));
    return dialog.selectedFiles().first();
}

void QuickEdit::Register(DlgQuickEdit *editor)
{
    m_editors.prepend(editor);
}

void QuickEdit::Unregister(DlgQuickEdit *editor)
{
    // Removes this window together with any entries whose window is already gone, then takes it
    // off the main frame's window list.
    m_editors.removeIf([editor](const QPointer<DlgQuickEdit> &e) { return !e || e.data() == editor; });
    if (m_mainFrame)
        m_mainFrame->Windows().Remove(editor);
}

void QuickEdit::Activated(DlgQuickEdit *editor)
{
    if (m_mainFrame)
        m_mainFrame->Windows().Activated(editor);
}

} // namespace korv
