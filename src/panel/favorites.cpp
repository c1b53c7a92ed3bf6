/*
 * Keeps the favorites list for the main window. The list is loaded from the application's registry
 * key at construction, and written back after Add and after an accepted Organize dialog, with
 * other instances told. Three command ids are routed here, each gated by a policy check. The
 * Favorites menu has fixed Add and Organize items, then one item per favorite made through
 * dyn::FillMenu. Choosing an item posts Choose, which browses the active panel to the favorite's
 * first folder and the passive panel to its second.
 */
#include "panel/favorites.h"

#include "companion/pidllist.h"
#include "companion/regkey.h"
#include "companion/shell/icons.h"
#include "mainframe/appservices.h"
#include "mainframe/dynranges.h"
#include "mainframe/framebar.h"
#include "mainframe/mainframe.h"
#include "panel/dlgfavorites.h"
#include "panel/menuprefix.h"
#include "panel/viewframe.h"
#include "settings/appopts.h"

#include <QCoreApplication>
#include <QMenu>

namespace korv {

namespace {

constexpr int kFavorites = 38113;
constexpr int kAdd = 32825;
constexpr int kOrganize = 32826;
constexpr int kSwitchPanels = 38501;

QString text(const char *source)
{
    return QCoreApplication::translate("korv::Favorites", source);
}

} // namespace

FavoritesPart::FavoritesPart(CMainFrame &frame)
    : m_frame(frame)
{
    Load();
}

ViewFrame *FavoritesPart::activePanel() const
{
    return qobject_cast<ViewFrame *>(m_frame.ActivePanel());
}

ViewFrame *FavoritesPart::passivePanel() const
{
    return qobject_cast<ViewFrame *>(m_frame.PassivePanel());
}

bool FavoritesPart::OnCommand(int id)
{
    switch (id) {
    case kFavorites:
        // When the policy check is on, the command is still reported as handled, so nothing else
        // acts on it.
        if (!m_frame.PolicyOn("DisableMenuFolderFavorites", true)) {
            QMenu *menu = BuildMenu(&m_frame);
            const QPoint at = menuPoint();
            // A runner set for tests takes the place of exec; the menu is freed with deleteLater
            // either way.
            if (m_runMenu)
                m_runMenu(menu, at);
            else
                menu->exec(at);
            menu->deleteLater();
        }
        return true;
    case kAdd:
        if (!m_frame.PolicyOn("DisableMenuFolderFavoritesAdd", true))
            Add();
        return true;
    case kOrganize:
        if (!m_frame.PolicyOn("DisableMenuFolderFavoritesOrganize", true))
            organize();
        return true;
    default:
        return false;
    }
}

bool FavoritesPart::OnUpdateCommand(int id, CmdState &state)
{
    switch (id) {
    case kFavorites:
    // The state is left as it is, so these two stay as the router set them; returning true claims
    // them.
    case kOrganize:
        return true;
    case kAdd: {
        ViewFrame *panel = activePanel();
        // Add reads the active panel's current folder, so it needs a panel that has a view.
        state.enabled = panel && panel->HasView();
        return true;
    }
    default:
        return false;
    }
}

void FavoritesPart::Load()
{
    m_list.clear();
    RegKey key;
    if (!key.OpenApp(QString(), false))
        return;
    // The counts only bound what is read: favorites are what the blocks really hold.
    std::optional<quint32> count = key.QueryDWORD(QStringLiteral("FavoritesCountEx"));
    // The newer count wins; the older name is read only when the newer one is missing.
    if (!count)
        count = key.QueryDWORD(QStringLiteral("FavoritesCount"));
    // A stored count of 50000 gives a limit of 10000; with no count stored, the limit is also
    // 10000.
    const int limit = count ? int(qMin<quint32>(*count, kMaxFavorites)) : kMaxFavorites;
    // The newer block takes precedence. The legacy folder list is read only when it is absent, and
    // each legacy folder becomes a favorite with only its first folder set.
    if (const std::optional<QByteArray> block = key.QueryBinary(QStringLiteral("FavoritesEx"))) {
        m_list = FavItem::GetList(*block, limit);
        return;
    }
    if (const std::optional<QByteArray> legacy = key.QueryBinary(QStringLiteral("Favorites"))) {
        for (const PIDL &folder : GetPIDLList(*legacy, limit)) {
            FavItem item;
            item.first = folder;
            m_list.append(item);
        }
    }
}

void FavoritesPart::Store()
{
    RegKey key;
    if (!key.OpenApp(QString(), true))
        return;
    const QByteArray block = FavItem::PutList(m_list);
    // Only the newer value names are written, and the legacy ones are deleted, so the next Load
    // takes the FavoritesEx path.
    key.SetDWORD(QStringLiteral("FavoritesCountEx"), quint32(m_list.size()));
    key.DeleteValue(QStringLiteral("FavoritesCount"));
    // With an empty list the block is deleted; a later Load then finds neither block and ends with
    // an empty list.
    if (block.isEmpty())
        key.DeleteValue(QStringLiteral("FavoritesEx"));
    else
        key.SetBinary(QStringLiteral("FavoritesEx"), block);
    key.DeleteValue(QStringLiteral("Favorites"));
    // Synced before the broadcast, so an instance that reloads on the signal reads what was just
    // written.
    RegStore::sync();
    if (m_broadcast)
        m_broadcast();
}

void FavoritesPart::Add()
{
    ViewFrame *panel = activePanel();
    if (!panel || !panel->HasView())
        return;
    const PIDL folder = panel->CurrentFolder();
    // A folder already kept moves to the end with its caption and second folder.
    FavItem item;
    item.first = folder;
    // Favorites are matched by first folder only, and only the first match is moved.
    for (qsizetype i = 0; i < m_list.size(); ++i) {
        if (m_list.at(i).first && PIDL::CompareAbs(*m_list.at(i).first, folder) == 0) {
            item = m_list.takeAt(i);
            break;
        }
    }
    // With [A, B, C], adding B gives [A, C, B], and B keeps its label and second folder.
    m_list.append(item);
    Store();
}

QString FavoritesPart::DisplayText(const FavItem &item) const
{
    // An empty label counts as none.
    if (item.label && !item.label->isEmpty())
        return *item.label;
    if (!item.first)
        return {};
    // With no active panel, a label-less favorite has no text.
    if (ViewFrame *panel = activePanel())
        return panel->DisplayText(*item.first);
    return {};
}

QMenu *FavoritesPart::BuildMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    ViewFrame *panel = activePanel();
    // Icons come from the active panel's view; with no panel the items have empty icons.
    auto icon = [panel](const QString &name) {
        return panel ? panel->View().icons().named(name, QStringLiteral("folder")) : QIcon();
    };
    QAction *add = menu->addAction(icon(QStringLiteral("bookmark-new")), text("&Add to Favorites"));
    add->setData(kAdd);
    QAction *organize = menu->addAction(icon(QStringLiteral("bookmarks-organize")), text("&Organize Favorites..."));
    organize->setData(kOrganize);
    for (QAction *a : {add, organize}) {
        const int id = a->data().toInt();
        CmdState state = m_frame.Router().Update(id);
        a->setEnabled(state.enabled);
        // Posted, as a menu item of the main window is: the command runs once the menu is closed.
        QObject::connect(a, &QAction::triggered, menu, [this, id] {
            QMetaObject::invokeMethod(&m_frame, [this, id] { m_frame.RunCommand(id); }, Qt::QueuedConnection);
        });
    }
    menu->addSeparator();

    // Favorites with nothing to show are dropped for good.
    QStringList names;
    // Walking backwards lets removeAt run without shifting entries not yet visited; m_list itself
    // shrinks here.
    for (qsizetype i = m_list.size() - 1; i >= 0; --i) {
        if (DisplayText(m_list.at(i)).isEmpty())
            m_list.removeAt(i);
    }
    for (const FavItem &item : std::as_const(m_list))
        names.append(DisplayText(item));
    if (names.isEmpty()) {
        QAction *empty = menu->addAction(text("Empty"));
        empty->setEnabled(false);
        return menu;
    }
    // The favorites' actions start after the ones already in the menu: Add, Organize and the
    // separator, so index 3.
    const int first = int(menu->actions().size());
    const int added = dyn::FillMenu(menu, dyn::kFavoriteItems, names);
    const bool shortcuts = panel && panel->App().Opts().opts3().IsOn(AppOpts3::HistoryMenuShortcuts);
    const QList<QAction *> actions = menu->actions();
    QAction *current = nullptr;
    // The names were built in list order, so the i-th added action stands for m_list[i].
    for (int i = 0; i < added; ++i) {
        QAction *a = actions.at(first + i);
        // Numbered from 1: the first favorite gets shortcutPrefix(1).
        if (shortcuts)
            a->setText(shortcutPrefix(i + 1) + a->text());
        a->setIcon(icon(QStringLiteral("folder")));
        const FavItem &item = m_list.at(i);
        // The favorite whose first folder is the panel's current folder becomes the menu's default
        // action.
        if (panel && item.first && PIDL::CompareAbs(*item.first, panel->CurrentFolder()) == 0)
            current = a;
        // Only the index is captured; Choose checks it again, because the list can change before
        // the posted call runs.
        QObject::connect(a, &QAction::triggered, menu, [this, i] {
            QMetaObject::invokeMethod(&m_frame, [this, i] { Choose(i); }, Qt::QueuedConnection);
        });
    }
    if (current)
        menu->setDefaultAction(current);
    return menu;
}

QPoint FavoritesPart::menuPoint() const
{
    // Below the Favorites button of the bar that sent the command; for a key or a menu, at the
    // active panel's popup point.
    for (FrameBar *bar : m_frame.findChildren<FrameBar *>()) {
        if (bar->Serving() == kFavorites) {
            if (const std::optional<QPoint> at = bar->BelowButton(kFavorites))
                return *at;
        }
    }
    if (ViewFrame *panel = activePanel())
        return panel->GetPopupPoint();
    // With neither a bar nor an active panel, the menu opens at the main window's top-left corner.
    return m_frame.mapToGlobal(QPoint(0, 0));
}

void FavoritesPart::Choose(int index)
{
    // The index must lie inside both the list and the dynamic favorites range.
    if (index < 0 || index >= m_list.size() || index >= dyn::kFavoriteItems.Count())
        return;
    const FavItem item = m_list.at(index);
    ViewFrame *active = activePanel();
    if (!active || !item.first)
        return;
    // The passive panel moves, and the panels are switched, only when the favorite has a second
    // folder.
    active->BrowseTo(*item.first, Sbsp::Absolute, 1, true);
    if (!item.second)
        return;
    if (ViewFrame *passive = passivePanel()) {
        passive->BrowseTo(*item.second, Sbsp::Absolute, 1, true);
        m_frame.RunCommand(kSwitchPanels);
    }
}

void FavoritesPart::organize()
{
    ViewFrame *panel = activePanel();
    DlgOrganizeFav dialog(m_list, [this](const FavItem &item) { return DisplayText(item); }, panel, &m_frame);
    // Cancel leaves both the list and the store untouched.
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_list = dialog.Favorites();
    Store();
}

} // namespace korv
