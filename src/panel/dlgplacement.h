#pragma once
// The stored placement of a panel dialog: length, flags, show command, two points and the normal
// rectangle, little-endian; only the rectangle's size is used, the position follows the panel.
#include "settings/frameopts.h"

#include <QByteArray>
#include <QRect>
#include <QtEndian>

#include <optional>

namespace korv {

inline constexpr int kPlacementRectOffset = 28;

inline std::optional<QSize> storedSize(const QByteArray &placement)
{
    if (placement.size() != FrameOpts::kPlacementSize)
        return std::nullopt;
    const char *p = placement.constData() + kPlacementRectOffset;
    const qint32 left = qFromLittleEndian<qint32>(p);
    const qint32 top = qFromLittleEndian<qint32>(p + 4);
    const qint32 right = qFromLittleEndian<qint32>(p + 8);
    const qint32 bottom = qFromLittleEndian<qint32>(p + 12);
    if (right - left < 100 || bottom - top < 100 || right - left > 10000 || bottom - top > 10000)
        return std::nullopt;
    return QSize(right - left, bottom - top);
}

inline QByteArray placementOf(const QRect &rect)
{
    QByteArray b(FrameOpts::kPlacementSize, '\0');
    char *p = b.data();
    qToLittleEndian<quint32>(FrameOpts::kPlacementSize, p);
    qToLittleEndian<quint32>(1, p + 8); // shown normally
    qToLittleEndian<qint32>(rect.left(), p + kPlacementRectOffset);
    qToLittleEndian<qint32>(rect.top(), p + kPlacementRectOffset + 4);
    qToLittleEndian<qint32>(rect.left() + rect.width(), p + kPlacementRectOffset + 8);
    qToLittleEndian<qint32>(rect.top() + rect.height(), p + kPlacementRectOffset + 12);
    return b;
}

} // namespace korv
