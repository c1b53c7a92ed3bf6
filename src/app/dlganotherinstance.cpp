/*
 * Builds the start-up dialog asking whether to open a new window or switch to the existing one,
 * with a "don't ask again" check box. The constructor preselects and focuses one of the two radio
 * buttons, and after the dialog closes the caller reads the choice through useExisting and
 * dontAskAgain. Each control is named from its number by controlName, so outside code can find it
 * by object name.
 */
#include "app/dlganotherinstance.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace korv {

DlgAnotherInstance::DlgAnotherInstance(bool useExisting, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Korvane"));
    // Names follow controlName, e.g. the dialog is "ctl940" and the new-window button "ctl1365".
    setObjectName(controlName(IDD));

    auto *layout = new QVBoxLayout(this);
    // The fixed size constraint keeps the dialog at its layout's size, so it cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(new QLabel(tr("Another window of Korvane already exists:"), this));

    auto *group = new QGroupBox(tr("What would you like to do?"), this);
    auto *groupLayout = new QVBoxLayout(group);
    m_newWindow = new QRadioButton(tr("Create a &new window"), group);
    m_newWindow->setObjectName(controlName(IDC_NEW_WINDOW));
    m_useExisting = new QRadioButton(tr("Switch to the existing window"), group);
    m_useExisting->setObjectName(controlName(IDC_USE_EXISTING));
    groupLayout->addWidget(m_newWindow);
    groupLayout->addWidget(m_useExisting);
    layout->addWidget(group);

    m_dontAsk = new QCheckBox(tr("In the future, always perform this action without asking me"), this);
    m_dontAsk->setObjectName(controlName(IDC_DONT_ASK_AGAIN));
    layout->addWidget(m_dontAsk);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("&Cancel"));
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // One layout spacing step separates the buttons from the check box.
    layout->addSpacing(style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing));
    layout->addWidget(buttons);

    (useExisting ? m_useExisting : m_newWindow)->setChecked(true);
    (useExisting ? m_useExisting : m_newWindow)->setFocus();
}

bool DlgAnotherInstance::useExisting() const
{
    // The two radio buttons share a group box, so checking one unchecks the other and this one
    // alone decides.
    return m_useExisting->isChecked();
}

bool DlgAnotherInstance::dontAskAgain() const
{
    return m_dontAsk->isChecked();
}

QString DlgAnotherInstance::controlName(int id)
{
    // Example: id 1366 gives "ctl1366".
    return QStringLiteral("ctl%1").arg(id);
}

} // namespace korv
