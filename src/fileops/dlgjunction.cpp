/*
 * Creates a link named by the user inside a folder, pointing to a given target. DoDlgJunctionPoint
 * refuses a target that is empty or not absolute, runs the dialog modally and hands back its Name
 * on acceptance. accept checks the name and, when a root is given, that the target lies under it,
 * then calls createLinkIn with exact naming. It keeps the dialog open with a message on any
 * failure and stores the created path on success.
 */
#include "fileops/dlgjunction.h"

#include "companion/msgbox.h"
#include "companion/pathutil.h"
#include "companion/shell/links.h"
#include "companion/visiblename.h"
#include "fileops/strids.h"
#include "settings/frameopts.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cerrno>

namespace korv {

DlgJunctionPoint::DlgJunctionPoint(FrameOpts &frame, const QByteArray &folder, const QByteArray &target,
                                   const QByteArray &root, QWidget *parent)
    : CResizingDialog(frame, FrameOpts::DlgJunctionPoint, parent)
    , m_folder(folder)
    , m_target(target)
    , m_root(root)
{
    setObjectName(QStringLiteral("DlgJunctionPoint"));
    setWindowTitle(tr("New Junction Point"));

    const auto shown = [this](const QByteArray &path, const char *name) {
        auto *edit = new QLineEdit(VisibleName(QFile::decodeName(path)), this);
        edit->setObjectName(QLatin1String(name));
        edit->setReadOnly(true);
        return edit;
    };
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("Folder:"), this), 0, 0);
    grid->addWidget(shown(folder, "folder"), 0, 1);
    grid->addWidget(new QLabel(tr("Leads to:"), this), 1, 0);
    grid->addWidget(shown(target, "target"), 1, 1);
    // The target's own name is what a user most often wants the link to be called.
    const QByteArray targetName = target.mid(target.lastIndexOf('/') + 1);
    m_name = new QLineEdit(QFile::decodeName(targetName), this);
    m_name->setObjectName(QStringLiteral("name"));
    auto *nameLabel = new QLabel(tr("&Name:"), this);
    nameLabel->setBuddy(m_name);
    grid->addWidget(nameLabel, 2, 0);
    grid->addWidget(m_name, 2, 1);
    grid->setColumnStretch(1, 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ok"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &DlgJunctionPoint::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &DlgJunctionPoint::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addWidget(buttons);
    setMinimumWidth(460);
    // The proposed name is selected so typing replaces it.
    m_name->selectAll();
    m_name->setFocus();
}

void DlgJunctionPoint::accept()
{
    const QString text = m_name->text();
    // An empty name only shows a message; the dialog stays open.
    if (text.isEmpty()) {
        Msg(this, IDS_JUNCTION_EMPTY, MB_OK | MB_ICONINFORMATION);
        return;
    }
    const QByteArray name = QFile::encodeName(text);
    // The checks run on the encoded bytes: ".", "..", a slash or a NUL cannot be a single entry
    // name.
    if (name == "." || name == ".." || name.contains('/') || name.contains('\0')) {
        MsgFmt(this, IDS_JUNCTION_BAD_NAME, MB_OK | MB_ICONINFORMATION, VisibleName(text));
        return;
    }
    // The root check applies only when a root was given.
    if (!m_root.isEmpty() && !isNativePathUnder(m_target, m_root)) {
        MsgFmt(this, IDS_OUTSIDE_ROOT, MB_OK | MB_ICONERROR, VisibleName(QFile::decodeName(m_target)));
        return;
    }
    int error = 0;
    // Exact naming reports a name that is already taken as EEXIST, which gets its own message;
    // other errno values go to MsgLastError.
    const QByteArray made = createLinkIn(m_folder, m_target, name, LinkNaming::Exact, &error);
    if (made.isEmpty()) {
        if (error == EEXIST)
            MsgFmt(this, IDS_JUNCTION_EXISTS, MB_OK | MB_ICONINFORMATION, VisibleName(text));
        else
            MsgLastError(this, error, VisibleName(text));
        return;
    }
    m_made = QFile::decodeName(made);
    CResizingDialog::accept();
}

bool DoDlgJunctionPoint(QWidget *owner, FrameOpts &frame, const QByteArray &folder, const QByteArray &target,
                        const QByteArray &root, QString *name)
{
    // A relative or empty target is refused before the dialog is built.
    if (target.isEmpty() || !target.startsWith('/')) {
        Msg(owner, IDS_JUNCTION_NO_TARGET, MB_OK | MB_ICONINFORMATION);
        return false;
    }
    DlgJunctionPoint dlg(frame, folder, target, root, owner);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    *name = dlg.Name();
    return true;
}

} // namespace korv
