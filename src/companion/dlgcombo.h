#pragma once

#include <QDialog>

class QComboBox;
class QLabel;

namespace korv {

// A one-line prompt with a history: a text box whose drop-down holds the named list's earlier
// entries. On OK the text goes first into the list, which is stored.
class DlgCombo : public QDialog
{
    Q_OBJECT

public:
    explicit DlgCombo(QWidget *parent = nullptr);
    ~DlgCombo() override;

    void SetPrompt(const QString &prompt);
    void SetNote(const QString &note);
    // The history list by name ("SyncInclMRU"); its entries fill the drop-down.
    void SetHistory(const QString &listName);
    void SetText(const QString &text);
    // The help page's number (that of the dialog the prompt belongs to).
    void SetHelpId(int id) { m_helpId = id; }
    int HelpId() const { return m_helpId; }

    QString Text() const;

    void accept() override;

private:
    QLabel *m_prompt = nullptr;
    QLabel *m_note = nullptr;
    QComboBox *m_box = nullptr;
    QString m_listName;
    int m_helpId = 0;
};

} // namespace korv
