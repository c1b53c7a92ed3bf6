/*
 * A top-level viewer that shows one image at a time out of the items of an ImgViewPanel. It has a
 * command bar, two status panes, a full screen mode with clickable controls drawn over the
 * picture, a timed slide show, and rotation that can be remembered or saved. Every command,
 * whether from the bar, the key table, the overlay or a timer, is judged by UpdateCommand and
 * carried out by RunCommand. Post queues a command and judges it again when it runs. Moving asks
 * the panel to select another item. Show loads a file, picks its rotation and starts decoding its
 * neighbours ahead. A rotated file is auto-saved before another is shown or the window closes.
 */
#include "imageview/dlgimgview.h"

#include "companion/htmlhelp.h"
#include "companion/msgbox.h"
#include "companion/strings.h"
#include "imageview/dlgimgpvopts.h"
#include "imageview/imagearea.h"
#include "imageview/imgviewpanel.h"
#include "imageview/strids.h"
#include "mainframe/commands.h"
#include "mainframe/framebar.h"
#include "mainframe/keytables.h"
#include "mainframe/placement.h"
#include "mainframe/resizingdialog.h"
#include "settings/frameopts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QVBoxLayout>

namespace korv {

namespace {

// The bar's buttons; Run and Pause share one place.
constexpr BarButtonDef kBarButtons[] = {
    {cmd::IVPrevious, false, {"go-previous", "go-previous-symbolic", nullptr}, "generic"},
    {cmd::IVRun, false, {"media-playback-start", "media-playback-start-symbolic", nullptr}, "generic"},
    {cmd::IVPause, false, {"media-playback-pause", "media-playback-pause-symbolic", nullptr}, "generic"},
    {cmd::IVNext, false, {"go-next", "go-next-symbolic", nullptr}, "generic"},
    {cmd::IVRotateCCW, false, {"object-rotate-left", "object-rotate-left-symbolic", nullptr}, "generic"},
    {cmd::IVRotateCW, false, {"object-rotate-right", "object-rotate-right-symbolic", nullptr}, "generic"},
    {cmd::IVSaveRotated, false, {"document-save", "document-save-symbolic", nullptr}, "generic"},
    {cmd::IVDelete, false, {"edit-delete", "edit-delete-symbolic", "user-trash"}, "generic"},
    {cmd::IVOptions, false, {"preferences-other", "preferences-system", nullptr}, "generic"},
    {cmd::IVFullScreen, false, {"view-fullscreen", "view-fullscreen-symbolic", nullptr}, "generic"},
};
// Run and Pause are both laid out, side by side; updateBar hides whichever does not apply.
const BarLayout kDefaultLayout = {cmd::IVPrevious, cmd::IVRun, cmd::IVPause, cmd::IVNext, 0, cmd::IVRotateCCW,
                                  cmd::IVRotateCW, cmd::IVSaveRotated, cmd::IVDelete, 0, cmd::IVOptions,
                                  cmd::IVFullScreen};

// The overlay goes away this long after the last mouse move, and in full screen the cursor is
// blanked with it.
constexpr int kOverlayMs = 2000;
constexpr int kHelpId = 931;

// Only these types can be written back, so IVSaveRotated stays off for any other.
bool savableType(int type)
{
    return type == IMAGE_BMP || type == IMAGE_JPEG || type == IMAGE_PNG || type == IMAGE_TIFF;
}

// Sets the busy cursor for a scope and restores it on every way out, early returns included. When
// off it does nothing, which lets a slide show change pictures without flicker.
class WaitCursor
{
public:
    explicit WaitCursor(bool on) : m_on(on)
    {
        if (m_on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor()
    {
        if (m_on)
            QApplication::restoreOverrideCursor();
    }

private:
    bool m_on;
};

} // namespace

DlgImgView::DlgImgView(FrameOpts &frame, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_frame(frame)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("931"));
    SetHelpId(this, kHelpId);
    setWindowIcon(QIcon::fromTheme(QStringLiteral("image-x-generic"), QIcon(QStringLiteral(":/korvane/icons/korvane.svg"))));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildBar();
    layout->addWidget(m_bar);
    m_area = new ImageArea(*this, this);
    layout->addWidget(m_area, 1);
    buildStatusBar();
    layout->addWidget(m_statusBar);

    m_slideTimer.setObjectName(QStringLiteral("slideshow"));
    connect(&m_slideTimer, &QTimer::timeout, this, &DlgImgView::tick);
    m_overlayTimer.setSingleShot(true);
    m_overlayTimer.setInterval(kOverlayMs);
    connect(&m_overlayTimer, &QTimer::timeout, this, [this] {
        hideOverlay();
        if (m_fullScreen)
            m_area->setCursor(Qt::BlankCursor);
    });
    m_reloadTimer.setSingleShot(true);
    // Each resize restarts this timer, so the sharper decode in reloadLarger runs once, after
    // resizing has paused for 150 ms.
    m_reloadTimer.setInterval(150);
    connect(&m_reloadTimer, &QTimer::timeout, this, &DlgImgView::reloadLarger);
    updateCaption();
    updatePanes();
}

DlgImgView::~DlgImgView()
{
    m_ahead.Clear();
}

// ---- Building ----

void DlgImgView::buildBar()
{
    m_bar = new FrameBar(ResStr(IDS_IV_CAPTION), this);
    m_bar->setObjectName(QStringLiteral("QuickViewTB"));
    m_bar->setIconSize(QSize(32, 32));
    m_bar->SetButtonSet(kBarButtons);
    m_bar->Initialise(QStringLiteral("QuickViewTB"), kDefaultLayout, kHelpId);
    // The bar runs and greys its buttons through the same RunCommand and UpdateCommand as the keys
    // and the overlay, so all of them agree on what is enabled.
    m_bar->SetCommandSink([this](int id) { RunCommand(id); });
    m_bar->SetStateSource([this](int id) {
        CmdState state;
        UpdateCommand(id, state);
        return state;
    });
    m_bar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_bar, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu menu(this);
        QAction *customize = menu.addAction(QCoreApplication::translate("korv::FrameBar", "Customize Toolbar..."));
        if (menu.exec(m_bar->mapToGlobal(at)) == customize)
            m_bar->Customize();
    });
    // A customised layout can bring back both Run and Pause, so the visibility rule is applied
    // again.
    connect(m_bar, &FrameBar::layoutApplied, this, &DlgImgView::updateBar);
    updateBar();
}

void DlgImgView::buildStatusBar()
{
    m_statusBar = new QStatusBar(this);
    m_statusBar->setSizeGripEnabled(true);
    m_panePath = new QLabel(m_statusBar);
    m_panePath->setObjectName(QStringLiteral("37290"));
    m_panePath->setMinimumWidth(100);
    m_paneSize = new QLabel(m_statusBar);
    m_paneSize->setObjectName(QStringLiteral("37291"));
    m_paneSize->setMinimumWidth(20);
    m_statusBar->addWidget(m_panePath, 1);
    m_statusBar->addPermanentWidget(m_paneSize);
}

void DlgImgView::Start()
{
    // A second call does nothing. Full screen is posted rather than entered, so it comes after the
    // window has been shown.
    if (m_started)
        return;
    m_started = true;
    restorePlacement();
    show();
    if (m_frame.IsOn(FrameOpts::ImgAlwaysFullScreen))
        Post(cmd::IVFullScreen);
}

void DlgImgView::restorePlacement()
{
    const QRect saved = CResizingDialog::DecodePlacement(m_frame.Bin(FrameOpts::DlgImgView));
    setMinimumSize(QSize(320, 240));
    if (saved.isValid()) {
        // A saved size is grown to the minimum, and the rectangle is moved onto a present work
        // area. Without a saved one, the window is 800 by 600 and centred on the first work area.
        // QWidget::move is named because this class has its own move(bool).
        const QRect placed = PlaceOnScreen(QRect(saved.topLeft(), saved.size().expandedTo(minimumSize())), ScreenWorkAreas());
        resize(placed.size());
        QWidget::move(placed.topLeft());
        return;
    }
    resize(QSize(800, 600));
    const QList<QRect> areas = ScreenWorkAreas();
    if (!areas.isEmpty()) {
        QRect r(QPoint(), size());
        r.moveCenter(areas.first().center());
        QWidget::move(r.topLeft());
    }
}

void DlgImgView::storePlacement()
{
    // What is stored is the normal rectangle: the one saved on entering full screen, or
    // normalGeometry while maximised or minimised. An invalid rectangle is not written.
    const QRect normal = m_fullScreen ? m_rectBeforeFullScreen : (isMaximized() || isMinimized() ? normalGeometry() : geometry());
    if (normal.isValid())
        m_frame.SetBin(FrameOpts::DlgImgView, CResizingDialog::EncodePlacement(normal));
}

// ---- Status ----

void DlgImgView::updateCaption()
{
    setWindowTitle(m_shown && !m_current.isEmpty() ? QFileInfo(m_current).fileName() : ResStr(IDS_IV_CAPTION));
}

QString DlgImgView::PathPaneText() const
{
    if (m_saving)
        return formatMsg(ResStr(IDS_IV_PANE_SAVING), {MsgArg(m_current)});
    return m_current;
}

QString DlgImgView::SizePaneText() const
{
    if (!m_shown)
        return {};
    const QSize size = m_picture.GetImageSize();
    return formatMsg(ResStr(IDS_IV_PANE_SIZE), {MsgArg(Zoom()), MsgArg(size.width()), MsgArg(size.height())});
}

// A pane widens to fit its text and never narrows again, so the bar does not jitter.
void DlgImgView::setPaneText(QLabel *pane, const QString &text)
{
    pane->setText(text);
    // Room for the text, both margins and 8 pixels more: a 120-pixel text with no margin needs
    // 128.
    const int needed = pane->fontMetrics().horizontalAdvance(text) + 2 * pane->margin() + 8;
    if (needed > pane->minimumWidth())
        pane->setMinimumWidth(needed);
}

void DlgImgView::updatePanes()
{
    setPaneText(m_panePath, PathPaneText());
    setPaneText(m_paneSize, SizePaneText());
}

void DlgImgView::updateBar()
{
    const bool running = SlideShowRunning();
    // Run and Pause share a place: only one of them is on the bar at a time.
    for (QAction *action : m_bar->actions()) {
        if (auto *button = qobject_cast<BarButton *>(m_bar->widgetForAction(action))) {
            if (button->Command() == cmd::IVRun)
                action->setVisible(!running && !m_pathMode);
            else if (button->Command() == cmd::IVPause)
                action->setVisible(running && !m_pathMode);
        }
    }
    // In path mode both Run and Pause and the whole bar are hidden; full screen hides the bar too.
    m_bar->setVisible(!m_pathMode && !m_fullScreen);
    m_bar->RefreshStates();
}

void DlgImgView::setStatus(const QString &text, const QString &detail)
{
    m_status = text;
    m_statusDetail = detail;
}

QRect DlgImgView::ImageRect() const
{
    return m_area->rect();
}

QRect DlgImgView::FittedRect() const
{
    return iPicture::GetBestFitRect(m_picture.GetImageSize(), ImageRect(), m_rotation);
}

int DlgImgView::Zoom() const
{
    if (!m_shown)
        return 0;
    // Returns 0 while nothing is shown, as there is no image to measure.
    return iPicture::ZoomPercent(m_picture.GetImageSize(), FittedRect().size(), m_rotation);
}

// ---- Commands ----

bool DlgImgView::IsEnabled(int id) const
{
    CmdState state;
    // An unhandled command counts as disabled.
    return UpdateCommand(id, state) && state.enabled;
}

// The return value says whether the command is handled at all, and state.enabled whether it may
// run now. Path mode disables every handled command except Close, which returns before that check.
// Help is unhandled without help pages, and Save Rotated is unhandled without a saver. Save
// Rotated also needs a shown picture of a writable type and something to write: a turn, a mirror,
// or an orientation value above 1.
bool DlgImgView::UpdateCommand(int id, CmdState &state) const
{
    const bool running = SlideShowRunning();
    // Without a panel there is nowhere to move.
    const auto can = [this](bool forward) { return m_panel && m_panel->CanSelectNextItem(forward); };
    switch (id) {
    case cmd::IVRun:
        state.enabled = !running;
        break;
    case cmd::IVPause:
    case cmd::IVStop:
        state.enabled = running;
        break;
    case cmd::IVRunPause:
    case cmd::IVOptions:
        state.enabled = true;
        break;
    case cmd::IVHelp:
        // Without anyone to show the pages the command stays unhandled.
        if (!HasHelp())
            return false;
        state.enabled = true;
        break;
    case cmd::IVFullScreen:
        state.enabled = true;
        state.checked = m_fullScreen;
        break;
    case cmd::IVPrevious:
    case cmd::IVFirst:
    case cmd::IVMoveBack:
        state.enabled = can(false);
        break;
    case cmd::IVNext:
    case cmd::IVLast:
    case cmd::IVMoveForward:
        state.enabled = can(true);
        break;
    case cmd::IVRotateCW:
    case cmd::IVRotateCCW:
    case cmd::IVDelete:
        state.enabled = m_shown;
        break;
    case cmd::IVSaveRotated:
        if (!m_saver)
            return false;
        state.enabled = m_shown && savableType(m_type) && (m_rotation != 0 || m_mirror || m_orientation > 1);
        break;
    case cmd::IVClose:
        state.enabled = true;
        return true; // closing is never a path-mode casualty
    default:
        return false;
    }
    if (m_pathMode)
        state.enabled = false;
    return true;
}

void DlgImgView::Post(int id)
{
    // Queued, so the command runs after the current event, and judged again then: one posted while
    // enabled is dropped if, say, the slide show has stopped meanwhile.
    QMetaObject::invokeMethod(this, [this, id] {
        if (IsEnabled(id))
            RunCommand(id);
    }, Qt::QueuedConnection);
}

bool DlgImgView::RunCommand(int id)
{
    CmdState state;
    // Returns false only for an unhandled command; a handled but disabled one is swallowed and
    // still reports true.
    if (!UpdateCommand(id, state))
        return false;
    if (!state.enabled)
        return true;
    switch (id) {
    case cmd::IVRun:
        run();
        break;
    case cmd::IVPause:
    case cmd::IVRunPause:
        if (SlideShowRunning()) {
            stopSlideShow();
            // Pausing in full screen shows the controls for kOverlayMs, so the pause is visible.
            if (m_fullScreen) {
                m_overlayShown = true;
                m_overlayTimer.start();
                m_area->update();
            }
        } else {
            run();
        }
        break;
    case cmd::IVStop:
        stop();
        break;
    case cmd::IVPrevious:
    case cmd::IVNext:
        stopSlideShow();
        // The user's Previous and Next stop the slide show; MoveBack and MoveForward, which the
        // slide show posts itself, do not. m_skip lets Show pass over files that are not images or
        // do not load, going on in the same direction. m_heading steers decodeAhead.
        [[fallthrough]];
    case cmd::IVMoveBack:
    case cmd::IVMoveForward: {
        const bool forward = id == cmd::IVNext || id == cmd::IVMoveForward;
        m_skip = forward ? Skip::Forward : Skip::Backward;
        m_heading = m_skip;
        move(forward);
        break;
    }
    case cmd::IVFirst:
    case cmd::IVLast:
        stopSlideShow();
        autoSave();
        // The skip points inward: from the first item an unreadable one is passed going forward,
        // and from the last going back.
        m_skip = id == cmd::IVFirst ? Skip::Forward : Skip::Backward;
        m_heading = m_skip;
        if (m_panel)
            id == cmd::IVFirst ? m_panel->SelectFirstItem() : m_panel->SelectLastItem();
        break;
    case cmd::IVRotateCW:
        rotate(1);
        break;
    case cmd::IVRotateCCW:
        // Three clockwise quarter turns, kept within 0 to 3 by rotate, make one counterclockwise
        // turn.
        rotate(3);
        break;
    case cmd::IVSaveRotated:
        if (saveRotated()) {
            const QString file = m_current;
            m_current.clear(); // loads again, with no auto-save of what was just written
            Show(file, 1);
        }
        break;
    case cmd::IVDelete:
        deleteImage();
        break;
    case cmd::IVFullScreen:
        toggleFullScreen();
        break;
    case cmd::IVOptions:
        options();
        break;
    case cmd::IVHelp:
        CSHtmlHelp(this, kHelpId);
        break;
    case cmd::IVClose:
        closeWindow();
        break;
    default:
        return false;
    }
    updateBar();
    return true;
}

bool DlgImgView::handleKey(QKeyEvent *key)
{
    const std::optional<int> id = keys::Lookup(keys::ImageView, keys::FromEvent(*key));
    if (!id)
        return false;
    CmdState state;
    if (!UpdateCommand(*id, state))
        return false;
    // A key in the table is consumed even when its command is disabled, so it reaches nothing
    // else. The result is false only for keys not in the table or for unhandled commands.
    if (state.enabled)
        RunCommand(*id);
    return true;
}

bool DlgImgView::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        // The window's key table comes before anything else that wants the key.
        auto *key = static_cast<QKeyEvent *>(event);
        // Accepting the override makes the key arrive here as a KeyPress rather than trigger a
        // shortcut.
        if (keys::Lookup(keys::ImageView, keys::FromEvent(*key))) {
            event->accept();
            return true;
        }
        break;
    }
    case QEvent::KeyPress:
        if (handleKey(static_cast<QKeyEvent *>(event)))
            return true;
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

// ---- Showing ----

void DlgImgView::SetPanel(ImgViewPanel *panel)
{
    // Pictures decoded ahead were the old panel's neighbours, so a new panel drops them. Having a
    // panel ends path mode.
    if (m_panel != panel)
        m_ahead.Clear();
    m_panel = panel;
    if (m_pathMode && panel) {
        m_pathMode = false;
        updateBar();
    }
}

void DlgImgView::ShowPath(const QString &path)
{
    // A path shown without a panel hides the bar and disables every handled command except Close,
    // until SetPanel supplies a panel.
    m_pathMode = true;
    stopSlideShow();
    updateBar();
    Show(path, 1);
}

QSize DlgImgView::decodeBox() const
{
    // Square, so that a quarter turn still has pixels enough.
    const QSize area = ImageRect().size();
    // An 800 by 600 area gives an 800 by 800 box; the 1 keeps the box non-empty before the area
    // has a size.
    const int side = qMax(1, qMax(area.width(), area.height()));
    return {side, side};
}

bool DlgImgView::loadPicture(const QString &path)
{
    const QSize box = decodeBox();
    // A picture decoded ahead is used only if it loaded; otherwise, or when none was taken, the
    // file is read now.
    if (std::optional<iPicture> ahead = m_ahead.Take(path, box)) {
        m_picture = std::move(*ahead);
        if (m_picture.IsLoaded())
            return true;
    }
    return m_picture.Load(path, box);
}

void DlgImgView::chooseRotation()
{
    m_mirror = false;
    const bool useTag = !m_frame.IsOn(FrameOpts::ImgIgnoreExif);
    int remembered = 0;
    // The Exif orientation is used when allowed and present; otherwise the remembered rotation is
    // used, masked to 0 to 3.
    if (!useTag || m_orientation == 0) {
        remembered = m_memory.Rotation(m_current) & 3;
        m_rotation = remembered;
    } else {
        const Turn turn = TurnOfOrientation(m_orientation);
        m_rotation = turn.rotation;
        m_mirror = turn.mirror;
    }
    // A remembered turn is not yet in the file, so the picture is marked unsaved for autoSave.
    if (remembered != 0)
        m_unsaved = true;
}

void DlgImgView::Show(const QString &path, int count)
{
    if (m_closing || path.isEmpty())
        return;
    // Names differing only in case are different files here.
    if (path != m_current)
        autoSave();
    hideOverlay();
    // count is 0 for no file, 1 for one file, and 2 or more for a multiple selection. An empty
    // selection keeps a picture that is already shown.
    if (count == 0 && m_shown)
        return;

    const bool running = SlideShowRunning();
    // During a slide show this always moves on, forward or to Stop. Otherwise it uses a pending
    // skip once, clearing it, and moves in that direction if the panel can.
    const auto skipOn = [this, running]() -> bool {
        if (running) {
            Post(m_panel && m_panel->CanSelectNextItem(true) ? cmd::IVMoveForward : cmd::IVStop);
            return true;
        }
        if (m_skip == Skip::None)
            return false;
        const bool forward = m_skip == Skip::Forward;
        m_skip = Skip::None;
        if (m_panel && m_panel->CanSelectNextItem(forward)) {
            Post(forward ? cmd::IVMoveForward : cmd::IVMoveBack);
            return true;
        }
        return false;
    };

    const int type = iPicture::GetImageType(path);
    // A file that is no image leaves the view as it was, apart from any skip.
    if (type == IMAGE_NONE) {
        skipOn();
        return;
    }

    QString status;
    QString detail;
    {
        WaitCursor wait(!running);
        if (count == 0) {
            status = ResStr(IDS_IV_NO_FILE);
        } else if (count >= 2) {
            status = ResStr(IDS_IV_MULTIPLE);
        } else {
            // These are reset before loading, so a failed load leaves nothing of the previous
            // file.
            m_unsaved = false;
            m_jpegQuality = 0;
            m_orientation = 0;
            if (loadPicture(path)) {
                m_type = m_picture.Type();
                m_orientation = m_picture.GetOrientation();
                m_jpegQuality = m_type == IMAGE_JPEG ? m_picture.GetJpegQuality() : 0;
            } else {
                m_type = IMAGE_NONE;
                const QString reason = m_picture.Reason();
                m_picture.Clear();
                // A pending skip moves on past a picture that does not load, as past any other file.
                const bool movedOn = (m_skip != Skip::None || running) && [&] {
                    if (running) {
                        if (m_panel && m_panel->CanSelectNextItem(true)) {
                            Post(cmd::IVMoveForward);
                            return true;
                        }
                        return false;
                    }
                    return skipOn();
                }();
                if (movedOn)
                    return;
                if (running) {
                    status = ResStr(IDS_IV_THE_END);
                    Post(cmd::IVStop);
                } else {
                    status = ResStr(IDS_IV_NO_PREVIEW);
                    // The status bar is hidden in full screen, so the path is added to the message
                    // itself.
                    if (m_fullScreen)
                        status += u'\n' + path;
                    detail = reason;
                }
            }
        }
    }

    setStatus(status, detail);
    // Any message means nothing is shown. Success clears the skip, and the rotation is chosen
    // after m_current is set because the memory is keyed by it.
    if (!status.isEmpty()) {
        m_current.clear();
        m_shown = false;
    } else {
        m_skip = Skip::None;
        m_current = path;
        chooseRotation();
        m_shown = true;
        decodeAhead();
    }
    updateCaption();
    updatePanes();
    updateBar();
    m_area->update();
    Q_EMIT shown();
}

void DlgImgView::decodeAhead()
{
    if (!m_panel)
        return;
    // With no heading, both neighbours are wanted, the next one first. Going back wants only the
    // previous one, and a slide show wants only the next.
    QStringList wanted;
    const auto add = [&](bool forward) {
        const QString next = m_panel->NextItemPath(forward);
        if (!next.isEmpty() && iPicture::GetImageType(next) != IMAGE_NONE)
            wanted.append(next);
    };
    // The way the user is going first; both ways when there is no way yet. A slide show goes on.
    if (SlideShowRunning() || m_heading != Skip::Backward)
        add(true);
    if (!SlideShowRunning() && m_heading != Skip::Forward)
        add(false);
    m_ahead.Want(wanted, decodeBox());
}

void DlgImgView::reloadLarger()
{
    if (!m_shown || m_current.isEmpty())
        return;
    const QSize have = m_picture.Image().size();
    const QSize stored = m_picture.GetImageSize();
    const QSize need = FittedRect().size();
    // An odd rotation shows the stored image turned, so the needed size is transposed: a 300 by
    // 400 fitted rectangle needs 400 by 300 stored pixels.
    const QSize needStored = (m_rotation & 1) ? need.transposed() : need;
    // Nothing is done if the picture was decoded at full size or already has pixels enough.
    if (have == stored || (have.width() >= needStored.width() && have.height() >= needStored.height()))
        return;
    iPicture larger;
    if (!larger.Load(m_current, decodeBox()))
        return;
    // The tag read again is the same; only the pixels are more.
    m_picture = std::move(larger);
    m_area->update();
    // The decode box changed with the size, so the read-ahead starts again for it.
    m_ahead.Clear();
    decodeAhead();
}

void DlgImgView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_shown)
        m_reloadTimer.start();
    // The zoom in the size pane depends on the area's size.
    updatePanes();
}

// ---- Slide show and moving ----

void DlgImgView::stopSlideShow()
{
    m_slideTimer.stop();
    updateBar();
}

void DlgImgView::stop()
{
    stopSlideShow();
    // Posted, so full screen is left after the stop has been carried out.
    if (m_fullScreen && m_frame.IsOn(FrameOpts::SlideShowRestoreOnStop))
        Post(cmd::IVFullScreen);
    setStatus(ResStr(IDS_IV_THE_END));
    m_current.clear();
    m_shown = false;
    updateCaption();
    updatePanes();
    m_area->update();
}

void DlgImgView::move(bool forward)
{
    if (m_panel && m_panel->CanSelectNextItem(forward)) {
        // The file being left is auto-saved first; at the end of the list a slide show stops.
        autoSave();
        m_panel->SelectNextItem(forward);
    } else if (SlideShowRunning()) {
        Post(cmd::IVStop);
    }
}

void DlgImgView::run()
{
    // A run started at the last item begins again from the first.
    if (m_panel && !m_panel->CanSelectNextItem(true))
        m_panel->SelectFirstItem();
    if (!m_fullScreen && m_frame.IsOn(FrameOpts::SlideShowFullScreen)) {
        Post(cmd::IVFullScreen);
        // Entering full screen with nothing shown also moves to the next picture; with a picture
        // already shown, the timer brings the next one.
        if (!m_shown)
            Post(cmd::IVMoveForward);
    } else {
        Post(cmd::IVMoveForward);
    }
    // The delay is in seconds: 5 gives 5000 ms.
    m_slideTimer.start(int(m_frame.Num(FrameOpts::ImgRunDelay)) * 1000);
    updateBar();
}

void DlgImgView::tick()
{
    Post(m_panel && m_panel->CanSelectNextItem(true) ? cmd::IVMoveForward : cmd::IVStop);
}

// ---- Rotation ----

void DlgImgView::rotate(int quarterTurns)
{
    m_rotation = (m_rotation + quarterTurns) & 3;
    // Masked to 0 to 3: three turns plus one gives 0, which counts as saved again.
    m_unsaved = m_rotation != 0;
    remember(m_current, m_rotation);
    // The controls stay where they were: they are drawn over the turned picture at each paint.
    m_area->update();
    updatePanes();
}

void DlgImgView::remember(const QString &file, int rotation)
{
    if (file.isEmpty())
        return;
    // A non-zero turn is not remembered when memory is off or the file has its own orientation. A
    // turn of 0 is still stored, which clears the entry. Only existing files are remembered.
    if (rotation != 0 && (m_frame.IsOn(FrameOpts::ImgNoRotationMemory) || m_orientation != 0))
        return;
    if (!QFileInfo(file).isFile())
        return;
    m_memory.Set(file, rotation);
}

void DlgImgView::autoSave()
{
    // Never during a slide show. IsEnabled then applies Save Rotated's own rules, path mode
    // included.
    if (m_current.isEmpty() || !m_unsaved || SlideShowRunning() || !m_frame.IsOn(FrameOpts::ImgAutoSaveRotated))
        return;
    if (IsEnabled(cmd::IVSaveRotated))
        saveRotated();
}

bool DlgImgView::saveRotated()
{
    if (!m_saver || m_current.isEmpty())
        return false;
    m_saving = true;
    updatePanes();
    // Painted at once, since the save holds up the event loop until it is done.
    m_statusBar->repaint();
    if (m_fullScreen)
        m_area->unsetCursor();
    bool saved = false;
    {
        WaitCursor wait(true);
        const Turn turn{m_rotation, m_mirror};
        for (;;) {
            // An empty error means success; otherwise the user may retry until the save works, or
            // cancel.
            const QString error = m_saver(m_current, m_type, turn, m_jpegQuality);
            if (error.isEmpty()) {
                saved = true;
                break;
            }
            const QString text = formatMsg(QStringLiteral("%s\n\n%s"), {MsgArg(m_current), MsgArg(error)});
            if (Msg(this, text, MB_RETRYCANCEL | MB_ICONERROR) != IDRETRY)
                break;
        }
    }
    if (saved) {
        m_rotation = 0;
        m_mirror = false;
        m_unsaved = false;
        // The written file is upright: an orientation it had is now taken as the upright 1, and
        // the remembered turn is cleared.
        m_orientation = m_orientation ? 1 : 0;
        m_memory.Set(m_current, 0);
    }
    m_saving = false;
    if (m_fullScreen)
        m_area->setCursor(Qt::BlankCursor);
    updatePanes();
    m_area->update();
    return saved;
}

// ---- Delete ----

void DlgImgView::deleteImage()
{
    if (!m_panel)
        return;
    // The panel deletes its focused item, so the shown file is focused first. If the panel cannot
    // focus it, nothing is deleted.
    if (!m_current.isEmpty() && m_panel->FocusedPath() != m_current) {
        m_panel->ShowObject(m_current);
        if (m_panel->FocusedPath() != m_current)
            return;
    }
    m_shown = false;
    m_area->update();
    m_panel->PostDelete();
}

// ---- Full screen ----

void DlgImgView::toggleFullScreen()
{
    if (m_fullScreen)
        leaveFullScreen();
    else
        enterFullScreen();
}

void DlgImgView::enterFullScreen()
{
    // This normal rectangle is what leaveFullScreen restores and storePlacement saves.
    m_rectBeforeFullScreen = isMaximized() ? normalGeometry() : geometry();
    m_fullScreen = true;
    m_statusBar->hide();
    updateBar();
    m_area->setCursor(Qt::BlankCursor);
    // Stored so that a move event at the same place does not bring the controls back.
    m_lastMouse = QCursor::pos();
    // The screen the window is on; the image area alone then covers it, the bars being hidden.
    showFullScreen();
    m_area->update();
}

void DlgImgView::leaveFullScreen()
{
    hideOverlay();
    m_overlayTimer.stop();
    // Leaving full screen ends a slide show.
    stopSlideShow();
    m_fullScreen = false;
    m_statusBar->show();
    updateBar();
    showNormal();
    if (m_rectBeforeFullScreen.isValid())
        setGeometry(m_rectBeforeFullScreen);
    m_area->unsetCursor();
    m_area->update();
    // With full screen always on, leaving it closes the window; this is also how a close request
    // made in full screen completes.
    if (m_frame.IsOn(FrameOpts::ImgAlwaysFullScreen))
        Post(cmd::IVClose);
}

QList<QRect> DlgImgView::OverlayRects() const
{
    const QRect area = ImageRect();
    const int L = area.left();
    const int T = area.top();
    const int R = area.left() + area.width();
    const int B = area.top() + area.height();
    const int W = R - L;
    // Worked for a 1000 by 800 area at 0,0: M is 368, so the side buttons span y 368 to 431. A is
    // 750, so the three right-hand bottom buttons start at x 622, 750 and 878, all spanning y 704
    // to 767. box turns exclusive right and bottom edges into QRect's inclusive ones.
    const int M = T + (area.height() - 64) / 2;
    const int A = R - W / 4;
    const auto box = [](int l, int t, int r, int b) { return QRect(QPoint(l, t), QPoint(r - 1, b - 1)); };
    // The order is the index into kCommands in mouseReleasedInArea: 0 is an area with no command,
    // then Run/Pause, Previous, Next, Full Screen, the two rotations, and Save.
    return {
        box(L + 32, B - 96, L + W / 2 - 64, B - 32),
        box(L + (W - 64) / 2, B - 96, L + (W - 64) / 2 + 64, B - 32),
        box(L + 32, M, L + 96, M + 64),
        box(R - 96, M, R - 32, M + 64),
        box(R - 96, T + 32, R - 32, T + 96),
        box(A, B - 96, A + 64, B - 32),
        box(A - 128, B - 96, A - 64, B - 32),
        box(A + 128, B - 96, A + 192, B - 32),
    };
}

int DlgImgView::OverlayHit(const QPoint &pos) const
{
    const QList<QRect> rects = OverlayRects();
    for (int i = 0; i < rects.size(); ++i) {
        if (rects[i].contains(pos))
            return i;
    }
    return -1;
}

void DlgImgView::hideOverlay()
{
    if (!m_overlayShown)
        return;
    m_overlayShown = false;
    m_area->update();
}

void DlgImgView::mouseMovedInArea(const QPoint &pos)
{
    if (!m_fullScreen)
        return;
    const QPoint global = m_area->mapToGlobal(pos);
    // Moves that do not change the global position are ignored, so they do not keep the controls
    // up.
    if (global == m_lastMouse)
        return;
    m_lastMouse = global;
    m_overlayTimer.start();
    if (!m_overlayShown) {
        m_overlayShown = true;
        m_area->update();
    }
    const int hit = OverlayHit(pos);
    // Index 0 has no command, so it keeps the arrow.
    m_area->setCursor(hit >= 1 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void DlgImgView::mouseReleasedInArea(Qt::MouseButton button, const QPoint &pos)
{
    static constexpr int kCommands[] = {0, cmd::IVRunPause, cmd::IVPrevious, cmd::IVNext, cmd::IVFullScreen,
                                        cmd::IVRotateCCW, cmd::IVRotateCW, cmd::IVSaveRotated};
    // With the controls up, the area with no command swallows the click and the other areas post
    // their command. Anywhere else, left goes to the next image and right to the previous one.
    if (m_fullScreen && m_overlayShown) {
        const int hit = OverlayHit(pos);
        if (hit == 0)
            return;
        if (hit > 0) {
            Post(kCommands[hit]);
            return;
        }
    }
    if (button == Qt::LeftButton)
        Post(cmd::IVNext);
    else if (button == Qt::RightButton)
        Post(cmd::IVPrevious);
}

// ---- Options and closing ----

void DlgImgView::options()
{
    // The slide show waits while the dialog is open, and goes on at the delay then chosen.
    const bool wasRunning = SlideShowRunning();
    // Settings are stored only after OK. Turning memory off may forget all remembered turns. A
    // change of the orientation option applies at once, dropping any manual turn of the shown
    // picture: the rotation comes from the tag alone, or is upright when the tag is now ignored.
    m_slideTimer.stop();
    DlgImgPvOpts dialog(m_frame, this);
    const bool ok = dialog.exec() == QDialog::Accepted;
    if (wasRunning)
        m_slideTimer.start(int(m_frame.Num(FrameOpts::ImgRunDelay)) * 1000);
    if (!ok)
        return;
    m_frame.Store();
    if (dialog.RememberTurnedOff() && m_memory.Exists()
        && Msg(this, IDS_IV_FORGET_ROTATIONS, MB_YESNO | MB_ICONQUESTION) == IDYES)
        m_memory.Forget();
    if (dialog.OrientationOptionChanged() && m_shown) {
        const Turn turn = m_frame.IsOn(FrameOpts::ImgIgnoreExif) ? Turn{} : TurnOfOrientation(m_orientation);
        m_rotation = turn.rotation;
        m_mirror = turn.mirror;
        m_area->update();
        updatePanes();
    }
}

bool DlgImgView::MayClose()
{
    // Always agrees to close, after auto-saving.
    if (!m_current.isEmpty())
        autoSave();
    return true;
}

void DlgImgView::closeWindow()
{
    close();
}

void DlgImgView::closeEvent(QCloseEvent *event)
{
    if (!m_current.isEmpty())
        autoSave();
    // A close in full screen only leaves full screen. When full screen is always on,
    // leaveFullScreen posts Close, and that second request gets through.
    if (m_fullScreen) {
        event->ignore();
        leaveFullScreen();
        return;
    }
    // From here on, Show ignores every file.
    m_closing = true;
    m_slideTimer.stop();
    storePlacement();
    Q_EMIT closing();
    event->accept();
}

} // namespace korv
