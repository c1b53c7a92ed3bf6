/*
 * A scrolling plain-text editor widget that keeps its text in m_buf and draws it through
 * QTextLayout objects, each built for one piece of at most kChunk characters of a line and cached
 * by that piece's start offset. Caret, anchor and selection are offsets into the whole text, while
 * the view is addressed by Row values (line, chunk, wrapped row), with m_top as the first row
 * shown. Every change to the text goes through edit(), SetText(), Undo() or Redo(). Each of them
 * drops the layouts, syncs the scroll bar, repaints and emits textChanged and caretMoved. Keys,
 * input methods, the mouse and the context menu all end in moveCaret, edit or the clipboard
 * methods.
 */
#include "quickedit/qeditbox.h"

#include "companion/strings.h"
#include "quickedit/strids.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextLayout>

namespace korv {

namespace {

// Lines longer than this are laid out a piece at a time, so a line of many megabytes costs no more
// to show than a screenful of short ones; pieces wrap at their own end.
constexpr qsizetype kChunk = 4096;
// Pixel inset of the text from the viewport's left and top. posInRow subtracts it and caretX and
// paintEvent add it, so clicks, caret and drawing agree.
constexpr int kMargin = 2;

// Letters, digits and underscore make up words for Ctrl+arrows, Ctrl+Backspace/Delete and
// double-click; every other character separates them.
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

} // namespace

CQEditBox::CQEditBox(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::StyledPanel);
    // No horizontal bar, because layoutOf wraps every row to the viewport width.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always shown, so the viewport width does not change as the text grows or shrinks; a width
    // change would make layoutOf drop every cached layout.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    // Safe to claim because paintEvent fills the whole viewport with the Base colour before
    // drawing.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
}

CQEditBox::~CQEditBox()
{
    // The cache owns its layouts as raw pointers, so they are deleted here.
    dropLayouts();
}

// ---- Text and selection ----

void CQEditBox::SetText(QString text)
{
    // New text starts with the caret at offset 0 and the view at the top. It counts as unmodified,
    // and the layouts of the old text are discarded.
    m_buf.SetText(std::move(text));
    m_anchor = m_caret = 0;
    m_goalX = -1;
    m_top = {};
    dropLayouts();
    syncScrollBar();
    viewport()->update();
    SetModified(false);
    Q_EMIT textChanged();
    Q_EMIT caretMoved();
}

void CQEditBox::SetModified(bool modified)
{
    // Emits only on a real change, so listeners see each flip once.
    if (m_modified == modified)
        return;
    m_modified = modified;
    Q_EMIT modificationChanged(modified);
}

// Both ends are clamped to [0, size]: with 10 characters, SetSelection(-3, 15) selects 0..10.
// Clearing m_goalX makes the next Up/Down measure from the new caret.
void CQEditBox::SetSelection(qsizetype anchor, qsizetype caret)
{
    const qsizetype n = m_buf.Size();
    m_anchor = qBound<qsizetype>(0, anchor, n);
    m_caret = qBound<qsizetype>(0, caret, n);
    m_goalX = -1;
    restartBlink();
    viewport()->update();
    Q_EMIT caretMoved();
}

void CQEditBox::SelectAll()
{
    SetSelection(0, m_buf.Size());
    EnsureCaretVisible();
}

// Shared path for every edit made through the widget. The caret lands after the inserted text, so
// replacing 3 characters at 5 with "ab" puts it at 7. Replace gets the inverse of typing as its
// last argument. The layouts are dropped because they are keyed by offsets that have now shifted.
void CQEditBox::edit(qsizetype pos, qsizetype length, QStringView with, bool typing)
{
    m_buf.Replace(pos, length, with, !typing);
    m_anchor = m_caret = pos + with.size();
    m_goalX = -1;
    dropLayouts();
    syncScrollBar();
    SetModified(true);
    restartBlink();
    EnsureCaretVisible();
    viewport()->update();
    Q_EMIT textChanged();
    Q_EMIT caretMoved();
}

void CQEditBox::ReplaceSelection(QStringView text)
{
    const qsizetype start = SelectionStart();
    // Always passes typing as false, even for an empty selection.
    edit(start, SelectionEnd() - start, text, false);
}

void CQEditBox::Undo()
{
    qsizetype start = 0, end = 0;
    // m_buf reports the affected range, and it becomes the selection with the caret at its end.
    // Nothing changes when there is nothing to undo.
    if (!m_buf.Undo(&start, &end))
        return;
    dropLayouts();
    syncScrollBar();
    m_anchor = start;
    m_caret = end;
    SetModified(true);
    EnsureCaretVisible();
    viewport()->update();
    Q_EMIT textChanged();
    Q_EMIT caretMoved();
}

void CQEditBox::Redo()
{
    qsizetype start = 0, end = 0;
    if (!m_buf.Redo(&start, &end))
        return;
    dropLayouts();
    syncScrollBar();
    // Unlike Undo, Redo leaves no selection: only the caret, at the range's end.
    m_anchor = m_caret = end;
    SetModified(true);
    EnsureCaretVisible();
    viewport()->update();
    Q_EMIT textChanged();
    Q_EMIT caretMoved();
}

void CQEditBox::Copy() const
{
    // Without a selection the clipboard is left as it was.
    if (HasSelection())
        QGuiApplication::clipboard()->setText(m_buf.Text().mid(SelectionStart(), SelectionEnd() - SelectionStart()));
}

void CQEditBox::Cut()
{
    if (!HasSelection())
        return;
    Copy();
    deleteSelection();
}

bool CQEditBox::CanPaste() const
{
    // mimeData() can be null, so it is checked before hasText. This drives the context menu's
    // Paste entry.
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}

void CQEditBox::Paste()
{
    QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty())
        return;
    // Pasted lines take the text's own line end, as typed ones do.
    if (m_lineEnd != QLatin1String("\n") || text.contains(u'\r')) {
        QString fixed;
        fixed.reserve(text.size());
        // Every "\r\n", lone '\r' and lone '\n' becomes m_lineEnd. With "\r\n", "a\nb\r\nc"
        // becomes "a\r\nb\r\nc".
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c == u'\r' || c == u'\n') {
                // Skipping the '\n' of a "\r\n" pair makes it one break and not two.
                if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                    ++i;
                fixed += m_lineEnd;
            } else {
                fixed += c;
            }
        }
        text = fixed;
    }
    ReplaceSelection(text);
}

void CQEditBox::deleteSelection()
{
    if (HasSelection())
        ReplaceSelection(QStringView());
}

// ---- Layout ----

void CQEditBox::dropLayouts() const
{
    // const so that layoutOf, which is const, can refresh the cache.
    qDeleteAll(m_layouts);
    m_layouts.clear();
}

qsizetype CQEditBox::chunkCount(qsizetype line) const
{
    const qsizetype len = m_buf.LineEnd(line) - m_buf.LineStart(line);
    // Ceiling of the length over kChunk, and at least 1, so an empty line still has one chunk. A
    // 10000-character line gives 3 chunks: 0-4095, 4096-8191 and 8192-9999.
    return qMax<qsizetype>(1, (len + kChunk - 1) / kChunk);
}

qsizetype CQEditBox::chunkStart(qsizetype line, qsizetype chunk) const
{
    return m_buf.LineStart(line) + chunk * kChunk;
}

qsizetype CQEditBox::chunkEnd(qsizetype line, qsizetype chunk) const
{
    // The last chunk is cut at the line's end: for the 10000-character line, chunk 2 ends at its
    // start plus 1808.
    return qMin(m_buf.LineEnd(line), chunkStart(line, chunk) + kChunk);
}

int CQEditBox::rowHeight() const
{
    // At least 1, so visibleRows never divides by zero.
    return qMax(1, fontMetrics().lineSpacing());
}

int CQEditBox::visibleRows() const
{
    // Whole rows that fit below the top margin, at least 1. A height of 402 with a spacing of 20
    // gives 20.
    return qMax(1, (viewport()->height() - kMargin) / rowHeight());
}

QTextLayout *CQEditBox::layoutOf(qsizetype line, qsizetype chunk) const
{
    // Wrap width, at least 20 pixels, even for a tiny viewport.
    const int width = qMax(20, viewport()->width() - 2 * kMargin);
    // Cached layouts are keyed by absolute offsets, so they are stale after any buffer revision or
    // width change. The 2000-entry cap also bounds memory when scrolling through a long text.
    if (m_layoutRevision != m_buf.Revision() || m_layoutWidth != width || m_layouts.size() > 2000) {
        dropLayouts();
        m_layoutRevision = m_buf.Revision();
        m_layoutWidth = width;
    }
    const qsizetype start = chunkStart(line, chunk);
    if (QTextLayout *cached = m_layouts.value(start))
        return cached;
    const qsizetype end = chunkEnd(line, chunk);
    auto *layout = new QTextLayout(m_buf.Text().mid(start, end - start), font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // A tab stop every 8 space widths of the current font.
    option.setTabStopDistance(8 * fontMetrics().horizontalAdvance(QLatin1Char(' ')));
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    const int h = rowHeight();
    layout->beginLayout();
    // Every row of every layout gets the same height, rowHeight, starting at local y 0. Row
    // arithmetic elsewhere relies on this, and paintEvent adds the real offset when drawing.
    for (int row = 0;; ++row) {
        QTextLine l = layout->createLine();
        if (!l.isValid())
            break;
        l.setLineWidth(width);
        l.setPosition(QPointF(0, row * h));
    }
    layout->endLayout();
    m_layouts.insert(start, layout);
    return layout;
}

int CQEditBox::rowCount(qsizetype line, qsizetype chunk) const
{
    // An empty chunk still takes one row on screen.
    return qMax(1, layoutOf(line, chunk)->lineCount());
}

CQEditBox::Row CQEditBox::rowOf(qsizetype pos) const
{
    Row r;
    r.line = m_buf.LineOf(pos);
    const qsizetype inLine = pos - m_buf.LineStart(r.line);
    // The clamp keeps an offset at the very end of a line in its last chunk. With 4096 characters,
    // offset 4096 gives 1, which is clamped to chunk 0.
    r.chunk = qMin(inLine / kChunk, chunkCount(r.line) - 1);
    QTextLayout *layout = layoutOf(r.line, r.chunk);
    const QTextLine l = layout->lineForTextPosition(int(pos - chunkStart(r.line, r.chunk)));
    // When the layout finds no line for the position, the chunk's last row is used.
    r.row = l.isValid() ? l.lineNumber() : qMax(0, layout->lineCount() - 1);
    return r;
}

// Steps to the next wrapped row, then the next chunk, then the next line. It returns false,
// leaving r as it was, at the document's last row.
bool CQEditBox::nextRow(Row &r) const
{
    if (r.row + 1 < rowCount(r.line, r.chunk)) {
        ++r.row;
        return true;
    }
    if (r.chunk + 1 < chunkCount(r.line)) {
        ++r.chunk;
        r.row = 0;
        return true;
    }
    if (r.line + 1 < m_buf.LineCount()) {
        r = {r.line + 1, 0, 0};
        return true;
    }
    return false;
}

// Going back into a previous chunk or line lands on that piece's last row.
bool CQEditBox::prevRow(Row &r) const
{
    if (r.row > 0) {
        --r.row;
        return true;
    }
    if (r.chunk > 0) {
        --r.chunk;
    } else if (r.line > 0) {
        --r.line;
        r.chunk = chunkCount(r.line) - 1;
    } else {
        return false;
    }
    r.row = rowCount(r.line, r.chunk) - 1;
    return true;
}

// x is in viewport coordinates. An empty layout maps every x to the chunk's start.
qsizetype CQEditBox::posInRow(const Row &r, qreal x) const
{
    QTextLayout *layout = layoutOf(r.line, r.chunk);
    const qsizetype base = chunkStart(r.line, r.chunk);
    if (layout->lineCount() == 0)
        return base;
    const QTextLine l = layout->lineAt(qMin(r.row, layout->lineCount() - 1));
    qsizetype pos = base + l.xToCursor(x - kMargin);
    // A wrapped row ends before its last character's successor, which starts the next row.
    const qsizetype rowEnd = base + l.textStart() + l.textLength();
    // The guard on textStart keeps a row that holds nothing from stepping back into the row before
    // it. The last row of a chunk is not adjusted.
    if (pos == rowEnd && r.row + 1 < layout->lineCount() && pos > base + l.textStart())
        pos = prevPos(pos);
    return pos;
}

// Walks down from m_top one row per rowHeight pixels. With h=20, rows start at y 2, 22 and 42, so
// y=45 hits the third row. A point above the first row maps into m_top, and one below the last row
// maps to the end of the text.
qsizetype CQEditBox::posAt(const QPoint &point) const
{
    Row r = m_top;
    const int h = rowHeight();
    int y = kMargin;
    if (point.y() < y)
        return posInRow(r, point.x());
    while (y + h <= point.y()) {
        Row next = r;
        if (!nextRow(next))
            return m_buf.Size();
        r = next;
        y += h;
    }
    return posInRow(r, point.x());
}

qreal CQEditBox::caretX() const
{
    const Row r = rowOf(m_caret);
    QTextLayout *layout = layoutOf(r.line, r.chunk);
    if (layout->lineCount() == 0)
        return kMargin;
    // Viewport x of the caret inside its wrapped row, margin included.
    return kMargin + layout->lineAt(r.row).cursorToX(int(m_caret - chunkStart(r.line, r.chunk)));
}

// Whether the caret's row is at or below the top row.
bool CQEditBox::caretAfterTop() const
{
    const Row c = rowOf(m_caret);
    if (c.line != m_top.line)
        return c.line > m_top.line;
    if (c.chunk != m_top.chunk)
        return c.chunk > m_top.chunk;
    return c.row >= m_top.row;
}

// Counts rows from m_top down to the caret's row, giving up after visibleRows()+1. It returns an
// empty rect when the caret is above the view or too far below it, so blinking and input-method
// queries skip an off-screen caret.
QRect CQEditBox::caretRect() const
{
    const Row c = rowOf(m_caret);
    Row r = m_top;
    int rows = 0;
    const int limit = visibleRows() + 1;
    while (!(r == c) && rows <= limit) {
        if (!nextRow(r))
            break;
        ++rows;
    }
    if (!(r == c) || !caretAfterTop())
        return {};
    return QRect(int(caretX()), kMargin + rows * rowHeight(), 1, rowHeight());
}

void CQEditBox::EnsureCaretVisible()
{
    const Row c = rowOf(m_caret);
    // A caret above the view puts its own row at the top.
    if (!caretAfterTop()) {
        m_top = c;
    } else {
        Row r = m_top;
        int rows = 0;
        const int limit = visibleRows();
        while (!(r == c) && rows < limit && nextRow(r))
            ++rows;
        if (!(r == c)) {
            // Below the view: the caret's row becomes the last one shown.
            m_top = c;
            // Walks back limit-1 rows from the caret's row. With 20 visible rows, the caret ends
            // on the 20th row shown, or nearer the top when the text starts sooner.
            for (int i = 1; i < limit && prevRow(m_top); ++i) {
            }
        }
    }
    syncScrollBar();
    viewport()->update();
}

// Moves only the view, never the caret, and stops silently at either end of the document.
void CQEditBox::scrollRows(int rows)
{
    for (; rows > 0 && nextRow(m_top); --rows) {
    }
    for (; rows < 0 && prevRow(m_top); ++rows) {
    }
    syncScrollBar();
    viewport()->update();
}

void CQEditBox::syncScrollBar()
{
    // The flag stops scrollContentsBy from resetting m_top to row 0 of its line while the value is
    // set here.
    m_settingScroll = true;
    QScrollBar *bar = verticalScrollBar();
    // The bar counts logical lines, not wrapped rows. Its range is capped to what an int holds.
    bar->setRange(0, int(qMin<qsizetype>(m_buf.LineCount() - 1, INT_MAX)));
    bar->setPageStep(visibleRows());
    // Keeps m_top inside the text after it shrank, for example after an undo or a delete.
    if (m_top.line >= m_buf.LineCount())
        m_top = {m_buf.LineCount() - 1, 0, 0};
    if (m_top.chunk >= chunkCount(m_top.line))
        m_top = {m_top.line, 0, 0};
    bar->setValue(int(m_top.line));
    m_settingScroll = false;
}

void CQEditBox::scrollContentsBy(int, int)
{
    if (m_settingScroll)
        return;
    // Dragging the bar shows the first row of the chosen line, so a line's later wrapped rows are
    // only reached by keys, the wheel or a drag-select.
    m_top = Row{qBound(qsizetype(0), qsizetype(verticalScrollBar()->value()), m_buf.LineCount() - 1), 0, 0};
    viewport()->update();
}

// ---- Painting ----

void CQEditBox::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    const QPalette pal = palette();
    p.fillRect(viewport()->rect(), pal.color(QPalette::Base));
    p.setPen(pal.color(QPalette::Text));
    const qsizetype selStart = SelectionStart(), selEnd = SelectionEnd();
    QTextCharFormat selFormat;
    // Shown in the active colours even without the focus, so a found text stays visible while
    // the find dialog has it.
    selFormat.setBackground(pal.color(QPalette::Active, QPalette::Highlight));
    selFormat.setForeground(pal.color(QPalette::Active, QPalette::HighlightedText));

    const int h = rowHeight();
    Row r = m_top;
    // Starting above the margin by m_top.row rows lets a chunk whose first rows are scrolled away
    // draw them above the viewport, where they are clipped.
    int y = kMargin - r.row * h;
    const int bottom = viewport()->height();
    const bool showCaret = hasFocus() && m_caretOn;
    for (;;) {
        QTextLayout *layout = layoutOf(r.line, r.chunk);
        const qsizetype base = chunkStart(r.line, r.chunk);
        const qsizetype end = chunkEnd(r.line, r.chunk);
        QList<QTextLayout::FormatRange> selections;
        // Converts the overlap into chunk-local offsets. For a chunk from 4096 to 8192 and a
        // selection of 4000..5000, that is a=0, b=904.
        if (selStart < selEnd && selStart <= end && selEnd > base) {
            const qsizetype a = qMax(selStart, base) - base;
            const qsizetype b = qMin(selEnd, end) - base;
            if (b > a)
                selections.append({int(a), int(b - a), selFormat});
            // A selected line end shows as a narrow block after the line.
            const bool lastChunk = r.chunk + 1 == chunkCount(r.line);
            // The line-end block appears only on a line's last chunk, only when the selection runs
            // past that chunk's end, and never on the document's last line.
            if (lastChunk && selEnd > end && selStart <= end && r.line + 1 < m_buf.LineCount() && layout->lineCount() > 0) {
                const QTextLine last = layout->lineAt(layout->lineCount() - 1);
                const QRectF box(kMargin + last.naturalTextWidth(), y + last.y(), fontMetrics().averageCharWidth(), h);
                p.fillRect(box, selFormat.background());
            }
        }
        layout->draw(&p, QPointF(kMargin, y), selections);
        if (showCaret && m_caret >= base && m_caret <= end) {
            // The end offset of a chunk that is not the last is also the start of the next chunk,
            // so the caret is drawn there only once, in the next chunk.
            const bool here = m_caret < end || r.chunk + 1 == chunkCount(r.line);
            if (here)
                layout->drawCursor(&p, QPointF(kMargin, y), int(m_caret - base), 1);
        }
        y += rowCount(r.line, r.chunk) * h;
        if (y >= bottom)
            break;
        if (r.chunk + 1 < chunkCount(r.line)) {
            r = {r.line, r.chunk + 1, 0};
        } else if (r.line + 1 < m_buf.LineCount()) {
            r = {r.line + 1, 0, 0};
        } else {
            break;
        }
    }
}

void CQEditBox::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // New width, new wraps: every cached layout is dropped.
    dropLayouts();
    if (m_top.row > 0)
        m_top.row = qMin(m_top.row, rowCount(m_top.line, m_top.chunk) - 1);
    syncScrollBar();
}

void CQEditBox::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    // A new font changes row heights and wraps, so the top row falls back to the first row of its
    // chunk.
    if (event->type() == QEvent::FontChange) {
        dropLayouts();
        m_top.row = 0;
        syncScrollBar();
        viewport()->update();
    }
}

void CQEditBox::restartBlink()
{
    // The caret shows at once after any move or edit. It toggles every half flash period, and a
    // flash time of 0 or missing focus leaves it steady with no timer.
    m_caretOn = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (hasFocus() && flash > 0)
        m_blink.start(flash / 2, this);
    else
        m_blink.stop();
}

void CQEditBox::timerEvent(QTimerEvent *event)
{
    // Other timers go to the base class.
    if (event->timerId() != m_blink.timerId())
        return QAbstractScrollArea::timerEvent(event);
    m_caretOn = !m_caretOn;
    const QRect r = caretRect();
    // Only the caret's strip, 2 pixels wider on each side, is repainted.
    if (r.isValid())
        viewport()->update(r.adjusted(-2, 0, 2, 0));
}

void CQEditBox::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    restartBlink();
    viewport()->update();
}

void CQEditBox::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    m_blink.stop();
    viewport()->update();
}

// ---- Caret movement ----

qsizetype CQEditBox::nextPos(qsizetype pos) const
{
    const QString &t = m_buf.Text();
    if (pos >= t.size())
        return t.size();
    // "\r\n" and surrogate pairs count as one step, so the caret never lands inside them. In
    // "a\r\nb", 1 goes to 3.
    if (t[pos] == u'\r' && pos + 1 < t.size() && t[pos + 1] == u'\n')
        return pos + 2;
    if (t[pos].isHighSurrogate() && pos + 1 < t.size() && t[pos + 1].isLowSurrogate())
        return pos + 2;
    return pos + 1;
}

qsizetype CQEditBox::prevPos(qsizetype pos) const
{
    const QString &t = m_buf.Text();
    if (pos <= 0)
        return 0;
    if (t[pos - 1] == u'\n' && pos >= 2 && t[pos - 2] == u'\r')
        return pos - 2;
    if (t[pos - 1].isLowSurrogate() && pos >= 2 && t[pos - 2].isHighSurrogate())
        return pos - 2;
    return pos - 1;
}

qsizetype CQEditBox::wordRight(qsizetype pos) const
{
    const QString &t = m_buf.Text();
    const qsizetype n = t.size();
    // A line break is a step of its own. Otherwise it skips the rest of a word and then the
    // separators before the next word or line break: in "foo  bar", 0 goes to 5.
    if (pos < n && (t[pos] == u'\r' || t[pos] == u'\n'))
        return nextPos(pos);
    while (pos < n && isWordChar(t[pos]))
        ++pos;
    while (pos < n && !isWordChar(t[pos]) && t[pos] != u'\r' && t[pos] != u'\n')
        ++pos;
    return pos;
}

qsizetype CQEditBox::wordLeft(qsizetype pos) const
{
    const QString &t = m_buf.Text();
    // Mirror of wordRight: in "foo  bar", 8 goes to 5 and 5 goes to 0. Without this check, a line
    // break would be crossed together with the word before it.
    if (pos > 0 && (t[pos - 1] == u'\r' || t[pos - 1] == u'\n'))
        return prevPos(pos);
    while (pos > 0 && !isWordChar(t[pos - 1]) && t[pos - 1] != u'\r' && t[pos - 1] != u'\n')
        --pos;
    while (pos > 0 && isWordChar(t[pos - 1]))
        --pos;
    return pos;
}

qsizetype CQEditBox::verticalMove(int rows) const
{
    Row r = rowOf(m_caret);
    bool moved = false;
    for (; rows > 0 && nextRow(r); --rows)
        moved = true;
    for (; rows < 0 && prevRow(r); ++rows)
        moved = true;
    // When no row move is possible at all, Down goes to the text's end and Up to its start. A
    // partial move, such as Page Down near the bottom, keeps the goal column.
    if (!moved)
        return rows > 0 ? m_buf.Size() : (rows < 0 ? 0 : m_caret);
    return posInRow(r, m_goalX);
}

void CQEditBox::moveCaret(qsizetype pos, bool extend, bool keepGoalX)
{
    // extend keeps the anchor for Shift and drag selections. keepGoalX lets a run of Up/Down
    // presses return to the same x after crossing short lines.
    m_caret = qBound<qsizetype>(0, pos, m_buf.Size());
    if (!extend)
        m_anchor = m_caret;
    if (!keepGoalX)
        m_goalX = -1;
    restartBlink();
    EnsureCaretVisible();
    Q_EMIT caretMoved();
}

// ---- Input ----

bool CQEditBox::focusNextPrevChild(bool)
{
    // With false, Tab does not move the focus and reaches keyPressEvent as a character.
    return false; // Tab is a character here
}

void CQEditBox::insertTyped(const QString &text)
{
    const qsizetype start = SelectionStart();
    // Only plain typing with no selection passes typing as true.
    const bool typing = !HasSelection();
    edit(start, SelectionEnd() - start, text, typing);
}

void CQEditBox::keyPressEvent(QKeyEvent *event)
{
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // Standard key sequences are checked before the switch, so the platform's bindings for these
    // commands win.
    if (event == QKeySequence::SelectAll) {
        SelectAll();
    } else if (event == QKeySequence::Copy) {
        Copy();
    } else if (event == QKeySequence::Cut) {
        Cut();
    } else if (event == QKeySequence::Paste) {
        Paste();
    } else if (event == QKeySequence::Undo) {
        Undo();
    } else if (event == QKeySequence::Redo) {
        Redo();
    } else {
        const int key = event->key();
        // Records the caret's x only at the first vertical move of a run; any other caret move
        // resets m_goalX to -1.
        const auto goal = [&] {
            if (m_goalX < 0)
                m_goalX = caretX();
        };
        switch (key) {
        case Qt::Key_Left:
            // Without Shift, an arrow collapses a selection to its near edge.
            if (HasSelection() && !shift)
                moveCaret(SelectionStart(), false);
            else
                moveCaret(ctrl ? wordLeft(m_caret) : prevPos(m_caret), shift);
            return;
        case Qt::Key_Right:
            if (HasSelection() && !shift)
                moveCaret(SelectionEnd(), false);
            else
                moveCaret(ctrl ? wordRight(m_caret) : nextPos(m_caret), shift);
            return;
        case Qt::Key_Up:
            // Ctrl+Up/Down scrolls the view by one row and leaves the caret where it is.
            if (ctrl)
                return scrollRows(-1);
            goal();
            moveCaret(verticalMove(-1), shift, true);
            return;
        case Qt::Key_Down:
            if (ctrl)
                return scrollRows(1);
            goal();
            moveCaret(verticalMove(1), shift, true);
            return;
        case Qt::Key_PageUp:
            goal();
            moveCaret(verticalMove(-visibleRows()), shift, true);
            return;
        case Qt::Key_PageDown:
            goal();
            moveCaret(verticalMove(visibleRows()), shift, true);
            return;
        case Qt::Key_Home:
            if (ctrl)
                return moveCaret(0, shift);
            // Home and End act on the caret's wrapped row, not on its logical line. For End, the x
            // of 1e9 makes xToCursor return the row's end, which posInRow pulls back on a wrapped
            // row.
            return moveCaret(posInRow(rowOf(m_caret), 0), shift);
        case Qt::Key_End: {
            if (ctrl)
                return moveCaret(m_buf.Size(), shift);
            const Row r = rowOf(m_caret);
            return moveCaret(posInRow(r, 1e9), shift);
        }
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Inserts the document's own line end, so new lines match the existing ones.
            return insertTyped(m_lineEnd);
        case Qt::Key_Tab:
            return insertTyped(QStringLiteral("\t"));
        case Qt::Key_Backspace:
            if (HasSelection())
                return deleteSelection();
            if (m_caret > 0) {
                // Ctrl+Backspace deletes back to the start of the word, and a "\r\n" goes in one
                // step.
                const qsizetype from = ctrl ? wordLeft(m_caret) : prevPos(m_caret);
                edit(from, m_caret - from, QStringView(), false);
            }
            return;
        case Qt::Key_Delete:
            // Shift+Delete means Cut, and it does nothing without a selection.
            if (shift && !HasSelection())
                return;
            if (shift)
                return Cut();
            if (HasSelection())
                return deleteSelection();
            if (m_caret < m_buf.Size()) {
                const qsizetype to = ctrl ? wordRight(m_caret) : nextPos(m_caret);
                edit(m_caret, to - m_caret, QStringView(), false);
            }
            return;
        case Qt::Key_Insert:
            if (ctrl)
                return Copy();
            if (shift)
                return Paste();
            // Plain Insert falls through to the printable-text check below.
            break;
        default:
            break;
        }
        const QString text = event->text();
        // Ctrl and Meta chords and control characters are refused. Surrogates are allowed so
        // characters outside the BMP can be typed.
        const bool printable = !text.isEmpty() && !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
            && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint() || c.isSurrogate(); });
        if (printable)
            return insertTyped(text);
        // Unhandled keys are ignored so they travel on to the parent window.
        event->ignore();
        return;
    }
    event->accept();
}

void CQEditBox::inputMethodEvent(QInputMethodEvent *event)
{
    // Only committed text and replacements change the buffer; preedit text is not shown.
    if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
        qsizetype start = SelectionStart(), end = SelectionEnd();
        if (!HasSelection() && event->replacementLength() > 0) {
            // replacementStart is relative to the caret, clamped into the text.
            start = qBound<qsizetype>(0, m_caret + event->replacementStart(), m_buf.Size());
            end = qBound<qsizetype>(start, start + event->replacementLength(), m_buf.Size());
        }
        edit(start, end - start, event->commitString(), !HasSelection());
    }
    event->accept();
}

QVariant CQEditBox::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
    case Qt::ImAnchorRectangle:
        return caretRect();
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition: {
        // Positions are given relative to the caret's line, matching the line-only surrounding
        // text.
        const qsizetype line = m_buf.LineOf(m_caret);
        return int(m_caret - m_buf.LineStart(line));
    }
    case Qt::ImAnchorPosition: {
        const qsizetype line = m_buf.LineOf(m_caret);
        // The anchor is clamped into the caret's line, so a selection reaching into other lines
        // reports the line's edge.
        return int(qBound(m_buf.LineStart(line), m_anchor, m_buf.LineEnd(line)) - m_buf.LineStart(line));
    }
    case Qt::ImSurroundingText:
        // Surrounding text and selection are capped at 10000 characters.
        return m_buf.LineText(m_buf.LineOf(m_caret)).left(10000).toString();
    case Qt::ImCurrentSelection:
        return m_buf.Text().mid(SelectionStart(), qMin<qsizetype>(SelectionEnd() - SelectionStart(), 10000));
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

void CQEditBox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    const qsizetype pos = posAt(event->position().toPoint());
    // A left press places the caret, or extends the selection with Shift, and starts a drag.
    m_dragging = true;
    moveCaret(pos, event->modifiers() & Qt::ShiftModifier);
}

void CQEditBox::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    const QPoint p = event->position().toPoint();
    // Dragging above or below the viewport scrolls one row per move event.
    if (p.y() < 0)
        scrollRows(-1);
    else if (p.y() > viewport()->height())
        scrollRows(1);
    moveCaret(posAt(p), true);
}

void CQEditBox::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    // On platforms with a selection clipboard, a finished left-button selection is copied there.
    if (event->button() == Qt::LeftButton && HasSelection())
        if (QClipboard *c = QGuiApplication::clipboard(); c->supportsSelection())
            c->setText(m_buf.Text().mid(SelectionStart(), SelectionEnd() - SelectionStart()), QClipboard::Selection);
}

void CQEditBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const qsizetype pos = posAt(event->position().toPoint());
    const QString &t = m_buf.Text();
    // Widens to the run of word characters around the point. Off a word, the selection is empty at
    // the point.
    qsizetype a = pos, b = pos;
    while (a > 0 && isWordChar(t[a - 1]))
        --a;
    while (b < t.size() && isWordChar(t[b]))
        ++b;
    m_anchor = a;
    moveCaret(b, true);
    m_dragging = false;
}

void CQEditBox::wheelEvent(QWheelEvent *event)
{
    // A standard 120-unit notch gives 3 rows; deltas under 40 are dropped.
    const int steps = event->angleDelta().y() / 40;
    if (steps != 0)
        scrollRows(-steps);
    event->accept();
}

void CQEditBox::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    // Each entry is enabled only when its command can act on the current state.
    menu.addAction(ResStr(IDS_QE_MENU_UNDO), this, &CQEditBox::Undo)->setEnabled(CanUndo());
    menu.addAction(ResStr(IDS_QE_MENU_REDO), this, &CQEditBox::Redo)->setEnabled(CanRedo());
    menu.addSeparator();
    menu.addAction(ResStr(IDS_QE_MENU_CUT), this, &CQEditBox::Cut)->setEnabled(HasSelection());
    menu.addAction(ResStr(IDS_QE_MENU_COPY), this, &CQEditBox::Copy)->setEnabled(HasSelection());
    menu.addAction(ResStr(IDS_QE_MENU_PASTE), this, &CQEditBox::Paste)->setEnabled(CanPaste());
    menu.addAction(ResStr(IDS_QE_MENU_DELETE), this, &CQEditBox::deleteSelection)->setEnabled(HasSelection());
    menu.addSeparator();
    menu.addAction(ResStr(IDS_QE_MENU_SELECT_ALL), this, &CQEditBox::SelectAll);
    menu.exec(event->globalPos());
}

} // namespace korv
