/*
 * Runs find and replace for one DlgQuickEdit window directly over its CQEditBox text. Find walks
 * the buffer with a TextMatcher and passes a hit to found. found either selects the hit at once or
 * stores it and posts the QESelectFound command, and SelectPending then applies the stored range.
 * Replace All and Ctrl+F7 set m_selectAtOnce and wrap their loop in one buffer undo group, so each
 * hit is selected before the next ReplaceSelection looks at it. Each search and replacement
 * updates the remembered texts, which start from the history lists.
 */
#include "quickedit/qefinder.h"

#include "companion/fileop/textcodec.h"
#include "companion/histlist.h"
#include "companion/msgbox.h"
#include "mainframe/commands.h"
#include "quickedit/dlgqe_find.h"
#include "quickedit/dlgquickedit.h"
#include "quickedit/qeditbox.h"
#include "quickedit/strids.h"
#include "settings/appopts.h"

#include <QApplication>
#include <QMetaObject>

namespace korv {

QEFinder::QEFinder(DlgQuickEdit &editor)
    : m_editor(editor)
{
    // A new window takes the last texts of the find dialog, so F3 and F7 work at once.
    CSHistList find, replace;
    find.Load(QStringLiteral("QEFindMRU"));
    replace.Load(QStringLiteral("QEReplaceMRU"));
    m_lastFind = find.at(0);
    m_lastReplace = replace.at(0);
    m_matchCase = editor.Host().Opts().opts2().IsOn(AppOpts2::FindMatchCase);
}

void QEFinder::SetLastFind(const QString &text, bool matchCase)
{
    m_lastFind = text;
    m_matchCase = matchCase;
}

void QEFinder::found(qsizetype start, qsizetype end)
{
    m_pendingStart = start;
    m_pendingEnd = end;
    if (m_selectAtOnce) {
        SelectPending();
        return;
    }
    // Selected after the current command (and the window's activation) has finished.
    QMetaObject::invokeMethod(
        &m_editor, [e = &m_editor] { e->RunCommand(cmd::QESelectFound); }, Qt::QueuedConnection);
}

void QEFinder::SelectPending()
{
    // A negative start means no search has succeeded yet in this window, so there is nothing to
    // select.
    if (m_pendingStart < 0)
        return;
    // The text may have changed after the post, so both ends are clamped: a hit at 90..95 in a
    // text now 92 long becomes 90..92.
    const qsizetype size = m_editor.Box()->Buffer().Size();
    m_editor.Box()->SetSelection(qMin(m_pendingStart, size), qMin(m_pendingEnd, size));
    m_editor.Box()->EnsureCaretVisible();
}

bool QEFinder::Find(const QString &text, bool matchCase, int n)
{
    CQEditBox *box = m_editor.Box();
    const QStringView haystack = box->Buffer().View();
    // An empty text or search string fails without becoming the last find.
    if (haystack.isEmpty() || text.isEmpty())
        return false;
    SetLastFind(text, matchCase);
    const TextMatcher matcher(text, matchCase);
    const qsizetype len = text.size();
    // With n = -1 the search starts at the selection end and takes the first hit, since remaining
    // is 0; with n >= 0 it counts from the start of the text.
    const qsizetype start = n == -1 ? box->SelectionEnd() : 0;
    int remaining = qMax(n, 0);
    for (qsizetype pos = start;;) {
        const qsizetype at = matcher.IndexIn(haystack, pos);
        if (at < 0)
            break;
        if (remaining == 0) {
            found(at, at + len);
            return true;
        }
        --remaining;
        // Going on after the whole match keeps the count free of overlaps: "aa" in "aaaa" with n =
        // 1 gives 2..4, not 1..3.
        pos = at + len;
    }
    // A counted search, or one that started at 0, has already covered the whole text, so there is
    // nothing to wrap to.
    if (start == 0)
        return false;
    const qsizetype oldStart = box->SelectionStart();
    const int answer = Msg(&m_editor, IDS_QE_END_REACHED, MB_YESNOCANCEL | MB_ICONQUESTION);
    // The find dialog, if open, is brought back to the front after the message box.
    if (DlgQE_Find *dialog = m_editor.FindDialog()) {
        dialog->show();
        dialog->activateWindow();
    }
    // No and Cancel both count as success, so F3 and F7 do not beep.
    if (answer != IDYES)
        return true;
    // Only occurrences wholly before the old selection: the one selected is not found again.
    const qsizetype lastStart = oldStart - len;
    // A selection that starts before len characters leaves no room for a whole occurrence before
    // it: oldStart 3 with len 5 gives -2.
    if (lastStart < 0)
        return false;
    const qsizetype at = matcher.IndexIn(box->Buffer().View(), 0, lastStart);
    if (at < 0)
        return false;
    found(at, at + len);
    return true;
}

bool QEFinder::ReplaceSelection(const QString &text)
{
    CQEditBox *box = m_editor.Box();
    if (!box->HasSelection())
        return false;
    box->ReplaceSelection(text);
    m_lastReplace = text;
    return true;
}

bool QEFinder::SelectedLineText(QString *text) const
{
    const CQEditBox *box = m_editor.Box();
    if (!box->HasSelection())
        return false;
    const QETextBuffer &buf = box->Buffer();
    const qsizetype start = box->SelectionStart();
    // The end is cut to the end of the start line, without its line break: a selection 5..20 on a
    // line ending at 12 yields 7 characters.
    const qsizetype end = qMin(box->SelectionEnd(), buf.LineEnd(buf.LineOf(start)));
    *text = buf.Text().mid(start, qMax<qsizetype>(0, end - start));
    return true;
}

int QEFinder::ReplaceAll(const QString &findText, bool matchCase, const QString &replaceText)
{
    CQEditBox *box = m_editor.Box();
    // Each occurrence is selected as it is found, so every one is replaced in this one run.
    m_selectAtOnce = true;
    box->Buffer().BeginGroup();
    int count = 0;
    // Without a selection, the first occurrence after the caret is selected first, so the loop has
    // something to replace.
    if (!box->HasSelection())
        Find(findText, matchCase, -1);
    while (ReplaceSelection(replaceText)) {
        ++count;
        if (!Find(findText, matchCase, -1))
            break;
    }
    // Closing the group turns every replacement of this run into one undo step.
    box->Buffer().EndGroup();
    m_selectAtOnce = false;
    return count;
}

void QEFinder::KeyCommand(int id)
{
    // Without a remembered search text, the keys open the find dialog instead.
    if (m_lastFind.isEmpty()) {
        m_editor.ShowFindDialog();
        return;
    }
    switch (id) {
    case cmd::QEFindNext:
        if (!Find(m_lastFind, m_matchCase, -1))
            QApplication::beep();
        break;
    case cmd::QEReplace:
        // F7 replaces whatever is selected, if anything, then moves on to the next occurrence.
        ReplaceSelection(m_lastReplace);
        if (!Find(m_lastFind, m_matchCase, -1))
            QApplication::beep();
        break;
    case cmd::QEReplaceAll: {
        // This runs the same loop as ReplaceAll, but it does not count and does not search first,
        // so it does nothing unless something is selected.
        CQEditBox *box = m_editor.Box();
        m_selectAtOnce = true;
        box->Buffer().BeginGroup();
        while (ReplaceSelection(m_lastReplace)) {
            if (!Find(m_lastFind, m_matchCase, -1))
                break;
        }
        box->Buffer().EndGroup();
        m_selectAtOnce = false;
        break;
    }
    default:
        break;
    }
}

} // namespace korv
