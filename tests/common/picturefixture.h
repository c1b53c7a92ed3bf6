#pragma once

// Pictures made on the spot for the picture tests: JPEGs with an orientation tag, and the
// quadrant pattern that tells every turn and mirror apart.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QtEndian>

namespace korv::testpic {

inline const QColor kQuadrant[4] = {Qt::red, Qt::green, Qt::blue, Qt::yellow}; // TL, TR, BL, BR

// Four solid quadrants, large enough that JPEG keeps each colour clean at its centre.
inline QImage quadrants(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.fillRect(0, 0, w / 2, h / 2, kQuadrant[0]);
    p.fillRect(w / 2, 0, w - w / 2, h / 2, kQuadrant[1]);
    p.fillRect(0, h / 2, w / 2, h - h / 2, kQuadrant[2]);
    p.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, kQuadrant[3]);
    return img;
}

// Which quadrant colour is at the centre of each quadrant of `img`: an index 0-3 per quadrant
// (TL, TR, BL, BR), -1 where none is close.
inline QList<int> quadrantsOf(const QImage &img)
{
    QList<int> out;
    const int w = img.width();
    const int h = img.height();
    const QPoint centres[4] = {{w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}};
    for (const QPoint &c : centres) {
        const QColor got = img.pixelColor(c);
        int found = -1;
        for (int i = 0; i < 4; ++i) {
            const QColor &want = kQuadrant[i];
            if (qAbs(got.red() - want.red()) < 40 && qAbs(got.green() - want.green()) < 40
                && qAbs(got.blue() - want.blue()) < 40)
                found = i;
        }
        out.append(found);
    }
    return out;
}

inline QByteArray encode(const QImage &img, const char *format, int quality = 90)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.write(img);
    return data;
}

// An Exif segment holding only the orientation tag, put right after SOI.
inline QByteArray withOrientation(const QByteArray &jpeg, int tag)
{
    QByteArray tiff("II*\0\x08\0\0\0", 8);
    auto le16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char *>(&v), 2); };
    auto le32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char *>(&v), 4); };
    tiff += le16(1);                                   // one entry
    tiff += le16(0x0112) + le16(3) + le32(1);          // Orientation, SHORT, count 1
    tiff += le16(quint16(tag)) + le16(0);              // value, padding
    tiff += le32(0);                                   // no next IFD
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1", 2);
    const quint16 length = qToBigEndian<quint16>(quint16(body.size() + 2));
    segment += QByteArray(reinterpret_cast<const char *>(&length), 2) + body;
    return jpeg.left(2) + segment + jpeg.mid(2);
}

inline QByteArray jpegWithOrientation(const QImage &img, int tag, int quality = 90)
{
    const QByteArray plain = encode(img, "jpeg", quality);
    return tag > 0 ? withOrientation(plain, tag) : plain;
}

} // namespace korv::testpic
