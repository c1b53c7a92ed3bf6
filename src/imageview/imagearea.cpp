/*
 * Paints the preview window's image area and passes its mouse input on to the owning DlgImgView,
 * which holds all the state. paintEvent asks the view whether a picture is shown, and if so for
 * its fitted rectangle and turn; otherwise it draws the view's status text. In full screen with
 * the overlay shown, it also draws the file name and the control icons into the rectangles that
 * OverlayRects gives. Each icon comes from the desktop theme, or is a drawn disc with a glyph
 * where the theme lacks one, and is cached per image for the life of the program. Mouse moves and
 * releases are forwarded as points in this widget's coordinates.
 */
#include "imageview/imagearea.h"

#include "imageview/dlgimgview.h"
#include "mainframe/commands.h"

#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace korv {

namespace {

// Theme names of the controls' images, with a drawn stand-in where the theme has none.
struct OverlayImage
{
    const char *theme;
    const char *fallback; // a glyph drawn in a disc
};

// Indexed by the image number that OverlayIcon computes, so the order of the entries must match
// its switch.
constexpr OverlayImage kImages[] = {
    {"go-previous", "\u25C0"},          // 236
    {"go-next", "\u25B6"},              // 237
    {"media-playback-start", "\u25B6"}, // 238
    {"media-playback-pause", "\u275A\u275A"}, // 239
    {"view-restore", "\u2922"},         // 240
    {"object-rotate-left", "\u21BA"},   // 241
    {"object-rotate-right", "\u21BB"},  // 242
    {"document-save", "\u2193"},        // 282 / 283
};

// Makes a 64-pixel square icon: a translucent white disc with a brighter 2-pixel rim, and the
// glyph centred in bold at 28 pixels. The disc is inset by 2 pixels so the rim's pen is not
// clipped at the edges.
QIcon drawnIcon(const char *glyph)
{
    QPixmap pm(64, 64);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(255, 255, 255, 60));
    p.setPen(QPen(QColor(255, 255, 255, 200), 2));
    p.drawEllipse(QRectF(2, 2, 60, 60));
    QFont font = p.font();
    font.setPixelSize(28);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRect(0, 0, 64, 64), Qt::AlignCenter, QString::fromUtf8(glyph));
    p.end();
    return QIcon(pm);
}

} // namespace

ImageArea::ImageArea(DlgImgView &view, QWidget *parent)
    : QWidget(parent)
    , m_view(view)
{
    setObjectName(QStringLiteral("1266"));
    // Tracking lets mouseMovedInArea hear every move, not only moves made with a button held.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent fills the whole rectangle first, so Qt need not clear the background beforehand.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QIcon ImageArea::OverlayIcon(int index, bool running, bool saveEnabled)
{
    // Rectangle index -> image: 0 has none, 1 run or pause, 2 previous, 3 next, 4 full screen,
    // 5 counter-clockwise, 6 clockwise, 7 save.
    int image = -1;
    switch (index) {
    case 1:
        image = running ? 3 : 2;
        break;
    case 2:
        image = 0;
        break;
    case 3:
        image = 1;
        break;
    case 4:
        image = 4;
        break;
    case 5:
        image = 5;
        break;
    case 6:
        image = 6;
        break;
    case 7:
        image = 7;
        break;
    default:
        return {};
    }
    // Filled once per image on first use, so a later theme change is not seen through this cache.
    static QHash<int, QIcon> cache;
    auto it = cache.find(image);
    if (it == cache.end()) {
        QIcon icon = QIcon::fromTheme(QLatin1String(kImages[image].theme));
        if (icon.isNull())
            icon = drawnIcon(kImages[image].fallback);
        it = cache.insert(image, icon);
    }
    Q_UNUSED(saveEnabled)
    return *it;
}

void ImageArea::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const bool full = m_view.IsFullScreenMode();
    // The fill is needed because the widget is marked opaque: black in full screen, otherwise the
    // window colour.
    painter.fillRect(rect(), full ? QColor(Qt::black) : palette().color(QPalette::Window));
    if (m_view.ImageShown()) {
        const QRect fitted = m_view.FittedRect();
        m_view.Picture().Render(painter, fitted, m_view.ShownTurn());
    } else if (!m_view.StatusText().isEmpty()) {
        painter.setPen(full ? QColor(Qt::white) : palette().color(QPalette::WindowText));
        QString text = m_view.StatusText();
        // A status S with a detail D is drawn as S, a line break, then (D), word-wrapped inside a
        // 16-pixel margin.
        if (!m_view.StatusDetail().isEmpty())
            text += u"\n(" + m_view.StatusDetail() + u')';
        painter.drawText(rect().adjusted(16, 16, -16, -16), Qt::AlignCenter | Qt::TextWordWrap, text);
    }
    // Drawn last so the controls sit over the picture.
    if (full && m_view.OverlayShown())
        paintOverlay(painter);
}

void ImageArea::paintOverlay(QPainter &painter)
{
    const QList<QRect> rects = m_view.OverlayRects();
    const bool running = m_view.SlideShowRunning();
    const bool saveEnabled = m_view.IsEnabled(cmd::IVSaveRotated);
    // The name: one centred line, heavy, twice the usual height, in the window's blue.
    QFont font = painter.font();
    font.setWeight(QFont::Black);
    // A pixel-sized font reports a point size of -1, so 20 points is used in that case.
    font.setPointSizeF(font.pointSizeF() > 0 ? font.pointSizeF() * 2 : 20);
    font.setStyleStrategy(QFont::PreferAntialias);
    painter.setFont(font);
    painter.setPen(QColor(62, 120, 179));
    // Only the part after the last slash is shown: "/a/b.png" gives "b.png", elided in the middle
    // to fit rectangle 0.
    const QString name = m_view.CurrentFile().section(u'/', -1);
    painter.drawText(rects[0], Qt::AlignCenter | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(name, Qt::ElideMiddle, rects[0].width()));
    // Rectangle 0 holds the name. Each further rectangle gets the icon for its index, and an index
    // past 7 gets a null icon, which paints nothing.
    for (int i = 1; i < rects.size(); ++i) {
        const QIcon icon = OverlayIcon(i, running, saveEnabled);
        // Only the save control is greyed, and only while its command is disabled.
        const bool disabled = i == 7 && !saveEnabled;
        icon.paint(&painter, rects[i], Qt::AlignCenter, disabled ? QIcon::Disabled : QIcon::Normal);
    }
}

void ImageArea::mouseMoveEvent(QMouseEvent *event)
{
    m_view.mouseMovedInArea(event->position().toPoint());
    QWidget::mouseMoveEvent(event);
}

void ImageArea::mouseReleaseEvent(QMouseEvent *event)
{
    m_view.mouseReleasedInArea(event->button(), event->position().toPoint());
}

} // namespace korv
