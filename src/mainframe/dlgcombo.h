#pragma once

#include <QDialog>

class QLabel;

namespace korv {

class CHistComboBox;

// The one-field dialog: a prompt, a box with its own history list and a note under it.
class DlgCombo : public QDialog
{
    Q_OBJECT

public:
    DlgCombo(const QString &title, const QString &prompt, const QString &note, const QString &history,
             QWidget *parent = nullptr);

    void SetText(const QString &text);
    QString Text() const;
    CHistComboBox *Box() const { return m_box; }

    // Shows the dialog over `parent`; on OK `text` takes the entry, which heads the history.
    static bool Run(QWidget *parent, const QString &title, const QString &prompt, const QString &note,
                    const QString &history, QString *text);

    // Puts the entry at the head of the history, as OK does.
    void accept() override;

private:
    CHistComboBox *m_box = nullptr;
};

} // namespace korv
