#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace korv {

// One clickable part of the path in a panel title: its pixel extent in the text pane (before the
// left offset is applied), the folder it stands for (a native path, empty for the ellipsis) and
// the label drawn.
struct TitleSegment
{
    int left = 0;
    int right = 0;
    QByteArray folder;
    QString label;
};

// What the title pane shows: segments (when the path is cut into them) or a fitted text.
struct TitleLayout
{
    QList<TitleSegment> segments;
    // Width of the path hidden behind the ellipsis.
    int leftOffset = 0;
    // The text shown: the labels joined and the marker, or the fitted display text.
    QString text;
    QString marker;

    // The segment with a folder under x (pane coordinates), or -1.
    int HitTest(int x) const;
};

// Text width in pixels, as the title's font measures it (a fixed measurer in tests).
using TextWidth = std::function<int(const QString &)>;

// The ellipsis that stands for the hidden start of a path.
inline constexpr char16_t kTitleEllipsis[] = u".../";

// Shortens `text` to `width` by dropping characters at its start, so the end (the folder's own
// name) stays; a cut start is marked "...".
QString FitTextLeft(const QString &text, int width, const TextWidth &measure);

// Lays out the title of a folder: with `segmentsOn` and a path, the path cut into segments from
// the root to the folder, the marker after them, and an ellipsis segment in front when it is too
// wide; otherwise the display text (with "/" and the marker when there is one) fitted to the pane.
// `paneWidth` is the width of the text pane.
TitleLayout LayoutTitle(const QByteArray &nativePath, const QString &displayText, const QString &marker,
                        bool segmentsOn, int paneWidth, const TextWidth &measure);

} // namespace korv
