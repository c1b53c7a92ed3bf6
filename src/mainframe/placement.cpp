/*
 * Keeps the main window's placement and its bar layout in the application's settings key, through
 * RegKey. Stored right and bottom lie one past the rectangle while QRect counts its edges
 * inclusively, so Load subtracts one and Store adds the width and height. PlaceOnScreen brings a
 * saved rectangle back onto a screen that exists, using the work areas that ScreenWorkAreas
 * collects.
 */
#include "mainframe/placement.h"

#include "companion/regkey.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace korv {

namespace {

QString sectionPath()
{
    // Subkeys are joined with a backslash, as RegKey paths are written.
    return QString::fromLatin1(kAppKeyPath) + QStringLiteral("\\Frame Window");
}

// Coordinates may be negative (a monitor left of the primary one); dwords carry them as two's
// complement, as the profile entries always did.
int asInt(quint32 v)
{
    // E.g. a stored 0xFFFFFF38 reads back as -200.
    return int(qint32(v));
}

qint64 distanceSquared(const QRect &r, const QPoint &p)
{
    // Zero along an axis where the point lies within the rectangle; right() and bottom() are the
    // last pixels inside.
    const qint64 dx = p.x() < r.left() ? r.left() - p.x() : (p.x() > r.right() ? p.x() - r.right() : 0);
    const qint64 dy = p.y() < r.top() ? r.top() - p.y() : (p.y() > r.bottom() ? p.y() - r.bottom() : 0);
    return dx * dx + dy * dy;
}

} // namespace

std::optional<FramePlacement> FramePlacement::Load()
{
    RegKey key;
    if (!key.Open(sectionPath()))
        return std::nullopt;
    const int top = asInt(key.GetDWORD(QStringLiteral("Top"), 0));
    const int bottom = asInt(key.GetDWORD(QStringLiteral("Bottom"), 0));
    // Missing values read as 0, so a section without Top and Bottom counts as nothing saved.
    if (top == bottom)
        return std::nullopt;
    FramePlacement p;
    p.show = asInt(key.GetDWORD(QStringLiteral("Show"), 0));
    const int left = asInt(key.GetDWORD(QStringLiteral("Left"), 0));
    const int right = asInt(key.GetDWORD(QStringLiteral("Right"), 0));
    // QRect's corner form is inclusive: Left 100 and Right 900 make a width of 800.
    p.rect = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    // A right at or before the left, or a bottom at or before the top, is rejected.
    if (!p.rect.isValid())
        return std::nullopt;
    return p;
}

void FramePlacement::Store() const
{
    RegKey key;
    if (!key.Create(sectionPath()))
        return;
    key.SetDWORD(QStringLiteral("Show"), quint32(show));
    // Right and bottom lie just outside the rectangle, as window rectangles are counted.
    key.SetDWORD(QStringLiteral("Left"), quint32(rect.left()));
    key.SetDWORD(QStringLiteral("Top"), quint32(rect.top()));
    key.SetDWORD(QStringLiteral("Right"), quint32(rect.left() + rect.width()));
    key.SetDWORD(QStringLiteral("Bottom"), quint32(rect.top() + rect.height()));
}

FramePlacement FramePlacement::Of(const QWidget *window)
{
    FramePlacement p;
    const Qt::WindowStates s = window->windowState();
    // Minimized wins over maximized; full screen is stored as 0.
    p.show = (s & Qt::WindowMinimized) ? 1 : (s & Qt::WindowMaximized) ? 2 : 0;
    const bool normal = !(s & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    // In any other state the rectangle is the one the window returns to.
    p.rect = normal ? window->geometry() : window->normalGeometry();
    // Falls back to the current geometry when no valid normal rectangle is known.
    if (!p.rect.isValid())
        p.rect = window->geometry();
    return p;
}

QRect PlaceOnScreen(const QRect &saved, const QList<QRect> &workAreas)
{
    if (workAreas.isEmpty() || !saved.isValid())
        return saved;
    // The nearest monitor: the one the rectangle overlaps most, else the one nearest its centre.
    QRect nearest;
    qint64 bestOverlap = 0;
    for (const QRect &w : workAreas) {
        const QRect i = w.intersected(saved);
        const qint64 overlap = i.isEmpty() ? 0 : qint64(i.width()) * i.height();
        // Only a strictly larger overlap replaces the best, so the first of equal work areas wins.
        if (overlap > bestOverlap) {
            bestOverlap = overlap;
            nearest = w;
        }
    }
    // Any overlap with a work area keeps the saved rectangle unchanged.
    if (bestOverlap > 0)
        return saved;
    qint64 bestDistance = -1;
    for (const QRect &w : workAreas) {
        const qint64 d = distanceSquared(w, saved.center());
        // Distance is from the rectangle's centre; ties go to the first work area.
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            nearest = w;
        }
    }
    QSize size = saved.size();
    // E.g. a 2000-wide rectangle on a 1920-wide work area becomes 1900 wide.
    if (size.width() > nearest.width())
        size.setWidth(nearest.width() - 20);
    if (size.height() > nearest.height())
        size.setHeight(nearest.height() - 20);
    QRect placed(QPoint(0, 0), size);
    placed.moveCenter(nearest.center());
    return placed;
}

std::optional<QByteArray> LoadBarState()
{
    RegKey key;
    if (!key.Open(QString::fromLatin1(kAppKeyPath) + QStringLiteral("\\Control Bars")))
        return std::nullopt;
    // Whatever QueryBinary returns is passed on, including its own empty result.
    return key.QueryBinary(QStringLiteral("State"));
}

void StoreBarState(const QByteArray &state)
{
    RegKey key;
    // When the key cannot be created, nothing is stored and nothing is reported.
    if (key.Create(QString::fromLatin1(kAppKeyPath) + QStringLiteral("\\Control Bars")))
        key.SetBinary(QStringLiteral("State"), state);
}

QList<QRect> ScreenWorkAreas()
{
    QList<QRect> areas;
    // One entry per screen, in QGuiApplication::screens() order; availableGeometry leaves out what
    // the desktop reserves, such as task bars.
    for (const QScreen *s : QGuiApplication::screens())
        areas.append(s->availableGeometry());
    return areas;
}

} // namespace korv
