// The panel's navigation: view creation as a state machine with rollback, the fallback folder,
// history steps and the notices that move the panel.
#include "panel/viewframe.h"

#include "companion/msgbox.h"
#include "companion/policies.h"
#include "companion/shell/attributes.h"
#include "companion/shell/namespace.h"
#include "companion/shell/specialfolders.h"
#include "companion/shell/volumes.h"
#include "mainframe/appservices.h"
#include "mainframe/mainframe.h"
#include "panel/log.h"

#include <QAbstractItemView>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QScopedValueRollback>
#include <QStackedWidget>

#include <sys/stat.h>

namespace korv {

int ViewFrame::rootSet() const
{
    // The second panel has a root of its own when the administrator defined one.
    return PanelIndex() == 1 && m_app.GetPolicies().IsRestrictedRootPath(1) ? 1 : 0;
}

QByteArray ViewFrame::RootFolder() const
{
    const std::optional<PIDL> root = m_app.GetPolicies().GetRestrictedRootPidl(rootSet());
    return root ? root->toNativePath() : QByteArray();
}

bool ViewFrame::createView(PIDL folder, int activate, bool record, QString *error)
{
    // The view can call back into the panel while it is being replaced.
    if (m_busy)
        return false;
    QScopedValueRollback<bool> busy(m_busy, true);

    const Policies &policies = m_app.GetPolicies();
    const int set = rootSet();
    if (!policies.IsUnderRoot(set, folder) && !policies.SetRoot(set, folder)) {
        *error = tr("The folder lies outside the root folder this panel is restricted to.");
        return false;
    }
    ShellFolderPtr shellFolder = iShellFolder::BindToAbs(folder, error);
    if (!shellFolder || shellFolder->GetAttributesOf() == 0)
        return false;
    if (m_folder && HasView())
        Q_EMIT viewReplacing();
    if (!m_view->bind(shellFolder, error))
        return false;

    // From here on the new folder is the panel's.
    m_previous = m_current;
    m_current = shellFolder->pidl();
    m_folder = std::move(shellFolder);
    m_path = m_folder->path();
    m_fileSystem = m_folder->isFileSystem() || m_current.isDesktop();
    m_computer = m_path.isEmpty() && m_current.isComputer();
    m_stack->setCurrentWidget(m_view);
    ApplyListOptions();
    recordVisit(record);
    // A ShowObject waits only for the navigation it started.
    if (m_objectToShow && PIDL::CompareAbs(m_objectToShow->folder, m_current) != 0)
        m_objectToShow.reset();
    updateTitle();
    if (activate && m_active && m_view->currentView())
        m_view->currentView()->setFocus(Qt::OtherFocusReason);
    Q_EMIT folderChanged();
    if (CMainFrame *frame = mainFrame())
        frame->UpdateTitle();
    return true;
}

void ViewFrame::recordVisit(bool record)
{
    // Only folders with a text can be shown in the history menus.
    if (displayText(m_current).isEmpty()) {
        m_selectFirstPending = m_itemToFocus.isEmpty();
    } else {
        // Before the first view a name handed over (or saved at exit) wins over the history's.
        const bool haveItem = !m_initialised && !m_itemToFocus.isEmpty();
        if (m_initialised)
            m_itemToFocus.clear();
        if (const std::optional<QByteArray> child = m_history.RecordVisit(m_current, record, haveItem))
            m_itemToFocus = QFile::decodeName(*child);
    }
    m_selectFirstPending = m_itemToFocus.isEmpty();
    if (!m_itemToFocus.isEmpty()) {
        m_view->setItemToFocus(m_itemToFocus);
        m_itemToFocus.clear();
    }
}

bool ViewFrame::BrowseTo(const PIDL &pidl, quint32 flags, int activate, bool record)
{
    if (m_busy)
        return false;
    PIDL target;
    if (flags & Sbsp::Parent) {
        // Nothing lies above the Desktop, however the request came.
        if (m_current.isDesktop())
            return false;
        target = m_current.parent();
    } else if (flags & Sbsp::Relative) {
        target = m_current;
        for (const PidlSegment &segment : pidl.segments()) {
            const std::optional<PIDL> next = target.appended(segment);
            if (!next)
                return false;
            target = *next;
        }
    } else {
        target = pidl;
        if (PIDL::CompareAbs(target, m_current) == 0)
            record = false;
    }

    QString error;
    if (createView(target, activate, record, &error))
        return true;
    if (m_busy)
        return false;
    qCInfo(lcPanel) << "cannot show" << target << error;
    // The panel stays where it was while its own folder can still be shown; only a folder that is
    // gone as well sends it to the fallback.
    if (m_folder && HasView() && iShellFolder::BindToAbs(m_current)) {
        reportFailure(target, error);
        return false;
    }
    reportFailure(target, error);
    fallBack(activate, error);
    return false;
}

void ViewFrame::reportFailure(const PIDL &target, const QString &error)
{
    // During start-up nobody asked for the folder; the fallback is enough.
    if (!m_initialised)
        return;
    QString text = error;
    if (text.isEmpty())
        text = tr("The folder \"%1\" cannot be shown.").arg(displayText(target));
    Msg(this, text, MB_OK | MB_ICONERROR);
}

void ViewFrame::fallBack(int activate, const QString &reason)
{
    // Tried once per navigation: when even the Desktop (or the root of a restricted panel) cannot
    // be shown, the panel shows the reason instead of trying again and again.
    QString error;
    if (createView(PIDL::desktop(), activate, true, &error))
        return;
    showEmpty(error.isEmpty() ? reason : error);
}

void ViewFrame::showEmpty(const QString &error)
{
    m_folder.reset();
    m_path.clear();
    m_fileSystem = false;
    m_computer = false;
    m_empty->setText(error.isEmpty() ? tr("No folder can be shown.") : error);
    m_stack->setCurrentWidget(m_empty);
    updateTitle();
    Q_EMIT folderChanged();
}

bool ViewFrame::GoToSpecialFolder(int csidl, const char *policy)
{
    if (policy && policyOn(policy))
        return false;
    const std::optional<PIDL> pidl = SHGetSpecialFolderLocation(csidl);
    if (!pidl)
        return false;
    m_itemToFocus.clear();
    return BrowseTo(*pidl, Sbsp::Absolute, 1, true);
}

void ViewFrame::RefreshView(bool keepFocused)
{
    if (!HasView())
        return;
    if (keepFocused && m_view->selectedCount() > 0)
        m_itemToFocus = m_view->focusedItemName();
    if (m_view->refresh()) {
        ApplyListOptions();
        if (!m_itemToFocus.isEmpty()) {
            m_view->setItemToFocus(m_itemToFocus);
            m_itemToFocus.clear();
        }
        updateTitle();
        Q_EMIT refreshed();
        return;
    }
    onFolderGone();
}

void ViewFrame::onFolderGone()
{
    // The root of its volume, else the nearest ancestor that still exists.
    PIDL target = MakeRoot(m_current).value_or(PIDL::computer());
    for (PIDL p = m_current.parent(); !p.isDesktop(); p = p.parent()) {
        if (iShellFolder::BindToAbs(p)) {
            target = p;
            break;
        }
    }
    m_itemToFocus.clear();
    QString error;
    if (!createView(target, 1, true, &error))
        fallBack(1, error);
}

void ViewFrame::onFolderMoved(const PIDL &newFolder)
{
    // The folder (or one of its ancestors) was renamed: the panel stays in the same subfolder
    // under its new path.
    m_itemToFocus = m_view->focusedItemName();
    QString error;
    if (!createView(newFolder, 1, true, &error))
        onFolderGone();
}

void ViewFrame::ShowObject(const QString &path, bool openInEditor)
{
    ShowObject(QFile::encodeName(QFileInfo(path).absoluteFilePath()), openInEditor);
}

void ViewFrame::ShowObject(const QByteArray &nativePath, bool openInEditor)
{
    QByteArray path = nativePath;
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    struct stat st;
    if (!path.startsWith('/') || path == "/" || ::stat(path.constData(), &st) != 0)
        return;
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = slash == 0 ? QByteArray("/") : path.left(slash);
    const QByteArray name = path.mid(slash + 1);
    // The panel's path may be a decoded (lossy) form; the list's native path is exact.
    if (folder != QFile::encodeName(m_path) && folder != m_current.toNativePath()) {
        const std::optional<PIDL> pidl = PIDL::fromNativePath(folder);
        if (!pidl)
            return;
        m_objectToShow = ObjectToShow{name, *pidl, openInEditor};
        if (!BrowseTo(*pidl, Sbsp::Absolute, 1, true))
            m_objectToShow.reset();
        m_deferred.start();
        return;
    }
    if (m_view->selectByNativeName(name) && openInEditor)
        post(38201);
}

bool ViewFrame::GoBack()
{
    return m_history.CanGoBack() && GoToBackForward(m_history.BackForward().current - 1);
}

bool ViewFrame::GoForward()
{
    return m_history.CanGoForward() && GoToBackForward(m_history.BackForward().current + 1);
}

bool ViewFrame::GoToBackForward(int position)
{
    const FolderList &bf = m_history.BackForward();
    if (position < 0 || position >= bf.entries.size())
        return false;
    const int old = bf.current;
    const PIDL folder = bf.entries.at(position);
    m_history.SetBackForwardPosition(position);
    if (BrowseTo(folder, Sbsp::Absolute, 1, false))
        return true;
    m_history.SetBackForwardPosition(old);
    return false;
}

bool ViewFrame::GoToVisited(int position)
{
    const int old = m_history.Visited().current;
    if (!m_history.SetVisitedPosition(position))
        return false;
    const PIDL folder = m_history.Visited().entries.at(position);
    if (BrowseTo(folder, Sbsp::Absolute, 1, true))
        return true;
    m_history.SetVisitedPosition(old);
    return false;
}

bool ViewFrame::GoToParent()
{
    if (policyOn("DisableMenuFolderParent") || m_current.isDesktop())
        return false;
    return BrowseTo(PIDL(), Sbsp::Parent, 1, true);
}

bool ViewFrame::GoToRoot()
{
    if (policyOn("DisableMenuFolderRoot"))
        return false;
    const std::optional<PIDL> root = MakeRoot(m_current);
    if (!root)
        return false;
    m_itemToFocus.clear();
    return BrowseTo(*root, Sbsp::Absolute, 1, true);
}

bool ViewFrame::MatchOther()
{
    if (policyOn("DisableMenuFolderMatch"))
        return false;
    ViewFrame *other = nullptr;
    if (m_otherPanel)
        other = m_otherPanel();
    else if (CMainFrame *frame = mainFrame())
        other = qobject_cast<ViewFrame *>(frame->PanelAt(PanelIndex() == 0 ? 1 : 0));
    if (!other || other == this || !iShellFolder::BindToAbs(other->CurrentFolder()))
        return false;
    return BrowseTo(other->CurrentFolder(), Sbsp::Absolute, 1, true);
}

void ViewFrame::onListingComplete()
{
    if (m_selectFirstPending) {
        m_selectFirstPending = false;
        if (m_view->selectedCount() == 0 && m_view->focusedItemName().isEmpty())
            m_view->selectFirstItem();
    }
    if (m_objectToShow)
        m_deferred.start();
}

void ViewFrame::deferredWork()
{
    if (m_refreshPending) {
        m_refreshPending = false;
        RefreshView(true);
    }
    if (m_objectToShow && PIDL::CompareAbs(m_objectToShow->folder, m_current) == 0) {
        if (m_view->selectByNativeName(m_objectToShow->name)) {
            const bool edit = m_objectToShow->openInEditor;
            m_objectToShow.reset();
            if (edit)
                post(38201);
        } else if (m_view->isListing()) {
            m_deferred.start();
        } else {
            m_objectToShow.reset();
        }
    }
    for (const std::unique_ptr<PanelPart> &part : m_parts)
        part->DeferredWork();
}

} // namespace korv
