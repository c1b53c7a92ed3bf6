#pragma once

#include <QString>
#include <QStringView>

#include <vector>

namespace korv {

// The editor's text: one string with the line ends as the file has them (CR LF, LF, CR, mixed),
// so that saving writes back what was read, and an index of where each line starts, kept up to
// date by each edit without scanning the whole text again. Edits are recorded for undo and redo.
class QETextBuffer
{
public:
    QETextBuffer();

    const QString &Text() const { return m_text; }
    QStringView View() const { return m_text; }
    qsizetype Size() const { return m_text.size(); }

    // Replaces the whole text and forgets the undo history.
    void SetText(QString text);

    // Replaces [pos, pos + length) by `with`. `selBefore`/`selAfter` are what undo and redo put
    // back (anchor, caret). Typing that continues the last edit joins it as one undo step unless
    // `newStep` is set.
    void Replace(qsizetype pos, qsizetype length, QStringView with, bool newStep = true);

    qsizetype LineCount() const { return qsizetype(m_lineStarts.size()); }
    // The line that holds `pos` (a position on a line end belongs to the line it ends).
    qsizetype LineOf(qsizetype pos) const;
    qsizetype LineStart(qsizetype line) const { return m_lineStarts[size_t(line)]; }
    // Where the line's text ends, before its line end.
    qsizetype LineEnd(qsizetype line) const;
    // The start of the next line, or the size for the last line.
    qsizetype LineNext(qsizetype line) const;
    QStringView LineText(qsizetype line) const;

    // `pos` counted with every line end as one character.
    qsizetype CharsBefore(qsizetype pos) const;

    // Undo history: each step is one Replace (or several joined typing edits).
    bool CanUndo() const { return !m_undo.empty(); }
    bool CanRedo() const { return !m_redo.empty(); }
    // Undoes one step; returns the range the undone step leaves changed (start, end) for the caret.
    bool Undo(qsizetype *start, qsizetype *end);
    bool Redo(qsizetype *start, qsizetype *end);
    void ClearUndo();
    // Several edits that undo as one (Replace All): every Replace until EndGroup is one step.
    void BeginGroup();
    void EndGroup();

    // Bumped by every change of the text; views compare it to drop what they cached.
    quint64 Revision() const { return m_revision; }

private:
    struct Edit
    {
        qsizetype pos;
        QString removed;
        QString inserted;
    };
    struct Step
    {
        std::vector<Edit> edits;
    };

    void rawReplace(qsizetype pos, qsizetype length, QStringView with);
    void reindex(qsizetype from, qsizetype oldEnd, qsizetype delta);

    QString m_text;
    std::vector<qsizetype> m_lineStarts;
    // Line ends of two characters before each line, known for the lines below m_crlfValid.
    mutable std::vector<qsizetype> m_crlfBefore;
    mutable qsizetype m_crlfValid = 0;
    std::vector<Step> m_undo;
    std::vector<Step> m_redo;
    int m_group = 0;
    bool m_groupStarted = false;
    bool m_lastWasTyping = false;
    quint64 m_revision = 0;
};

} // namespace korv
