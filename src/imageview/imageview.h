#pragma once

#include "mainframe/internalviewer.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace korv {

class CMainFrame;
class DlgImgView;
class ViewFrame;
class ViewFramePanel;

// The one image preview window of the program and its binding to the active panel: whenever a
// panel becomes active, or the active panel's selection or focus changes, the window is told
// what to show.
class ImageView : public QObject, public InternalViewer
{
    Q_OBJECT

public:
    explicit ImageView(CMainFrame &frame);
    ~ImageView() override;

    DlgImgView *Window() const;

    // InternalViewer
    void OpenForPanel(PaneHost &panel) override;
    void ShowPath(const QString &path) override;
    bool IsFullScreen() const override;
    void LeaveFullScreen() override;

private:
    DlgImgView *ensureWindow();
    void bind(ViewFrame *panel);
    void follow();
    void notify();

    CMainFrame &m_frame;
    QPointer<DlgImgView> m_window;
    QPointer<ViewFrame> m_bound;
    std::unique_ptr<ViewFramePanel> m_adapter;
    QList<QMetaObject::Connection> m_connections;
    // Selection and focus changes come in bursts (clear, select, focus): one Show per burst.
    QTimer m_notify;
};

} // namespace korv
