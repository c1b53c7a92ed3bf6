/*
 * A modal folder picker built around a FolderBar whose tree is rooted at `root`. When `start` is
 * at or under the root, the dialog walks down to it: revealStep calls SelectFolder each time the
 * model reports a listing, until the target is selected. OK is enabled only while the current row
 * is a real folder and not a pending one, and the label below shows that folder's shell name.
 * BrowseForFolder runs the dialog and returns the chosen folder, or nothing on cancel.
 */
#include "panel/folderchooser.h"

#include "companion/shell/namespace.h"
#include "panel/folderbar.h"
#include "panel/foldertreemodel.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace korv {

DlgFolderChooser::DlgFolderChooser(const QString &prompt, const std::optional<PIDL> &start, const PIDL &root,
                                   QWidget *parent)
    : QDialog(parent)
    , m_bar(new FolderBar(this))
    , m_path(new QLabel(this))
{
    setObjectName(QStringLiteral("BrowseForFolder"));
    setWindowTitle(tr("Browse for Folder"));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(prompt, this);
    label->setWordWrap(true);
    layout->addWidget(label);
    // No sizing border in a dialog. Nothing connects leaveRequested here, so FolderBar lets Tab
    // move focus as usual.
    m_bar->SetSizingBorder(false);
    layout->addWidget(m_bar, 1);
    m_path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_path->setTextFormat(Qt::PlainText);
    layout->addWidget(m_path);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(360, 440);

    FolderTreeModel &model = m_bar->Model();
    model.setRoot(root);
    QTreeView *tree = m_bar->Tree();
    connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, this, &DlgFolderChooser::onCurrentChanged);
    // Enter and a double click choose; a click only selects.
    tree->installEventFilter(this);
    connect(tree, &QTreeView::doubleClicked, this, [this] {
        if (m_ok->isEnabled())
            accept();
    });
    // A view not laid out yet only notes the expansion, so the root's listing is asked for
    // directly.
    tree->expand(model.rootIndex());
    model.fetchMore(model.rootIndex());
    tree->setCurrentIndex(model.rootIndex());
    // A start outside the root is ignored, and the dialog stays at the root.
    if (start && (PIDL::CompareAbs(*start, root) == 0 || root.isAncestorOf(*start))) {
        m_start = *start;
        m_revealing = true;
        // Each listing on the way brings the next step.
        connect(&model, &FolderTreeModel::listed, this, &DlgFolderChooser::revealStep);
        // The first step runs at once; if the target is already listed it is selected right away.
        revealStep();
    }
    // Run once directly, so OK and the path match the current row even if no change signal fired.
    onCurrentChanged();
    tree->setFocus();
}

bool DlgFolderChooser::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_bar->Tree() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // This filter was installed after FolderBar's, so Qt calls it first. Returning true keeps
        // FolderBar from emitting folderChosen for Enter, even when OK is disabled.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (m_ok->isEnabled())
                accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void DlgFolderChooser::revealStep()
{
    // Once the target is selected, later listings, such as the user expanding folders, no longer
    // pull the selection back.
    if (m_revealing && m_bar->SelectFolder(m_start))
        m_revealing = false;
}

std::optional<PIDL> DlgFolderChooser::Folder() const
{
    const QModelIndex current = m_bar->Tree()->currentIndex();
    // A pending row stands for no folder yet.
    if (!current.isValid() || m_bar->Model().isPending(current))
        return std::nullopt;
    return m_bar->Model().pidlOf(current);
}

void DlgFolderChooser::onCurrentChanged()
{
    const std::optional<PIDL> folder = Folder();
    m_ok->setEnabled(folder.has_value());
    m_path->setText(folder ? GetShellNameOf(*folder, ShellName::Folder) : QString());
}

std::optional<PIDL> BrowseForFolder(QWidget *parent, const QString &prompt, const std::optional<PIDL> &start,
                                    const PIDL &root)
{
    DlgFolderChooser dialog(prompt, start, root, parent);
    // Folder is read after exec; accept happens only while OK is enabled, that is, while Folder
    // had a value.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Folder();
}

} // namespace korv
