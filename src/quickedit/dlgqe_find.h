/*
 * Declares the editor's modeless find dialog. Its three action methods are public, and accessors
 * expose its widgets, so the dialog can be driven from outside.
 */
#pragma once

#include "mainframe/resizingdialog.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace korv {

class CHistComboBox;
class DlgQuickEdit;

// The find dialog of one editor window (modeless; at most one per window).
class DlgQE_Find : public CResizingDialog
{
    Q_OBJECT

public:
    explicit DlgQE_Find(DlgQuickEdit &editor);

    // "Find text in <name>".
    void UpdateCaption();

    CHistComboBox *FindBox() const { return m_find; }
    CHistComboBox *ReplaceBox() const { return m_replace; }
    QCheckBox *MatchCaseCheck() const { return m_matchCase; }
    QCheckBox *ReplaceCheck() const { return m_replaceWith; }
    QLabel *Result() const { return m_result; }

    // The buttons' actions.
    void FindNext();
    void Replace();
    void ReplaceAll();

protected:
    bool event(QEvent *event) override;
    void done(int result) override;

private:
    void updateReplaceControls();
    void storeOptions();

    // The owning editor window, which is also the dialog's Qt parent and deletes a still-open
    // dialog in its destructor.
    DlgQuickEdit &m_editor;
    CHistComboBox *m_find = nullptr;
    CHistComboBox *m_replace = nullptr;
    QCheckBox *m_matchCase = nullptr;
    QCheckBox *m_replaceWith = nullptr;
    QPushButton *m_findNext = nullptr;
    QPushButton *m_replaceButton = nullptr;
    QPushButton *m_replaceAll = nullptr;
    QPushButton *m_close = nullptr;
    QLabel *m_result = nullptr;
};

} // namespace korv
