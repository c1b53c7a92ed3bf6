/*
 * Asks for the name of a folder to create under a given folder. It shows that folder read-only and
 * reads the name from a history combo box. accept hands the name, the folder and the panel's root
 * to MakeNewFolder, and a refusal of any kind shows a message and leaves the dialog open. On
 * success it keeps the path made and the outermost new folder for the caller. A point set with
 * SetPoint is applied each time the dialog is shown.
 */
#include "fileops/dlgnewfolder.h"

#include "companion/msgbox.h"
#include "companion/visiblename.h"
#include "fileops/newfolder.h"
#include "fileops/strids.h"
#include "mainframe/histcombo.h"
#include "settings/frameopts.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korv {

DlgNewFolder::DlgNewFolder(FrameOpts &frame, const QString &currentText, const QByteArray &current,
                           const QByteArray &root, QWidget *parent)
    : CResizingDialog(frame, FrameOpts::DlgNewFolder, parent)
    , m_current(current)
    , m_root(root)
{
    setObjectName(QStringLiteral("DlgNewFolder"));
    setWindowTitle(tr("New Folder"));

    auto *grid = new QGridLayout;
    auto *folder = new QLineEdit(VisibleName(currentText), this);
    folder->setObjectName(QStringLiteral("1085"));
    folder->setReadOnly(true);
    grid->addWidget(new QLabel(tr("Current folder:"), this), 0, 0);
    grid->addWidget(folder, 0, 1);
    m_name = new CHistComboBox(this);
    m_name->setObjectName(QStringLiteral("1086"));
    m_name->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *nameLabel = new QLabel(tr("Create subfolder:"), this);
    nameLabel->setBuddy(m_name);
    grid->addWidget(nameLabel, 1, 0);
    grid->addWidget(m_name, 1, 1);
    grid->setColumnStretch(1, 1);

    // The buttons are added one by one so OK can be made the default and each button gets an
    // object name.
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QDialogButtonBox::Ok);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancel"));
    QPushButton *help = buttons->addButton(tr("&Help"), QDialogButtonBox::HelpRole);
    help->setObjectName(QStringLiteral("help"));
    // The help pages are not part of the program yet.
    help->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &DlgNewFolder::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &DlgNewFolder::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addWidget(buttons);
    setMinimumWidth(420);

    // No "<Clear list...>" entry: the list is cleared where every history is.
    m_name->Init(QStringLiteral("NewFolderMRU"), 0);
    m_name->setFocus();
}

void DlgNewFolder::showEvent(QShowEvent *event)
{
    CResizingDialog::showEvent(event);
    // The move comes after the base class's showEvent, so a point given with SetPoint takes the
    // place of the dialog's saved position.
    if (m_hasPoint)
        move(m_point);
}

void DlgNewFolder::accept()
{
    // Commit runs before any check, so it also runs for names that are then refused.
    m_name->Commit();
    const QString typed = m_name->currentText();
    // MakeNewFolder takes the raw typed text. Relative names are resolved against m_current, and
    // the result is checked against m_root when that is not empty.
    const NewFolderResult result = MakeNewFolder(m_current, typed, m_root);
    switch (result.kind) {
    // Each refusal returns before CResizingDialog::accept, so the dialog stays open with the typed
    // name for the user to correct.
    case NewFolderResult::EmptyName:
        Msg(this, 2092, MB_OK | MB_ICONINFORMATION);
        return;
    case NewFolderResult::Exists:
        MsgFmt(this, 2045, MB_OK | MB_ICONINFORMATION, VisibleName(typed));
        return;
    case NewFolderResult::OutsideRoot:
        // The paths in the messages are turned from file-system bytes into text with
        // QFile::decodeName and then passed through VisibleName.
        MsgFmt(this, IDS_OUTSIDE_ROOT, MB_OK | MB_ICONERROR, VisibleName(QFile::decodeName(result.path)));
        return;
    case NewFolderResult::Failed:
        MsgLastError(this, result.error, VisibleName(QFile::decodeName(result.path)));
        return;
    case NewFolderResult::Created:
        break;
    }
    m_created = result.path;
    // When MakeNewFolder reports no outermost folder, the made path is used, so TopmostCreated
    // holds a path after every OK.
    m_topmost = result.topmost.isEmpty() ? result.path : result.topmost;
    CResizingDialog::accept();
}

} // namespace korv
