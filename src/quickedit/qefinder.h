#pragma once

#include <QString>
#include <QtGlobal>

namespace korv {

class DlgQuickEdit;

// Find and replace in one editor window: the plain forward search, the replacement of the
// selection, and the keyboard commands F3, F7 and Ctrl+F7. The search runs over the editor's own
// text, never over a copy.
class QEFinder
{
public:
    explicit QEFinder(DlgQuickEdit &editor);

    // Occurrence `n` (from 0, counted without overlap) of `text`, or with n = -1 the next one after
    // the selection, asking whether to go on from the start when the end is reached. True when one
    // was found or the user declined to go on. The occurrence is selected once the current
    // command has finished (or at once inside Replace All).
    bool Find(const QString &text, bool matchCase, int n);
    // Replaces the selection (whatever it holds) as one undo step; false when nothing is selected.
    bool ReplaceSelection(const QString &text);
    // The selection cut at the end of the line it starts on; false when nothing is selected.
    bool SelectedLineText(QString *text) const;
    // Replaces every occurrence from the selection on as one undo step; returns how many.
    int ReplaceAll(const QString &findText, bool matchCase, const QString &replaceText);

    // F3, F7 and Ctrl+F7.
    void KeyCommand(int id);
    // The posted selection of a successful search.
    void SelectPending();

    QString LastFind() const { return m_lastFind; }
    QString LastReplace() const { return m_lastReplace; }
    bool MatchCase() const { return m_matchCase; }
    void SetLastFind(const QString &text, bool matchCase);
    void SetLastReplace(const QString &text) { m_lastReplace = text; }

private:
    void found(qsizetype start, qsizetype end);

    DlgQuickEdit &m_editor;
    QString m_lastFind;
    QString m_lastReplace;
    bool m_matchCase = false;
    qsizetype m_pendingStart = -1;
    qsizetype m_pendingEnd = -1;
    bool m_selectAtOnce = false;
};

} // namespace korv
