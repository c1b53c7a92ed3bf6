#pragma once

#include "companion/picture/picture.h"
#include "companion/picture/rotationmemory.h"
#include "imageview/pictureahead.h"
#include "mainframe/toolwindow.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class QLabel;
class QStatusBar;

namespace korv {

class FrameBar;
class FrameOpts;
class ImageArea;
class ImgViewPanel;

// The image preview: shows the picture focused in the panel it follows, steps through the
// panel's items, runs a slide show, turns pictures by quarter turns (remembered, or saved into
// the file) and shows them full screen. It has no list of its own; the panel tells it what to
// show (Show).
class DlgImgView : public QWidget, public ToolWindow
{
    Q_OBJECT

public:
    enum class Skip { None, Forward, Backward };
    // Writes the picture turned into its file; returns an empty text or the reason it failed.
    using Saver = std::function<QString(const QString &path, int type, Turn turn, int jpegQuality)>;

    explicit DlgImgView(FrameOpts &frame, QWidget *parent = nullptr);
    ~DlgImgView() override;

    // Shows the window the first time (placement; full screen when always asked for).
    void Start();
    // The panel followed from now on (null: none); its notification ends path mode.
    void SetPanel(ImgViewPanel *panel);
    ImgViewPanel *Panel() const { return m_panel; }
    void Show(const QString &path, int count);
    // A file given directly, without a panel: every command is off until a panel speaks again.
    void ShowPath(const QString &path);
    void SetRotationMemory(RotationMemory memory) { m_memory = std::move(memory); }
    RotationMemory &Memory() { return m_memory; }
    // Saving turned pictures; without a saver the command is not offered.
    void SetSaver(Saver saver) { m_saver = std::move(saver); }

    bool RunCommand(int id);
    bool UpdateCommand(int id, CmdState &state) const;
    bool IsEnabled(int id) const;
    // Runs `id` from the event loop, when it is enabled by then (a click, the timer, a skip).
    void Post(int id);

    // What the window shows, for the tests and the status bar.
    QString CurrentFile() const { return m_current; }
    bool ImageShown() const { return m_shown; }
    int ImageType() const { return m_type; }
    int Orientation() const { return m_orientation; }
    int Rotation() const { return m_rotation; }
    bool Mirrored() const { return m_mirror; }
    Turn ShownTurn() const { return {m_rotation, m_mirror}; }
    bool RotationUnsaved() const { return m_unsaved; }
    QString StatusText() const { return m_status; }
    // Why the picture did not load ("damaged", ...), shown under the status text.
    QString StatusDetail() const { return m_statusDetail; }
    Skip SkipDirection() const { return m_skip; }
    bool SlideShowRunning() const { return m_slideTimer.isActive(); }
    bool IsFullScreenMode() const { return m_fullScreen; }
    bool PathMode() const { return m_pathMode; }
    bool Saving() const { return m_saving; }
    const iPicture &Picture() const { return m_picture; }
    QString PathPaneText() const;
    QString SizePaneText() const;
    int Zoom() const;
    // The rectangle the picture is fitted into, and where it is drawn (window coordinates).
    QRect ImageRect() const;
    QRect FittedRect() const;
    PictureAhead &Ahead() { return m_ahead; }

    // The on-screen controls of full screen.
    bool OverlayShown() const { return m_overlayShown; }
    QList<QRect> OverlayRects() const;
    // The control's index under `pos` (area coordinates), -1 for none.
    int OverlayHit(const QPoint &pos) const;

    // ToolWindow: the window's numbers come from its own keys, bar and clicks only.
    bool OnCommand(int) override { return false; }
    bool OnUpdateCommand(int, CmdState &) override { return false; }
    Kind ToolKind() const override { return Kind::ImageView; }
    bool MayClose() override;
    FrameBar *Bar() const { return m_bar; }

Q_SIGNALS:
    void shown();
    // The window is about to close for good.
    void closing();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class ImageArea;

    void buildBar();
    void buildStatusBar();
    void restorePlacement();
    void storePlacement();
    void updateCaption();
    void updatePanes();
    void updateBar();
    void setPaneText(QLabel *pane, const QString &text);
    bool handleKey(QKeyEvent *key);

    void setStatus(const QString &text, const QString &detail = {});
    bool loadPicture(const QString &path);
    void chooseRotation();
    QSize decodeBox() const;
    void decodeAhead();
    void reloadLarger();

    void stop();
    void move(bool forward);
    void run();
    void tick();
    void stopSlideShow();
    void rotate(int quarterTurns);
    void remember(const QString &file, int rotation);
    void autoSave();
    bool saveRotated();
    void deleteImage();
    void toggleFullScreen();
    void enterFullScreen();
    void leaveFullScreen();
    void options();
    void closeWindow();

    void mouseMovedInArea(const QPoint &pos);
    void mouseReleasedInArea(Qt::MouseButton button, const QPoint &pos);
    void hideOverlay();

    FrameOpts &m_frame;
    ImgViewPanel *m_panel = nullptr;
    RotationMemory m_memory;
    Saver m_saver;

    FrameBar *m_bar = nullptr;
    ImageArea *m_area = nullptr;
    QStatusBar *m_statusBar = nullptr;
    QLabel *m_panePath = nullptr;
    QLabel *m_paneSize = nullptr;

    iPicture m_picture;
    PictureAhead m_ahead;
    QString m_current;
    bool m_shown = false;
    int m_type = IMAGE_NONE;
    int m_jpegQuality = 0;
    int m_orientation = 0;
    int m_rotation = 0;
    bool m_mirror = false;
    bool m_unsaved = false;
    QString m_status;
    QString m_statusDetail;
    Skip m_skip = Skip::None;
    // The way of the last move, which the skip direction forgets once a picture shows: the
    // neighbour that way is decoded ahead.
    Skip m_heading = Skip::None;
    bool m_fullScreen = false;
    QRect m_rectBeforeFullScreen;
    bool m_overlayShown = false;
    bool m_saving = false;
    bool m_closing = false;
    bool m_pathMode = false;
    bool m_started = false;

    QTimer m_slideTimer;
    QTimer m_overlayTimer;
    QTimer m_reloadTimer;
    QPoint m_lastMouse;
};

} // namespace korv
