#pragma once

#include <QByteArray>
#include <QtEndian>

namespace korv {

// The folder settings a view is created with, in the stored value's layout (FS1/FS2): the view
// mode and the folder flags, 4 bytes each, little-endian. Only a value of exactly 8 bytes is read;
// anything else gives the defaults (details, auto-arrange).
struct FolderSettings
{
    static constexpr qint32 kDefaultViewMode = 4;
    static constexpr quint32 kAutoArrange = 0x1;
    static constexpr quint32 kSingleSelection = 0x40;

    qint32 viewMode = kDefaultViewMode;
    quint32 flags = kAutoArrange;

    static FolderSettings fromStored(const QByteArray &value)
    {
        FolderSettings s;
        if (value.size() != 8)
            return s;
        s.viewMode = qFromLittleEndian<qint32>(value.constData());
        s.flags = qFromLittleEndian<quint32>(value.constData() + 4);
        return s;
    }
    QByteArray toStored() const
    {
        QByteArray out(8, '\0');
        qToLittleEndian(viewMode, out.data());
        qToLittleEndian(flags, out.data() + 4);
        return out;
    }
};

} // namespace korv
