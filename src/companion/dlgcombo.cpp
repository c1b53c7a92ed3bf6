/*
 * A prompt dialog with a label, an editable combo box filled from a named history list, an
 * optional note and OK/Cancel buttons. SetHistory loads the list into the drop-down; accept adds
 * the typed text to the list and stores it before closing.
 */
#include "companion/dlgcombo.h"

#include "companion/histlist.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korv {

DlgCombo::DlgCombo(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("DlgCombo"));
    m_prompt = new QLabel(this);
    m_prompt->setObjectName(QStringLiteral("prompt"));
    m_box = new QComboBox(this);
    m_box->setObjectName(QStringLiteral("text"));
    m_box->setEditable(true);
    // Typed text is not added to the drop-down; the history changes only through accept.
    m_box->setInsertPolicy(QComboBox::NoInsert);
    m_box->setMinimumContentsLength(40);
    m_prompt->setBuddy(m_box);
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("note"));
    m_note->setWordWrap(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ok"));
    connect(buttons, &QDialogButtonBox::accepted, this, &DlgCombo::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &DlgCombo::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_prompt);
    layout->addWidget(m_box);
    layout->addWidget(m_note);
    layout->addWidget(buttons);
}

DlgCombo::~DlgCombo() = default;

void DlgCombo::SetPrompt(const QString &prompt)
{
    m_prompt->setText(prompt);
}

void DlgCombo::SetNote(const QString &note)
{
    m_note->setText(note);
    // An empty note hides the label, so it takes no space.
    m_note->setVisible(!note.isEmpty());
}

void DlgCombo::SetHistory(const QString &listName)
{
    m_listName = listName;
    CSHistList list;
    list.Load(listName);
    // The typed text is saved and restored because clear() also empties the edit field.
    const QString text = m_box->currentText();
    m_box->clear();
    m_box->addItems(list.all());
    m_box->setEditText(text);
}

void DlgCombo::SetText(const QString &text)
{
    m_box->setEditText(text);
    m_box->lineEdit()->selectAll();
}

QString DlgCombo::Text() const
{
    return m_box->currentText();
}

void DlgCombo::accept()
{
    // Nothing is stored without a list name or with empty text.
    if (!m_listName.isEmpty() && !Text().isEmpty()) {
        CSHistList list;
        // The list is loaded again here, so what is stored is the current saved list plus this
        // entry.
        list.Load(m_listName);
        list.Add(Text());
        list.Store();
    }
    QDialog::accept();
}

} // namespace korv
