/*
 * Builds a modal folder picker from a file model that lists directories only, a sort-filter proxy
 * that drops links leading out of the roots, and a tree view rooted at one root at a time. The
 * constructor resolves the roots physically, drops nested and duplicate ones, and falls back to
 * "/" when none remain; the combo box switches roots through ShowRoot. Because the model loads
 * directories asynchronously, each directoryLoaded signal expands and scrolls to the current item
 * again until the user presses in the tree. Folder reads the current item, falling back to the
 * shown root, and the label under the tree mirrors it.
 */
#include "mainframe/dlgchoosefolder.h"

#include "companion/pathutil.h"
#include "companion/shell/folderentries.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace korv {

// Leaves out the links that lead out of every root. Everything else under the shown root lies
// under it by construction: the roots are resolved physically, so no folder on the way is a link.
class DlgChooseFolder::Filter : public QSortFilterProxyModel
{
public:
    Filter(const QStringList &roots, QObject *parent)
        : QSortFilterProxyModel(parent)
        , m_roots(roots)
    {
    }

protected:
    // With no roots every row passes; otherwise a row that is not a link passes at once, and a
    // link passes only when isPathUnder places its model path under at least one root.
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        if (m_roots.isEmpty())
            return true;
        auto *model = static_cast<QFileSystemModel *>(sourceModel());
        const QModelIndex index = model->index(row, 0, parent);
        if (!model->fileInfo(index).isSymLink())
            return true;
        const QString path = model->filePath(index);
        return std::any_of(m_roots.cbegin(), m_roots.cend(), [&](const QString &root) { return isPathUnder(path, root); });
    }

private:
    QStringList m_roots;
};

DlgChooseFolder::DlgChooseFolder(const QString &title, const QString &start, const QStringList &roots, QWidget *parent)
    : QDialog(parent)
    , m_icons(std::make_unique<NameOnlyIconProvider>())
{
    setWindowTitle(title);
    setObjectName(QStringLiteral("DlgChooseFolder"));
    // Duplicates are removed only after resolving, so two spellings that resolve to one folder end
    // up as one entry.
    for (const QString &root : roots) {
        const QString physical = resolvePhysical(root);
        // An unusable root still confines: nothing is offered rather than everything.
        m_roots.append(physical.isEmpty() ? root : physical);
    }
    // A root inside another one adds nothing the outer one does not show.
    QStringList outer;
    // Worked example: roots /home/a, /home/a/b and /home/a give outer = [/home/a], since /home/a/b
    // is inside and the second /home/a is already taken. The separate "/" test is needed because
    // other + '/' would be "//", and "/" swallows every other root.
    for (const QString &root : std::as_const(m_roots)) {
        const bool inside = std::any_of(m_roots.cbegin(), m_roots.cend(), [&](const QString &other) {
            return other != root && (other == QLatin1String("/") || root.startsWith(other + u'/'));
        });
        if (!inside && !outer.contains(root))
            outer.append(root);
    }
    m_roots = outer;
    // confined is read before "/" is substituted, so an unconfined dialog hands the filter an
    // empty list and every row passes.
    const bool confined = !m_roots.isEmpty();
    if (!confined)
        m_roots = {QStringLiteral("/")};

    auto *layout = new QVBoxLayout(this);
    m_rootBox = new QComboBox(this);
    m_rootBox->addItems(m_roots);
    m_rootBox->setVisible(m_roots.size() > 1);
    layout->addWidget(m_rootBox);

    // Read-only keeps the tree from renaming or moving folders; the filter leaves out files and
    // the . and .. entries.
    m_model = new QFileSystemModel(this);
    m_model->setIconProvider(m_icons.get());
    m_model->setFilter(QDir::Dirs | QDir::NoDotAndDotDot);
    m_model->setReadOnly(true);
    m_filter = new Filter(confined ? m_roots : QStringList(), this);
    m_filter->setSourceModel(m_model);
    m_filter->setSortCaseSensitivity(Qt::CaseInsensitive);

    m_tree = new QTreeView(this);
    m_tree->setModel(m_filter);
    // Only the name column stays visible; the model's other columns are hidden.
    for (int column = 1; column < m_model->columnCount(); ++column)
        m_tree->hideColumn(column);
    m_tree->setHeaderHidden(true);
    m_tree->setSortingEnabled(true);
    m_tree->sortByColumn(0, Qt::AscendingOrder);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(m_tree, 1);

    m_path = new QLabel(this);
    m_path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_path->setTextFormat(Qt::PlainText);
    layout->addWidget(m_path);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_rootBox, qOverload<int>(&QComboBox::activated), this, &DlgChooseFolder::ShowRoot);
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, &DlgChooseFolder::updatePathLabel);
    // The folders on the way to the start arrive one listing after another and are sorted in
    // then: keep the start in sight until the user picks something else.
    connect(m_model, &QFileSystemModel::directoryLoaded, this, [this] {
        if (!m_userMoved)
            revealCurrent();
    });
    // Any mouse press stops the automatic reveal, even one that leaves the current item as it was.
    connect(m_tree, &QAbstractItemView::pressed, this, [this] { m_userMoved = true; });

    // The start when it lies under a root (and exists), else the top of the first root.
    const QString wanted = start.isEmpty() ? QString() : resolvePhysical(start);
    // When no root holds the start, the first root is shown.
    int startRoot = 0;
    for (int i = 0; i < m_roots.size(); ++i) {
        if (!wanted.isEmpty() && isPathUnder(wanted, m_roots.at(i)))
            startRoot = i;
    }
    ShowRoot(startRoot);
    // The isDir test keeps a file or a missing path from being selected; SelectFolder then checks
    // the root again.
    if (!wanted.isEmpty() && isPathUnder(wanted, m_roots.at(startRoot)) && QFileInfo(wanted).isDir())
        SelectFolder(wanted);
    resize(440, 480);
}

// Deleting the model here, in the body, happens before members are destroyed, so m_icons outlives
// it; as a plain child it would only be deleted by QObject's destructor, after m_icons is gone.
DlgChooseFolder::~DlgChooseFolder()
{
    // The model's gatherer thread asks the icon provider until the model is gone.
    delete m_model;
}

// An empty box has index -1, which falls back to the first root; after construction m_roots always
// holds at least one entry.
QString DlgChooseFolder::ShownRoot() const
{
    return m_roots.value(m_rootBox->currentIndex(), m_roots.value(0));
}

// Out-of-range indices are ignored. The current item is cleared so that Folder reports the new
// root until the user picks a folder under it.
void DlgChooseFolder::ShowRoot(int index)
{
    if (index < 0 || index >= m_roots.size())
        return;
    m_rootBox->setCurrentIndex(index);
    const QString root = m_roots.at(index);
    m_model->setRootPath(root);
    m_tree->setRootIndex(m_filter->mapFromSource(m_model->index(root)));
    m_tree->setCurrentIndex({});
    m_tree->clearSelection();
    updatePathLabel();
}

// The path must lie strictly below the shown root: the root is the tree's root index, not an item,
// and Folder already reports it when nothing is current. The proxy index is invalid when the
// filter has dropped the row.
void DlgChooseFolder::SelectFolder(const QString &path)
{
    const QString physical = resolvePhysical(path);
    if (physical.isEmpty() || !isPathUnder(physical, ShownRoot()) || physical == ShownRoot())
        return;
    const QModelIndex index = m_filter->mapFromSource(m_model->index(physical));
    if (!index.isValid())
        return;
    m_tree->setCurrentIndex(index);
    revealCurrent();
}

// Expands each ancestor up to, but not including, the tree's root index, then scrolls; rows that
// are still loading make later calls from directoryLoaded necessary.
void DlgChooseFolder::revealCurrent()
{
    const QModelIndex current = m_tree->currentIndex();
    if (!current.isValid())
        return;
    for (QModelIndex parent = current.parent(); parent.isValid() && parent != m_tree->rootIndex(); parent = parent.parent())
        m_tree->expand(parent);
    m_tree->scrollTo(current);
}

// The current index belongs to the proxy and is mapped back to the file model to get its path.
QString DlgChooseFolder::Folder() const
{
    const QModelIndex current = m_tree->currentIndex();
    if (current.isValid())
        return m_model->filePath(m_filter->mapToSource(current));
    return ShownRoot();
}

void DlgChooseFolder::updatePathLabel()
{
    m_path->setText(Folder());
}

// On OK the result is never empty, since Folder falls back to the shown root.
QString DlgChooseFolder::Choose(QWidget *parent, const QString &title, const QString &start, const QStringList &roots)
{
    DlgChooseFolder dialog(title, start, roots, parent);
    return dialog.exec() == QDialog::Accepted ? dialog.Folder() : QString();
}

} // namespace korv
