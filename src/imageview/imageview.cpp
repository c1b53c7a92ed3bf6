/*
 * Binds the single image preview window to the main window's active panel. The window is created
 * on first need. bind wraps a ViewFrame in a ViewFramePanel adapter and hooks the folder view's
 * selection, focus and listing signals to a zero-delay single-shot timer. When that timer fires,
 * notify hands the adapter to the window and asks it to show the focused path. A change of active
 * panel rebinds through follow, and the window's closing or destruction unbinds. The adapter holds
 * a guarded panel pointer, so once the panel is gone its answers become empty, zero or false.
 */
#include "imageview/imageview.h"

#include "companion/picture/picturesave.h"
#include "imageview/dlgimgview.h"
#include "imageview/imgviewpanel.h"
#include "mainframe/commands.h"
#include "mainframe/mainframe.h"
#include "panel/viewframe.h"

#include <QFile>

namespace korv {

// The window's view of a real panel.
class ViewFramePanel : public ImgViewPanel
{
public:
    // m_panel is a QPointer: once the panel is destroyed, every method answers empty, zero or
    // false.
    ViewFramePanel(ViewFrame &panel, CMainFrame &frame) : m_panel(&panel), m_frame(frame) {}

    QString FocusedPath() const override
    {
        if (!m_panel)
            return {};
        return pathOf(m_panel->View().focusedItem());
    }
    int SelectedCount() const override { return m_panel ? m_panel->SelectedCount() : 0; }
    bool CanSelectNextItem(bool forward) const override
    {
        return m_panel && m_panel->View().canSelectNextItem(forward) >= 0;
    }
    QString NextItemPath(bool forward) const override
    {
        if (!m_panel)
            return {};
        // canSelectNextItem yields the neighbour's row, or a negative number when there is none;
        // that same row is looked up here.
        return pathOf(m_panel->View().itemAtRow(m_panel->View().canSelectNextItem(forward)));
    }
    bool SelectNextItem(bool forward) override { return m_panel && m_panel->View().selectNextItem(forward); }
    bool SelectFirstItem() override { return m_panel && m_panel->View().selectFirstItem(); }
    bool SelectLastItem() override { return m_panel && m_panel->View().selectLastItem(); }
    bool ShowObject(const QString &path) override
    {
        if (!m_panel)
            return false;
        m_panel->ShowObject(path, false);
        // Success is judged by the focus having landed on exactly that path afterwards.
        return FocusedPath() == path;
    }
    void PostDelete() override
    {
        // Queued so the delete runs after the current event returns; the guard skips it if the
        // main window is gone by then.
        QPointer<CMainFrame> frame(&m_frame);
        QMetaObject::invokeMethod(&m_frame, [frame] {
            if (frame)
                frame->RunCommand(cmd::FileDelete);
        }, Qt::QueuedConnection);
    }

private:
    QString pathOf(const std::optional<ShellItem> &item) const
    {
        if (!item || !m_panel)
            return {};
        // Joins folder and name with exactly one slash: "/home" and "a.jpg" give "/home/a.jpg",
        // and "/" gives "/a.jpg".
        QString folder = m_panel->CurrentPath();
        if (!folder.endsWith(u'/'))
            folder += u'/';
        return folder + QFile::decodeName((*item)->name());
    }

    QPointer<ViewFrame> m_panel;
    CMainFrame &m_frame;
};

ImageView::ImageView(CMainFrame &frame)
    : QObject(&frame)
    , m_frame(frame)
{
    // Zero interval and single shot: several signals in one event-loop pass restart the same timer
    // and produce one notify.
    m_notify.setSingleShot(true);
    m_notify.setInterval(0);
    connect(&m_notify, &QTimer::timeout, this, &ImageView::notify);
    connect(&frame, &CMainFrame::activePanelChanged, this, &ImageView::follow);
}

ImageView::~ImageView()
{
    // Unbinding first drops the connections and clears the window's panel pointer before the
    // window itself is deleted.
    bind(nullptr);
    delete m_window.data();
}

DlgImgView *ImageView::Window() const
{
    return m_window;
}

DlgImgView *ImageView::ensureWindow()
{
    if (m_window)
        return m_window;
    // Created only when m_window is null; later calls return the same window until it is
    // destroyed, which clears the QPointer.
    m_window = new DlgImgView(m_frame.Opts());
    m_window->SetSaver([](const QString &path, int type, Turn turn, int quality) {
        return SaveTurnedPicture(path, type, turn, quality);
    });
    // Closing unbinds, so panel changes no longer reach the window.
    connect(m_window, &DlgImgView::closing, this, [this] { bind(nullptr); });
    QWidget *window = m_window;
    // The raw pointer is captured so the window can still be removed from the activation list
    // after m_window has been cleared.
    connect(m_window, &QObject::destroyed, this, [this, window] {
        // By now the window is a plain QObject being torn down: forget it before unbinding, which
        // would otherwise call into it.
        m_window.clear();
        m_frame.Windows().Remove(window);
        bind(nullptr);
    });
    m_window->Start();
    m_frame.AddToolWindow(m_window);
    return m_window;
}

void ImageView::OpenForPanel(PaneHost &panel)
{
    DlgImgView *window = ensureWindow();
    window->show();
    window->raise();
    window->activateWindow();
    // Binding must follow ensureWindow because bind does nothing without a window. An active panel
    // that is not a ViewFrame casts to null and binds to nothing.
    bind(qobject_cast<ViewFrame *>(&panel));
    // Called directly rather than through the timer, so the window shows the panel's focus at
    // once.
    notify();
}

void ImageView::ShowPath(const QString &path)
{
    DlgImgView *window = ensureWindow();
    window->show();
    window->raise();
    window->activateWindow();
    window->ShowPath(path);
}

bool ImageView::IsFullScreen() const
{
    return m_window && m_window->IsFullScreenMode();
}

void ImageView::LeaveFullScreen()
{
    if (IsFullScreen())
        m_window->Post(cmd::IVFullScreen);
}

void ImageView::bind(ViewFrame *panel)
{
    for (const QMetaObject::Connection &c : m_connections)
        disconnect(c);
    m_connections.clear();
    // The window lets go of the adapter before the adapter is destroyed on the next line, so it
    // never holds a dangling pointer.
    if (m_window)
        m_window->SetPanel(nullptr);
    m_adapter.reset();
    m_bound = panel;
    // A null panel, or no window yet, leaves everything unbound.
    if (!panel || !m_window)
        return;
    m_adapter = std::make_unique<ViewFramePanel>(*panel, m_frame);
    FolderView *view = &panel->View();
    // Every one of these signals restarts m_notify, so a burst ends in one notify.
    m_connections.append(connect(view, &FolderView::selectionChanged, &m_notify, qOverload<>(&QTimer::start)));
    m_connections.append(connect(view, &FolderView::currentChanged, &m_notify, qOverload<>(&QTimer::start)));
    m_connections.append(connect(view, &FolderView::listingComplete, &m_notify, qOverload<>(&QTimer::start)));
}

void ImageView::follow()
{
    if (!m_window)
        return;
    // The timer then asks the window to show the newly bound panel's focus; notify returns at once
    // if nothing was bound.
    bind(qobject_cast<ViewFrame *>(m_frame.ActivePanel()));
    m_notify.start();
}

void ImageView::notify()
{
    // Only a file-system folder is followed; any other leaves the window as it is.
    if (!m_window || !m_bound || !m_adapter || !m_bound->IsFileSystem())
        return;
    // The adapter is handed over again on each notify, because bind cleared it from the window.
    m_window->SetPanel(m_adapter.get());
    m_window->Show(m_adapter->FocusedPath(), m_adapter->SelectedCount());
}

} // namespace korv
