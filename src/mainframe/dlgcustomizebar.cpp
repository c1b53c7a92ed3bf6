/*
 * Edits a FrameBar's button layout with two lists: the buttons not on the bar, headed by a
 * separator that is always there, and the bar's current sequence. Each item stores its command
 * number under kCommandRole, with 0 meaning a separator. Every add, remove or move rebuilds a
 * BarLayout from the current list and applies it to the bar at once, so the bar follows the dialog
 * as it is edited. Reset asks the bar for its default layout and refills both lists, and done
 * stores the layout however the dialog closes.
 */
#include "mainframe/dlgcustomizebar.h"
#include "companion/htmlhelp.h"
#include "mainframe/framebar.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace korv {

namespace {

constexpr int kCommandRole = Qt::UserRole;

// A null item gives -1, which no button uses; callers pass items from rows they have already
// checked.
int commandOf(const QListWidgetItem *item)
{
    return item ? item->data(kCommandRole).toInt() : -1;
}

} // namespace

DlgCustomizeBar::DlgCustomizeBar(FrameBar &bar, QWidget *parent)
    : QDialog(parent)
    , m_bar(bar)
{
    setWindowTitle(tr("Customize Toolbar"));
    m_available = new QListWidget(this);
    m_current = new QListWidget(this);
    for (QListWidget *list : {m_available, m_current}) {
        list->setIconSize(QSize(16, 16));
        list->setMinimumWidth(220);
        list->setMinimumHeight(300);
    }

    m_add = new QPushButton(tr("&Add ->"), this);
    m_remove = new QPushButton(tr("<- &Remove"), this);
    m_up = new QPushButton(tr("Move &Up"), this);
    m_down = new QPushButton(tr("Move &Down"), this);
    auto *reset = new QPushButton(tr("R&eset"), this);
    auto *close = new QPushButton(tr("&Close"), this);
    close->setDefault(true);
    // The same help number 39451 is registered here and opened by the Help button below.
    SetHelpId(this, 39451);

    auto *middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(m_add);
    middle->addWidget(m_remove);
    middle->addStretch();

    auto *side = new QVBoxLayout;
    side->addWidget(close);
    side->addWidget(reset);
    // The Help button is only added when help is available.
    if (HasHelp()) {
        auto *help = new QPushButton(tr("&Help"), this);
        help->setObjectName(QStringLiteral("help"));
        connect(help, &QPushButton::clicked, this, [this] { CSHtmlHelp(this, 39451); });
        side->addWidget(help);
    }
    side->addSpacing(12);
    side->addWidget(m_up);
    side->addWidget(m_down);
    side->addStretch();

    auto *grid = new QGridLayout(this);
    auto *availableLabel = new QLabel(tr("A&vailable toolbar buttons:"), this);
    availableLabel->setBuddy(m_available);
    auto *currentLabel = new QLabel(tr("Current &toolbar buttons:"), this);
    currentLabel->setBuddy(m_current);
    grid->addWidget(availableLabel, 0, 0);
    grid->addWidget(currentLabel, 0, 2);
    grid->addWidget(m_available, 1, 0);
    grid->addLayout(middle, 1, 1);
    grid->addWidget(m_current, 1, 2);
    grid->addLayout(side, 1, 3);

    connect(m_add, &QPushButton::clicked, this, &DlgCustomizeBar::AddSelected);
    connect(m_remove, &QPushButton::clicked, this, &DlgCustomizeBar::RemoveSelected);
    connect(m_up, &QPushButton::clicked, this, [this] { MoveSelected(-1); });
    connect(m_down, &QPushButton::clicked, this, [this] { MoveSelected(1); });
    connect(reset, &QPushButton::clicked, this, &DlgCustomizeBar::Reset);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_available, &QListWidget::itemDoubleClicked, this, &DlgCustomizeBar::AddSelected);
    connect(m_current, &QListWidget::itemDoubleClicked, this, &DlgCustomizeBar::RemoveSelected);
    connect(m_available, &QListWidget::currentRowChanged, this, &DlgCustomizeBar::updateButtons);
    connect(m_current, &QListWidget::currentRowChanged, this, &DlgCustomizeBar::updateButtons);

    fillLists();
}

QListWidgetItem *DlgCustomizeBar::makeItem(int command) const
{
    // A separator has a fixed label and no icon; other items take the bar's icon and text for
    // their command.
    auto *item = command == 0 ? new QListWidgetItem(tr("Separator")) : new QListWidgetItem(BarButtonIcon(command), BarButtonText(command));
    item->setData(kCommandRole, command);
    return item;
}

void DlgCustomizeBar::fillLists()
{
    const BarLayout layout = m_bar.Layout();
    m_available->clear();
    m_current->clear();
    // The separator is always available; every other button at most once on the bar.
    m_available->addItem(makeItem(0));
    // The available list stays in ButtonSet order after the separator, which RemoveSelected relies
    // on to put buttons back in place.
    for (const BarButtonDef &def : m_bar.ButtonSet()) {
        if (!layout.contains(quint16(def.command)))
            m_available->addItem(makeItem(def.command));
    }
    for (const quint16 command : layout)
        m_current->addItem(makeItem(command));
    m_available->setCurrentRow(0);
    // The current list may be empty, and -1 leaves it without a current row.
    m_current->setCurrentRow(m_current->count() ? 0 : -1);
    updateButtons();
}

void DlgCustomizeBar::applyToBar()
{
    // Each row's command is stored as quint16, the layout's element type.
    BarLayout layout;
    for (int i = 0; i < m_current->count(); ++i)
        layout.append(quint16(commandOf(m_current->item(i))));
    // A bar emptied here is applied as empty, not as the lone-0 layout value it is stored as.
    m_bar.ApplyLayout(layout.isEmpty() ? BarLayout{0} : layout);
    updateButtons();
}

void DlgCustomizeBar::AddSelected()
{
    QListWidgetItem *item = m_available->currentItem();
    if (!item)
        return;
    // The separator item is never taken out of the available list, so separators can be added any
    // number of times.
    const int command = commandOf(item);
    // Inserted before the selected button, as the bar's own customizing does.
    const int at = m_current->currentRow() < 0 ? m_current->count() : m_current->currentRow();
    if (command != 0)
        delete m_available->takeItem(m_available->row(item));
    m_current->insertItem(at, makeItem(command));
    m_current->setCurrentRow(at);
    applyToBar();
}

void DlgCustomizeBar::RemoveSelected()
{
    const int row = m_current->currentRow();
    if (row < 0)
        return;
    const int command = commandOf(m_current->item(row));
    delete m_current->takeItem(row);
    if (command != 0) {
        // Back among the available ones at its place in image order.
        int at = 1;
        for (const BarButtonDef &def : m_bar.ButtonSet()) {
            if (def.command == command)
                break;
            if (at < m_available->count() && commandOf(m_available->item(at)) == def.command)
                ++at;
        }
        m_available->insertItem(at, makeItem(command));
    }
    // After removing the last row, qMin picks the new last one; an emptied list gives -1 and no
    // current row.
    m_current->setCurrentRow(qMin(row, m_current->count() - 1));
    applyToBar();
}

// `by` is -1 for Move Up and +1 for Move Down; a move past either end is ignored. takeItem hands
// the item back, so it is reinserted rather than deleted.
void DlgCustomizeBar::MoveSelected(int by)
{
    const int row = m_current->currentRow();
    const int to = row + by;
    if (row < 0 || to < 0 || to >= m_current->count())
        return;
    QListWidgetItem *item = m_current->takeItem(row);
    m_current->insertItem(to, item);
    m_current->setCurrentRow(to);
    applyToBar();
}

// The lists are rebuilt from the bar's layout after the reset, not from the dialog's own state.
void DlgCustomizeBar::Reset()
{
    m_bar.ResetLayout();
    fillLists();
}

// Up needs a row above the current one, Down a row below it; Add depends only on the available
// list's current item.
void DlgCustomizeBar::updateButtons()
{
    const int row = m_current->currentRow();
    m_add->setEnabled(m_available->currentItem() != nullptr);
    m_remove->setEnabled(row >= 0);
    m_up->setEnabled(row > 0);
    m_down->setEnabled(row >= 0 && row + 1 < m_current->count());
}

// Edits were already applied to the bar one by one; StoreLayout runs once here, for accept, reject
// or closing alike.
void DlgCustomizeBar::done(int result)
{
    // However the dialog ends, the bar keeps what it shows now.
    m_bar.StoreLayout();
    QDialog::done(result);
}

} // namespace korv
