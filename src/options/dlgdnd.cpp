/*
 * A dialog that edits the four drag-and-drop values. Three radio buttons choose the protocol, and
 * each button's index is the protocol number. Three check boxes are enabled only while
 * BoxesEnabled allows it. The constructor fills the controls, Values reads them back, and refresh
 * runs again whenever a radio button toggles.
 */
#include "options/dlgdnd.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace korv {

DlgDnD::DlgDnD(const DnDValues &values, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("937"));
    setWindowTitle(tr("Drag and Drop options"));
    auto *top = new QVBoxLayout(this);
    const QString texts[3] = {tr("Use the standard drag-and-drop protocol"), tr("Disable drag-and-drop within Korvane"),
                              tr("Use the alternative drag-and-drop protocol")};
    for (int i = 0; i < 3; ++i) {
        m_protocol[size_t(i)] = new QRadioButton(texts[i], this);
        m_protocol[size_t(i)]->setObjectName(QStringLiteral("protocol%1").arg(i));
        top->addWidget(m_protocol[size_t(i)]);
        connect(m_protocol[size_t(i)], &QRadioButton::toggled, this, &DlgDnD::refresh);
    }
    m_left = new QCheckBox(tr("Show menu after the \"left button\" drop"), this);
    m_right = new QCheckBox(tr("Show menu after the \"right button\" drop"), this);
    m_move = new QCheckBox(tr("Move by default even between different drives"), this);
    // The 20-pixel indent sets the boxes under the protocol buttons.
    for (QCheckBox *box : {m_left, m_right, m_move}) {
        auto *row = new QHBoxLayout;
        row->addSpacing(20);
        row->addWidget(box);
        top->addLayout(row);
    }
    // Out-of-range values are clamped: 5 checks the third button and -1 checks the first.
    m_protocol[size_t(qBound(0, values.protocol, 2))]->setChecked(true);
    m_left->setChecked(values.menuOnLeftDrop);
    m_right->setChecked(values.menuOnRightDrop);
    m_move->setChecked(values.moveAcrossDrives);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_help = buttons->addButton(QDialogButtonBox::Help);
    // Disabled until SetHelp supplies a function.
    m_help->setEnabled(false);
    connect(m_help, &QPushButton::clicked, this, [this] {
        if (m_helpFn)
            m_helpFn(937);
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    top->addWidget(buttons);
    // Sets the boxes' enabled state for the starting protocol; protocol 0, for example, leaves
    // them disabled.
    refresh();
}

void DlgDnD::SetHelp(std::function<void(int)> help)
{
    m_helpFn = std::move(help);
    m_help->setEnabled(bool(m_helpFn));
}

DnDValues DlgDnD::Values() const
{
    DnDValues v;
    for (int i = 0; i < 3; ++i) {
        if (m_protocol[size_t(i)]->isChecked())
            v.protocol = i;
    }
    // The boxes are read even while disabled, so their state survives a switch away from protocol
    // 2 and back.
    v.menuOnLeftDrop = m_left->isChecked();
    v.menuOnRightDrop = m_right->isChecked();
    v.moveAcrossDrives = m_move->isChecked();
    return v;
}

void DlgDnD::refresh()
{
    const bool on = BoxesEnabled(Values().protocol);
    for (QCheckBox *box : {m_left, m_right, m_move})
        box->setEnabled(on);
}

} // namespace korv
