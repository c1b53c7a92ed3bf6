/*
 * Wraps a CHistComboBox in an OK/Cancel dialog with a prompt and an optional note. Run seeds the
 * box with the caller's text, runs the dialog modally and writes the box's text back only on OK.
 * accept commits the entry to the box's history before closing, so only OK records it.
 */
#include "mainframe/dlgcombo.h"

#include "mainframe/histcombo.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace korv {

DlgCombo::DlgCombo(const QString &title, const QString &prompt, const QString &note, const QString &history,
                   QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(prompt, this);
    label->setTextFormat(Qt::PlainText);
    // The history name passed to Init selects the box's list; the label's buddy lets its mnemonic
    // move focus to the box.
    m_box = new CHistComboBox(this);
    m_box->Init(history, CHistComboBox::DeleteRemoves);
    m_box->setMinimumWidth(360);
    label->setBuddy(m_box);
    layout->addWidget(label);
    layout->addWidget(m_box);
    // An empty note adds no label at all.
    if (!note.isEmpty()) {
        auto *noteLabel = new QLabel(note, this);
        noteLabel->setTextFormat(Qt::PlainText);
        layout->addWidget(noteLabel);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Selecting all means the first keystroke replaces the seeded text.
void DlgCombo::SetText(const QString &text)
{
    m_box->setEditText(text);
    if (QLineEdit *edit = m_box->lineEdit())
        edit->selectAll();
}

QString DlgCombo::Text() const
{
    return m_box->currentText();
}

void DlgCombo::accept()
{
    m_box->Commit();
    QDialog::accept();
}

// `text` is both input and output and must not be null, since it is read before the dialog opens;
// on Cancel it is left untouched.
bool DlgCombo::Run(QWidget *parent, const QString &title, const QString &prompt, const QString &note,
                   const QString &history, QString *text)
{
    DlgCombo dlg(title, prompt, note, history, parent);
    dlg.SetText(*text);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    *text = dlg.Text();
    return true;
}

} // namespace korv
