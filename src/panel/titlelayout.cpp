#include "panel/titlelayout.h"

#include "companion/visiblename.h"

#include <QFile>

namespace korv {

int TitleLayout::HitTest(int x) const
{
    const int at = x + leftOffset;
    for (int i = 0; i < segments.size(); ++i) {
        const TitleSegment &s = segments.at(i);
        if (!s.folder.isEmpty() && at >= s.left && at < s.right)
            return i;
    }
    return -1;
}

QString FitTextLeft(const QString &text, int width, const TextWidth &measure)
{
    if (measure(text) <= width)
        return text;
    const QString dots = QStringLiteral("...");
    // Never split a surrogate pair: a half character would be drawn as a box.
    for (qsizetype cut = 1; cut < text.size(); ++cut) {
        if (text.at(cut).isLowSurrogate())
            continue;
        const QString candidate = dots + text.mid(cut);
        if (measure(candidate) <= width)
            return candidate;
    }
    return dots;
}

TitleLayout LayoutTitle(const QByteArray &nativePath, const QString &displayText, const QString &marker,
                        bool segmentsOn, int paneWidth, const TextWidth &measure)
{
    TitleLayout layout;
    layout.marker = marker;
    const int available = paneWidth > 2 ? paneWidth - 2 : paneWidth;
    const QString tail = marker.isEmpty() ? QString() : marker;

    if (!segmentsOn || nativePath.isEmpty() || !nativePath.startsWith('/')) {
        const QString text = marker.isEmpty() ? displayText : displayText + u'/' + marker;
        layout.text = FitTextLeft(text, qMax(0, available), measure);
        return layout;
    }

    // Root to leaf; each folder keeps its own bytes, so a name that is not UTF-8 still leads
    // to exactly that folder when clicked.
    const QList<QByteArray> parts = nativePath.split('/');
    QByteArray prefix = "/";
    layout.segments.append({0, 0, prefix, QStringLiteral("/")});
    for (const QByteArray &part : parts) {
        if (part.isEmpty())
            continue;
        if (!prefix.endsWith('/'))
            prefix += '/';
        prefix += part;
        layout.segments.append({0, 0, prefix, VisibleName(QFile::decodeName(part)) + u'/'});
    }
    // The leaf has no separator after it unless the marker follows.
    if (layout.segments.size() > 1 && marker.isEmpty())
        layout.segments.last().label.chop(1);

    int x = 0;
    for (TitleSegment &s : layout.segments) {
        s.left = x;
        x += measure(s.label);
        s.right = x;
    }
    const int markerWidth = tail.isEmpty() ? 0 : measure(tail);
    if (x + markerWidth > available && layout.segments.size() > 1) {
        const QString ellipsis = QString::fromUtf16(kTitleEllipsis);
        const int ellipsisWidth = measure(ellipsis);
        int offset = 0;
        // Keep at least the folder itself, however narrow the pane.
        while (layout.segments.size() > 1
               && ellipsisWidth + (x - offset) + markerWidth > available) {
            offset = layout.segments.front().right;
            layout.segments.removeFirst();
        }
        offset -= ellipsisWidth;
        layout.segments.prepend({offset, offset + ellipsisWidth, QByteArray(), ellipsis});
        layout.leftOffset = offset;
    }
    for (const TitleSegment &s : layout.segments)
        layout.text += s.label;
    layout.text += tail;
    return layout;
}

} // namespace korv
