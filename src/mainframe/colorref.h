#pragma once

#include <QColor>

namespace korv {

// Stored colours keep the Windows layout 0x00BBGGRR; this value means "the palette's own colour".
inline constexpr quint32 kSystemColorRef = 0x0FFFFFFFu;

inline QColor FromColorRef(quint32 c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

inline quint32 ToColorRef(const QColor &c)
{
    return quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
}

} // namespace korv
