#include "mainframe/appicon.h"

#include <QPainter>
#include <QPixmap>

namespace korv {

QIcon AppIcon()
{
    static const QIcon icon = [] {
        QIcon i;
        for (int size : {16, 22, 24, 32, 48, 64}) {
            QPixmap pm(size, size);
            pm.fill(Qt::transparent);
            QPainter p(&pm);
            p.setRenderHint(QPainter::Antialiasing);
            const qreal m = size / 16.0;
            p.setPen(QPen(QColor(0x1f, 0x3a, 0x5f), m));
            p.setBrush(QColor(0x2e, 0x6d, 0xb4));
            p.drawRoundedRect(QRectF(0.5 * m, 1.5 * m, 15 * m, 13 * m), 1.5 * m, 1.5 * m);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xf4, 0xf7, 0xfb));
            p.drawRect(QRectF(2 * m, 4 * m, 5.5 * m, 9 * m));
            p.setBrush(QColor(0xff, 0xd3, 0x6e));
            p.drawRect(QRectF(8.5 * m, 4 * m, 5.5 * m, 9 * m));
            i.addPixmap(pm);
        }
        return i;
    }();
    return icon;
}

} // namespace korv
