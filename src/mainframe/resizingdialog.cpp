/*
 * Keeps a dialog's normal rectangle in FrameOpts as a little-endian record of eleven 32-bit
 * fields, stored when the dialog closes and applied the first time it shows. showEvent sets
 * m_placed before restoring, so later shows keep the size the user has; done stores only once the
 * dialog was placed, so a dialog closed without ever showing writes nothing.
 */
#include "mainframe/resizingdialog.h"

#include "mainframe/placement.h"
#include "settings/frameopts.h"

#include <QDataStream>
#include <QIODevice>
#include <QShowEvent>

namespace korv {

namespace {
constexpr qint32 kShowNormal = 1;
}

CResizingDialog::CResizingDialog(FrameOpts &frame, int placementValue, QWidget *parent)
    : QDialog(parent)
    , m_frame(frame)
    , m_value(placementValue)
{
    setSizeGripEnabled(true);
}

QByteArray CResizingDialog::EncodePlacement(const QRect &normal)
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << qint32(FrameOpts::kPlacementSize) << qint32(0) << kShowNormal;
    out << qint32(-1) << qint32(-1) << qint32(-1) << qint32(-1);
    // Right and bottom are written one past the edge, because QRect::right() is the last pixel
    // inside; a 400-wide rect at x 100 stores 100 and 500, and decoding subtracts the 1 again.
    out << qint32(normal.left()) << qint32(normal.top()) << qint32(normal.right() + 1)
        << qint32(normal.bottom() + 1);
    return data;
}

QRect CResizingDialog::DecodePlacement(const QByteArray &data)
{
    if (data.size() != FrameOpts::kPlacementSize)
        return {};
    QDataStream in(data);
    in.setByteOrder(QDataStream::LittleEndian);
    qint32 v[11];
    for (qint32 &x : v)
        in >> x;
    // Fields 7 to 10 are the normal rectangle, after length, flags, show command and the four
    // minimized and maximized fields.
    const QRect r(QPoint(v[7], v[8]), QPoint(v[9] - 1, v[10] - 1));
    return r.isValid() ? r : QRect();
}

void CResizingDialog::showEvent(QShowEvent *event)
{
    if (!m_placed) {
        m_placed = true;
        restorePlacement();
    }
    QDialog::showEvent(event);
}

void CResizingDialog::done(int result)
{
    if (m_placed)
        storePlacement();
    QDialog::done(result);
}

void CResizingDialog::restorePlacement()
{
    const QRect saved = DecodePlacement(m_frame.Bin(m_value));
    // Never smaller than the layout needs: a placement saved by an older layout must not cut
    // controls off.
    const QSize minimum = minimumSizeHint();
    QRect rect = saved.isValid() ? saved : QRect(geometry().topLeft(), sizeHint());
    rect.setSize(rect.size().expandedTo(minimum));
    if (m_centreOver) {
        const QRect over(m_centreOver->mapToGlobal(QPoint(0, 0)), m_centreOver->size());
        rect.moveCenter(over.center());
    } else if (saved.isValid()) {
        rect = PlaceOnScreen(rect, ScreenWorkAreas());
    } else {
        resize(rect.size());
        return;
    }
    resize(rect.size());
    move(rect.topLeft());
}

void CResizingDialog::storePlacement()
{
    m_frame.SetBin(m_value, EncodePlacement(QRect(pos(), size())));
}

} // namespace korv
