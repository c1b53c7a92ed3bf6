/*
 * Builds the start-up splash: a picture painted in code at the screen's pixel ratio, with version
 * and subtitle text drawn over it. A one-shot timer closes it unless Ctrl was held at creation.
 * The window deletes itself on close, so closing by timer or by left click ends in the destructor
 * and its Destroyed notice. Created goes out at the first show, and typed characters go out
 * through the same signal.
 */
#include "welcome/splash.h"

#include "korvane_build.h"

#include <QApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QTimer>

namespace korv {

namespace {

constexpr int kWidth = 440;
constexpr int kHeight = 260;

} // namespace

CSplashWndEx::CSplashWndEx(Qt::KeyboardModifiers modifiers)
    : QSplashScreen(Picture(qApp->devicePixelRatio()))
{
    setObjectName(QStringLiteral("113"));
    setCursor(Qt::ArrowCursor);
    setAttribute(Qt::WA_DeleteOnClose);
    // Without the timer, only a left click or an explicit close call ends the splash.
    if (!(modifiers & Qt::ControlModifier)) {
        m_timer = new QTimer(this);
        m_timer->setSingleShot(true);
        m_timer->setInterval(kTimeoutMs);
        connect(m_timer, &QTimer::timeout, this, &QWidget::close);
        m_timer->start();
    }
    // Without a primary screen the window keeps its default position.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

CSplashWndEx::~CSplashWndEx()
{
    Q_EMIT notice(Destroyed, 0);
}

QPixmap CSplashWndEx::Picture(qreal dpr)
{
    // The pixmap holds device pixels, e.g. 880 by 520 at ratio 2. Setting the ratio lets all
    // drawing below use the 440 by 260 logical coordinates.
    QPixmap pixmap(QSize(kWidth, kHeight) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, 0, kHeight);
    bg.setColorAt(0, QColor(0x1f, 0x3b, 0x5c));
    bg.setColorAt(1, QColor(0x0e, 0x1c, 0x2c));
    p.fillRect(QRect(0, 0, kWidth, kHeight), bg);
    // Two panels, the program's own motif.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 28));
    p.drawRoundedRect(QRectF(24, 110, 190, 100), 6, 6);
    p.setBrush(QColor(255, 255, 255, 48));
    p.drawRoundedRect(QRectF(226, 110, 190, 100), 6, 6);
    QIcon(QStringLiteral(":/korvane/icons/korvane.svg")).paint(&p, QRect(24, 24, 64, 64));
    QFont title = p.font();
    title.setPixelSize(40);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(104, 24, kWidth - 120, 64), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Korvane"));
    return pixmap;
}

QString CSplashWndEx::VersionText(bool shift)
{
    return shift ? QStringLiteral("Version %1, Qt %2, %3").arg(QStringLiteral(KORVANE_VERSION), QString::fromLatin1(qVersion()),
                                                              QGuiApplication::platformName())
                 : QStringLiteral("Version %1").arg(QStringLiteral(KORVANE_VERSION));
}

void CSplashWndEx::drawContents(QPainter *painter)
{
    QFont font = QApplication::font();
    font.setPixelSize(16);
    painter->setFont(font);
    painter->setPen(QColor(0xdd, 0xe6, 0xf0));
    // Shift is read when painting, not at creation, so the line reflects the keys held at the time
    // of the paint.
    const bool shift = QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
    painter->drawText(QRect(24, 220, kWidth - 48, 20), Qt::AlignLeft | Qt::TextSingleLine, VersionText(shift));
    font.setPixelSize(12);
    painter->setFont(font);
    painter->drawText(QRect(24, 92, kWidth - 48, 16), Qt::AlignLeft | Qt::TextSingleLine,
                      tr("Two folders side by side"));
}

void CSplashWndEx::showEvent(QShowEvent *event)
{
    QSplashScreen::showEvent(event);
    // A splash shown again after hiding does not report Created a second time.
    if (!m_announced) {
        m_announced = true;
        Q_EMIT notice(Created, 0);
    }
}

void CSplashWndEx::mousePressEvent(QMouseEvent *event)
{
    // The base class is not called, so other buttons leave the splash open.
    if (event->button() == Qt::LeftButton)
        close();
}

void CSplashWndEx::keyPressEvent(QKeyEvent *event)
{
    // Keys without text, such as a lone modifier, send nothing. For the rest, only the first
    // UTF-16 unit is sent as the value.
    if (!event->text().isEmpty())
        Q_EMIT notice(Character, event->text().at(0).unicode());
    event->accept();
}

} // namespace korv
