/*
 * Keeps the editor's text in one QString, with a sorted index of line starts and an undo and redo
 * history. Every change goes through rawReplace, which edits the text, repairs the index by
 * rescanning only the edited span and bumps the revision. Replace records each edit, joining
 * consecutive typed insertions and the edits of an open group into one step. Undo and Redo replay
 * a step through rawReplace. A lazily filled table counts CRLF breaks so that a position can be
 * given with each CRLF as one character.
 */
#include "quickedit/qetextbuffer.h"

#include <algorithm>

namespace korv {

namespace {

// Appends the start of every line that begins inside [from, to) of `text` (after a line end).
void scanLineStarts(QStringView text, qsizetype from, qsizetype to, std::vector<qsizetype> &out)
{
    const QChar *p = text.data();
    const qsizetype n = text.size();
    for (qsizetype i = from; i < to; ++i) {
        const char16_t c = p[i].unicode();
        // LF and CR are both at most CR, so any larger code unit is skipped by the first test
        // alone.
        if (c > u'\r' || (c != u'\n' && c != u'\r'))
            continue;
        // A CRLF pair is one break, and the line starts after its LF; a lone CR or LF is also a
        // break. For example, "a\r\nb" gives the start 3.
        if (c == u'\r' && i + 1 < n && p[i + 1] == u'\n')
            ++i;
        out.push_back(i + 1);
    }
}

} // namespace

QETextBuffer::QETextBuffer()
{
    // The index always begins with 0, so LineOf never returns a negative line for a position of 0
    // or more.
    m_lineStarts.push_back(0);
}

void QETextBuffer::SetText(QString text)
{
    m_text = std::move(text);
    m_lineStarts.clear();
    m_lineStarts.push_back(0);
    scanLineStarts(m_text, 0, m_text.size(), m_lineStarts);
    m_crlfValid = 0;
    m_crlfBefore.clear();
    ClearUndo();
    ++m_revision;
}

qsizetype QETextBuffer::LineOf(qsizetype pos) const
{
    const auto it = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), pos);
    return qsizetype(it - m_lineStarts.begin()) - 1;
}

qsizetype QETextBuffer::LineNext(qsizetype line) const
{
    return line + 1 < LineCount() ? m_lineStarts[size_t(line + 1)] : m_text.size();
}

qsizetype QETextBuffer::LineEnd(qsizetype line) const
{
    qsizetype end = LineNext(line);
    if (line + 1 < LineCount()) {
        --end;
        if (m_text[end] == u'\n' && end > LineStart(line) && m_text[end - 1] == u'\r')
            --end;
    }
    return end;
}

QStringView QETextBuffer::LineText(qsizetype line) const
{
    const qsizetype start = LineStart(line);
    return QStringView(m_text).sliced(start, LineEnd(line) - start);
}

qsizetype QETextBuffer::CharsBefore(qsizetype pos) const
{
    const qsizetype line = LineOf(pos);
    // m_crlfBefore[i] counts the CRLF breaks before line i, and the entries below m_crlfValid are
    // current; the table is filled only up to the line asked for.
    if (m_crlfBefore.size() < m_lineStarts.size())
        m_crlfBefore.resize(m_lineStarts.size());
    if (m_crlfValid == 0) {
        m_crlfBefore[0] = 0;
        m_crlfValid = 1;
    }
    for (qsizetype i = m_crlfValid; i <= line; ++i) {
        const qsizetype s = m_lineStarts[size_t(i)];
        const bool crlf = s >= 2 && m_text[s - 1] == u'\n' && m_text[s - 2] == u'\r';
        m_crlfBefore[size_t(i)] = m_crlfBefore[size_t(i - 1)] + (crlf ? 1 : 0);
    }
    m_crlfValid = qMax(m_crlfValid, line + 1);
    return pos - m_crlfBefore[size_t(line)];
}

void QETextBuffer::reindex(qsizetype pos, qsizetype oldEnd, qsizetype delta)
{
    // Only the edit and one character on each side are scanned again (a CR before it may pair
    // with an LF it starts with, an LF after it with a CR it ends with): typing into a line of
    // many megabytes must not scan that line. Line starts before it stay, those after it move.
    const qsizetype newEnd = oldEnd + delta;
    const qsizetype scanFrom = qMax<qsizetype>(0, pos - 1);
    const qsizetype scanEnd = qMin(m_text.size(), newEnd + 1);
    const QChar *t = m_text.constData();
    // Where the line end that starts the line at `start` (new positions) begins.
    const auto breakBegin = [&](qsizetype start) {
        return start >= 2 && t[start - 1] == u'\n' && t[start - 2] == u'\r' ? start - 2 : start - 1;
    };

    const auto headEnd = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), scanFrom);
    // Starts whose break begins inside the scanned range are produced again by the scan, so they
    // join the erased span to avoid duplicates.
    auto tailBegin = std::lower_bound(headEnd, m_lineStarts.end(), scanEnd + 1 - delta);
    while (tailBegin != m_lineStarts.end() && breakBegin(*tailBegin + delta) < scanEnd)
        ++tailBegin;
    // Old starts inside the edit are gone whatever they were.
    tailBegin = std::max(tailBegin, std::upper_bound(headEnd, m_lineStarts.end(), oldEnd));

    // Inserting "\n" at 1 into "ab\ncd" (starts 0, 3): the scan of [0, 3) yields 2 and the old 3
    // shifts to 4, giving 0, 2, 4.
    std::vector<qsizetype> middle;
    scanLineStarts(m_text, scanFrom, scanEnd, middle);
    const qsizetype head = qsizetype(headEnd - m_lineStarts.begin());
    for (auto it = tailBegin; it != m_lineStarts.end(); ++it)
        *it += delta;
    m_lineStarts.erase(headEnd, tailBegin);
    m_lineStarts.insert(m_lineStarts.begin() + head, middle.begin(), middle.end());
    // The CRLF counts stay valid only for the kept head lines, whose preceding text did not
    // change.
    m_crlfValid = qMin(m_crlfValid, head);
}

void QETextBuffer::rawReplace(qsizetype pos, qsizetype length, QStringView with)
{
    const qsizetype oldEnd = pos + length;
    m_text.replace(pos, length, with.data(), with.size());
    reindex(pos, oldEnd, with.size() - length);
    ++m_revision;
}

void QETextBuffer::Replace(qsizetype pos, qsizetype length, QStringView with, bool newStep)
{
    // Out-of-range arguments are clamped into the text; an edit that removes and inserts nothing
    // leaves no undo step.
    pos = qBound<qsizetype>(0, pos, m_text.size());
    length = qBound<qsizetype>(0, length, m_text.size() - pos);
    if (length == 0 && with.isEmpty())
        return;
    Edit edit{pos, m_text.mid(pos, length), with.toString()};
    rawReplace(pos, length, with);
    m_redo.clear();

    // An insertion outside any group joins the previous single-insertion step when that step ends
    // where it starts: "a" at 5 then "b" at 6 make one step inserting "ab".
    const bool joinTyping = !newStep && m_lastWasTyping && length == 0 && !m_undo.empty() && m_group == 0
        && m_undo.back().edits.size() == 1;
    if (joinTyping) {
        Edit &last = m_undo.back().edits.back();
        if (last.removed.isEmpty() && last.pos + last.inserted.size() == pos) {
            last.inserted += edit.inserted;
            return;
        }
    }
    // Inside a group, the first edit opens a step and later ones append to it, so the whole group
    // undoes at once.
    if (m_group > 0 && m_groupStarted) {
        m_undo.back().edits.push_back(std::move(edit));
    } else {
        m_undo.push_back(Step{{std::move(edit)}});
        m_groupStarted = m_group > 0;
    }
    m_lastWasTyping = !newStep && length == 0;
}

void QETextBuffer::BeginGroup()
{
    // Groups nest by count, and only the outermost BeginGroup resets the flag, so inner groups add
    // to the outer step.
    if (m_group++ == 0)
        m_groupStarted = false;
    m_lastWasTyping = false;
}

void QETextBuffer::EndGroup()
{
    // An EndGroup without a matching BeginGroup is ignored.
    if (m_group > 0 && --m_group == 0)
        m_groupStarted = false;
}

bool QETextBuffer::Undo(qsizetype *start, qsizetype *end)
{
    if (m_undo.empty())
        return false;
    Step step = std::move(m_undo.back());
    m_undo.pop_back();
    // Edits are undone from last to first, so the position each one recorded is valid again when
    // it is reverted.
    for (auto it = step.edits.rbegin(); it != step.edits.rend(); ++it)
        rawReplace(it->pos, it->inserted.size(), it->removed);
    const Edit &first = step.edits.front();
    *start = first.pos;
    *end = first.pos + first.removed.size();
    m_redo.push_back(std::move(step));
    m_lastWasTyping = false;
    return true;
}

bool QETextBuffer::Redo(qsizetype *start, qsizetype *end)
{
    if (m_redo.empty())
        return false;
    Step step = std::move(m_redo.back());
    m_redo.pop_back();
    // Redo replays the edits in their original order and reports the range inserted by the last
    // one.
    for (const Edit &e : step.edits)
        rawReplace(e.pos, e.removed.size(), e.inserted);
    const Edit &last = step.edits.back();
    *start = last.pos;
    *end = last.pos + last.inserted.size();
    m_undo.push_back(std::move(step));
    m_lastWasTyping = false;
    return true;
}

void QETextBuffer::ClearUndo()
{
    m_undo.clear();
    m_redo.clear();
    m_lastWasTyping = false;
}

} // namespace korv
