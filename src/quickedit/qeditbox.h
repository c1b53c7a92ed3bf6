#pragma once

#include "quickedit/qetextbuffer.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QHash>

#include <memory>

class QTextLayout;

namespace korv {

// The editor's text box: a view over one QETextBuffer that always wraps at its right edge and lays
// out only the lines it shows, so that a text of any size (and a single line of many megabytes)
// opens and types at the same speed. Tab and Enter go into the text; the selection stays visible
// without the focus; keys, mouse, clipboard, input methods, a context menu and undo work as in any
// text box.
class CQEditBox : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit CQEditBox(QWidget *parent = nullptr);
    ~CQEditBox() override;

    QETextBuffer &Buffer() { return m_buf; }
    const QETextBuffer &Buffer() const { return m_buf; }
    const QString &Text() const { return m_buf.Text(); }
    // Replaces the text, empties the undo history, puts the caret at the start, clears the
    // modified flag.
    void SetText(QString text);

    // What Enter inserts (the text's own line end).
    void SetLineEnd(const QString &lineEnd) { m_lineEnd = lineEnd; }

    qsizetype SelectionStart() const { return qMin(m_anchor, m_caret); }
    qsizetype SelectionEnd() const { return qMax(m_anchor, m_caret); }
    bool HasSelection() const { return m_anchor != m_caret; }
    qsizetype Caret() const { return m_caret; }
    void SetSelection(qsizetype anchor, qsizetype caret);
    void SelectAll();
    void EnsureCaretVisible();

    // Replaces the selection by `text` as one undo step (the caret ends after it).
    void ReplaceSelection(QStringView text);
    bool CanUndo() const { return m_buf.CanUndo(); }
    bool CanRedo() const { return m_buf.CanRedo(); }
    void Undo();
    void Redo();
    void Cut();
    void Copy() const;
    void Paste();
    bool CanPaste() const;

    bool IsModified() const { return m_modified; }
    void SetModified(bool modified);

Q_SIGNALS:
    // The caret or the selection moved.
    void caretMoved();
    void textChanged();
    void modificationChanged(bool modified);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void changeEvent(QEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    bool focusNextPrevChild(bool next) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // One laid-out piece: a chunk of a line (long lines are laid out in chunks) and a row in it.
    struct Row
    {
        qsizetype line = 0;
        qsizetype chunk = 0;
        int row = 0;
        bool operator==(const Row &) const = default;
    };

    qsizetype chunkCount(qsizetype line) const;
    qsizetype chunkStart(qsizetype line, qsizetype chunk) const;
    qsizetype chunkEnd(qsizetype line, qsizetype chunk) const;
    QTextLayout *layoutOf(qsizetype line, qsizetype chunk) const;
    Row rowOf(qsizetype pos) const;
    bool nextRow(Row &r) const;
    bool prevRow(Row &r) const;
    int rowCount(qsizetype line, qsizetype chunk) const;
    int rowHeight() const;
    int visibleRows() const;
    qsizetype posAt(const QPoint &point) const;
    qsizetype posInRow(const Row &r, qreal x) const;
    qreal caretX() const;
    QRect caretRect() const;
    bool caretAfterTop() const;

    void dropLayouts() const;
    void edit(qsizetype pos, qsizetype length, QStringView with, bool typing);
    void moveCaret(qsizetype pos, bool extend, bool keepGoalX = false);
    qsizetype nextPos(qsizetype pos) const;
    qsizetype prevPos(qsizetype pos) const;
    qsizetype wordRight(qsizetype pos) const;
    qsizetype wordLeft(qsizetype pos) const;
    qsizetype verticalMove(int rows) const;
    void insertTyped(const QString &text);
    void deleteSelection();
    void scrollRows(int rows);
    void syncScrollBar();
    void restartBlink();

    QETextBuffer m_buf;
    QString m_lineEnd = QStringLiteral("\n");
    qsizetype m_anchor = 0;
    qsizetype m_caret = 0;
    qreal m_goalX = -1;
    Row m_top;
    bool m_modified = false;
    bool m_caretOn = true;
    bool m_dragging = false;
    bool m_settingScroll = false;
    QBasicTimer m_blink;
    mutable QHash<qsizetype, QTextLayout *> m_layouts;
    mutable quint64 m_layoutRevision = ~0ull;
    mutable int m_layoutWidth = -1;
};

} // namespace korv
