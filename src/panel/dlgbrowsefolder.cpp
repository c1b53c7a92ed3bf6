/*
 * Builds the Go to Folder dialog: a two-column list of special folders above a history combo box
 * for a typed folder or command. The list is filled from GoToFolderRows, leaving out the numbers
 * in m_hidden and, when a root is set, rows outside it. Selecting a row writes its path into the
 * box, typing in the box clears the selection, and the row matching the box's text is selected at
 * start and after SetRoot. m_filling keeps onSelectionChanged from overwriting the box while the
 * code itself refills or selects. Hide and Unhide edit m_hidden, refill and emit hiddenChanged so
 * the caller can keep the new set.
 */
#include "panel/dlgbrowsefolder.h"
#include "companion/htmlhelp.h"

#include "companion/pathutil.h"
#include "mainframe/histcombo.h"
#include "panel/gotofolderlist.h"
#include "panel/gotoinput.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace korv {

namespace {

// Both values sit on column 0 of each item: the folder's number and its path as listed.
constexpr int kCsidlRole = Qt::UserRole;
constexpr int kPathRole = Qt::UserRole + 1;

// Searches every row, hidden ones included, so the Unhide menu can still name a hidden folder; an
// unknown number gives an empty string, which callers replace with the number.
QString rowText(int csidl)
{
    for (const GoToFolderRow &row : AllGoToFolderRows()) {
        if (row.csidl == csidl)
            return row.text;
    }
    return {};
}

// Doubles each ampersand so the folder name is not read as a mnemonic: "A&B" becomes "A&&B" and
// shows as "A&B".
QString menuText(QString text)
{
    return text.replace(u'&', QStringLiteral("&&"));
}

} // namespace

DlgBrowseFolder::DlgBrowseFolder(const QString &text, const QList<quint32> &hidden, QWidget *parent)
    : QDialog(parent)
    , m_hidden(hidden)
{
    setWindowTitle(tr("Go to Folder"));
    SetHelpId(this, 902);
    setObjectName(QStringLiteral("DlgGoto"));
    auto *layout = new QVBoxLayout(this);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("1197"));
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({tr("Special folder"), tr("Path")});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->header()->setStretchLastSection(true);
    layout->addWidget(m_list, 1);

    auto *label = new QLabel(tr("&Folder or command:"), this);
    layout->addWidget(label);
    m_combo = new CHistComboBox(this);
    m_combo->setObjectName(QStringLiteral("1023"));
    m_combo->Init(QStringLiteral("GoToFolderMRU"), CHistComboBox::OfferClear | CHistComboBox::DeleteRemoves);
    m_combo->EnablePathCompletion(PathCompleter::Offer::Folders);
    m_combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    label->setBuddy(m_combo);
    layout->addWidget(m_combo);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &DlgBrowseFolder::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &DlgBrowseFolder::reject);

    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &DlgBrowseFolder::onSelectionChanged);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { accept(); });
    connect(m_list, &QWidget::customContextMenuRequested, this, &DlgBrowseFolder::onContextMenu);
    // Typing makes the box's text the user's own: no special folder stands for it any more.
    connect(m_combo->lineEdit(), &QLineEdit::textEdited, m_list, &QTreeWidget::clearSelection);

    // Nothing is selected by fill; selectMatching then picks the row whose path equals the given
    // text, without rewriting that text.
    fill(-1);
    SetText(text);
    selectMatching(text);
    m_combo->setFocus();
    m_combo->lineEdit()->selectAll();
    resize(560, 420);
}

void DlgBrowseFolder::fill(int select)
{
    // While set, selection changes from clearing and refilling do not copy a row's path into the
    // box.
    m_filling = true;
    m_list->clear();
    const QIcon folder = QIcon::fromTheme(QStringLiteral("folder"));
    for (const GoToFolderRow &row : GoToFolderRows(m_hidden)) {
        // With a root, only rows that isPathUnder places under it are listed; an empty root lists
        // all.
        if (!m_root.isEmpty() && !isPathUnder(row.path, m_root))
            continue;
        auto *item = new QTreeWidgetItem(m_list, {row.text, row.path});
        item->setIcon(0, folder);
        item->setData(0, kCsidlRole, row.csidl);
        item->setData(0, kPathRole, row.path);
        item->setToolTip(0, row.path);
        // Callers pass -1 when no row should come back selected.
        if (row.csidl == select)
            item->setSelected(true);
    }
    m_list->resizeColumnToContents(0);
    m_filling = false;
}

void DlgBrowseFolder::SetRoot(const QString &root)
{
    m_root = root;
    m_combo->SetCompletionRoot(root);
    fill(-1);
    // After a refill, the row for the box's text is selected again if it is still listed.
    selectMatching(m_combo->currentText());
}

void DlgBrowseFolder::selectMatching(const QString &text)
{
    // A case-sensitive match first: on this system two folders may differ by case alone.
    const QString wanted = QDir::cleanPath(text);
    for (Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
        for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
            QTreeWidgetItem *item = m_list->topLevelItem(i);
            if (item->data(0, kPathRole).toString().compare(wanted, cs) == 0) {
                // setCurrentItem also selects; the guard keeps the row's path, which may differ in
                // case, from replacing the typed text.
                m_filling = true;
                m_list->setCurrentItem(item);
                m_filling = false;
                return;
            }
        }
    }
}

QString DlgBrowseFolder::Text() const
{
    QString text = m_combo->currentText();
    // The history's clear entry stands for no text at all.
    if (text == CHistComboBox::ClearEntryText())
        return {};
    // "/a/b/" and "/a/b" are one folder and one history entry; a command ending in "/" keeps it.
    if (text.size() > 1 && text.endsWith(u'/')) {
        QString trimmed = text;
        // Every trailing slash goes but one character is kept: "/a/b//" becomes "/a/b" and "//"
        // becomes "/".
        while (trimmed.size() > 1 && trimmed.endsWith(u'/'))
            trimmed.chop(1);
        const QString path = ExpandGoToText(trimmed);
        // Only a trimmed text naming an existing directory, resolved against m_base when relative,
        // is returned trimmed; anything else keeps its slash.
        if (QFileInfo(QDir::isAbsolutePath(path) ? path : QString(m_base + u'/' + path)).isDir())
            return trimmed;
    }
    return text;
}

void DlgBrowseFolder::SetText(const QString &text)
{
    m_combo->setEditText(text);
}

QList<int> DlgBrowseFolder::ShownFolders() const
{
    QList<int> out;
    // Numbers come in list order, so hidden and out-of-root folders are absent.
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        out.append(m_list->topLevelItem(i)->data(0, kCsidlRole).toInt());
    return out;
}

int DlgBrowseFolder::SelectedFolder() const
{
    const QList<QTreeWidgetItem *> selected = m_list->selectedItems();
    // With single selection at most one item is selected.
    return selected.isEmpty() ? -1 : selected.front()->data(0, kCsidlRole).toInt();
}

void DlgBrowseFolder::SelectFolder(int csidl)
{
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_list->topLevelItem(i);
        if (item->data(0, kCsidlRole).toInt() == csidl) {
            // Not guarded by m_filling, so the selection handler writes the row's path into the
            // box; an unlisted number leaves everything unchanged.
            m_list->setCurrentItem(item);
            return;
        }
    }
}

void DlgBrowseFolder::onSelectionChanged()
{
    if (m_filling)
        return;
    const QList<QTreeWidgetItem *> selected = m_list->selectedItems();
    if (!selected.isEmpty())
        SetText(selected.front()->data(0, kPathRole).toString());
}

// The menu is parented to the dialog; for -1 it holds only the Unhide submenu and is empty when
// nothing is hidden.
QMenu *DlgBrowseFolder::BuildContextMenu(int csidl)
{
    auto *menu = new QMenu(this);
    if (csidl >= 0) {
        const QString text = menuText(rowText(csidl));
        QAction *go = menu->addAction(tr("&Go to %1").arg(text));
        menu->setDefaultAction(go);
        // Go selects the row, which fills the box with its path, and then accepts.
        connect(go, &QAction::triggered, this, [this, csidl] {
            SelectFolder(csidl);
            accept();
        });
        QAction *hide = menu->addAction(tr("&Hide %1").arg(text));
        connect(hide, &QAction::triggered, this, [this, csidl] { Hide(csidl); });
    }
    if (!m_hidden.isEmpty()) {
        QMenu *unhide = menu->addMenu(tr("&Unhide"));
        for (quint32 hidden : std::as_const(m_hidden)) {
            const int number = int(hidden);
            const QString text = rowText(number);
            QAction *a = unhide->addAction(menuText(text.isEmpty() ? QString::number(number) : text));
            connect(a, &QAction::triggered, this, [this, number] { Unhide(number); });
        }
        // Unhide all is offered only when two or more folders are hidden.
        if (m_hidden.size() > 1) {
            unhide->addSeparator();
            connect(unhide->addAction(tr("&Unhide all")), &QAction::triggered, this, &DlgBrowseFolder::UnhideAll);
        }
    }
    return menu;
}

void DlgBrowseFolder::onContextMenu(const QPoint &pos)
{
    QTreeWidgetItem *item = m_list->itemAt(pos);
    QMenu *menu = BuildContextMenu(item ? item->data(0, kCsidlRole).toInt() : -1);
    // An empty menu is not shown; deleteLater runs either way so menus parented to the dialog do
    // not pile up.
    if (!menu->isEmpty())
        menu->exec(m_list->viewport()->mapToGlobal(pos));
    menu->deleteLater();
}

void DlgBrowseFolder::Hide(int csidl)
{
    // An already hidden number changes nothing and emits no signal.
    if (m_hidden.contains(quint32(csidl)))
        return;
    m_hidden.append(quint32(csidl));
    fill(-1);
    Q_EMIT hiddenChanged(m_hidden);
}

void DlgBrowseFolder::Unhide(int csidl)
{
    // removeOne returns false for a number that was not hidden, so nothing is refilled or emitted.
    if (!m_hidden.removeOne(quint32(csidl)))
        return;
    // fill selects the row with m_filling set, which leaves the box alone; the loop below makes
    // the row current and writes its path itself. A row outside the root is not found and the text
    // stays.
    fill(csidl);
    Q_EMIT hiddenChanged(m_hidden);
    // The folder comes back chosen, as if the user had picked it.
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_list->topLevelItem(i);
        if (item->data(0, kCsidlRole).toInt() == csidl) {
            m_list->setCurrentItem(item);
            SetText(item->data(0, kPathRole).toString());
        }
    }
}

void DlgBrowseFolder::UnhideAll()
{
    if (m_hidden.isEmpty())
        return;
    m_hidden.clear();
    fill(-1);
    Q_EMIT hiddenChanged(m_hidden);
}

void DlgBrowseFolder::accept()
{
    // The cleaned text is put back into the box before Commit, so the history receives the trimmed
    // form.
    const QString text = Text();
    m_combo->setEditText(text);
    m_combo->Commit();
    QDialog::accept();
}

} // namespace korv
