// Favorites: the stored block (also damaged and in the older form), Add as a move, the menu's
// numbers, default item and cap, choosing a two-folder favorite, the item dialog's checks, and
// another window reloading what one stored.
#include "companion/pidllist.h"
#include "companion/regkey.h"
#include "mainframe/mainframe.h"
#include "panel/dlgfavorites.h"
#include "panel/favorites.h"
#include "panelfixture.h"
#include "testmain.h"

#include <QLineEdit>
#include <QListWidget>
#include <QMenu>

using namespace korv;
using namespace korv::test;

namespace {

// Builds a FavItem through SetData. Label and folders are optional, and the second folder is left
// empty unless given.
FavItem fav(const std::optional<QString> &label, const std::optional<PIDL> &first, const std::optional<PIDL> &second = {})
{
    FavItem f;
    f.SetData(label, first, second);
    return f;
}

// Keeps only the favorite entries: non-separator actions whose data is 39200 or above. Fixed
// commands such as 32825 and 32826 fall below that and are skipped.
QList<QAction *> favoriteItems(QMenu *menu)
{
    QList<QAction *> out;
    for (QAction *a : menu->actions()) {
        if (!a->isSeparator() && a->data().toInt() >= 39200)
            out.append(a);
    }
    return out;
}

} // namespace

class TestFavorites : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempStore> m_store;
    std::unique_ptr<PanelApp> m_app;
    std::unique_ptr<Tree> m_tree;
    std::unique_ptr<CMainFrame> m_frame;
    QList<ViewFrame *> m_panels;

    // Panel 0 starts in first and panel 1 in second. m_panels is cleared so that a repeated call
    // keeps no pointers to the earlier frame's panels. Panel 0 is made active explicitly, so Add
    // and Choose act on it.
    void openFrame(const QString &first, const QString &second)
    {
        m_panels.clear();
        m_frame = std::make_unique<CMainFrame>(*m_app, [&](int i, QWidget *parent) {
            auto *p = new ViewFrame(i, *m_app, parent);
            p->SetStartupFolder(m_tree->path(i == 0 ? first : second), {});
            m_panels.append(p);
            return p;
        });
        for (ViewFrame *p : m_panels)
            p->InitialUpdate();
        QVERIFY(m_frame->SetActivePanel(m_panels[0], false));
    }

private Q_SLOTS:
    void init()
    {
        m_store = std::make_unique<TempStore>();
        m_app = std::make_unique<PanelApp>(*m_store);
        m_tree = std::make_unique<Tree>();
        m_tree->dirs({"a", "b", "c"});
    }
    void cleanup()
    {
        m_frame.reset();
        m_tree.reset();
        m_app.reset();
        m_store.reset();
    }

    // Every field survives the block; a damaged block gives the favorites before the damage.
    void block()
    {
        // Covers a label with two folders, a favorite with no label, and a label with no folder.
        const QList<FavItem> list{fav("Work", m_tree->pidl("a"), m_tree->pidl("b")), fav({}, m_tree->pidl("c")),
                                  fav("only a label", {})};
        const QByteArray b = FavItem::PutList(list);
        QCOMPARE(FavItem::GetList(b, 100), list);
        // The second argument caps how many favorites are read; with 2, the third is dropped.
        QCOMPARE(FavItem::GetList(b, 2).size(), 2);
        // Cutting 3 bytes damages only the last favorite, so the two before it survive.
        QCOMPARE(FavItem::GetList(b.left(b.size() - 3), 100).size(), 2);
        QByteArray lying = b;
        // Once these bytes claim a first label longer than the block, nothing can be read past
        // that point, so the result is empty.
        lying[6] = char(0xFF); // the first label's length
        lying[7] = char(0xFF);
        lying[8] = char(0xFF);
        QCOMPARE(FavItem::GetList(lying, 100).size(), 0);
        QCOMPARE(FavItem::GetList("garbage", 100).size(), 0);
    }

    // Adding a folder kept already moves it to the end with its caption and second folder.
    void addMoves()
    {
        openFrame("a", "b");
        FavoritesPart part(*m_frame);
        // Panel 0 shows "a", which is already the first favorite. Add moves that entry to the end
        // and keeps its "A!" label and its second folder "c".
        part.SetList({fav("A!", m_tree->pidl("a"), m_tree->pidl("c")), fav({}, m_tree->pidl("b"))});
        part.Add();
        QCOMPARE(part.List(), (QList<FavItem>{fav({}, m_tree->pidl("b")), fav("A!", m_tree->pidl("a"), m_tree->pidl("c"))}));
        QVERIFY(m_panels[0]->BrowseTo(m_tree->pidl("c")));
        // "c" is not yet a favorite, so Add appends it with no label and no second folder.
        part.Add();
        QCOMPARE(part.List().size(), 3);
        QCOMPARE(part.List().last(), fav({}, m_tree->pidl("c")));
    }

    // The older form loads; the next store writes the new one and removes the old values. A
    // count that says more than the block holds makes no empty favorites.
    void legacyLoadThenStore()
    {
        {
            RegKey key;
            QVERIFY(key.OpenApp(QString(), true));
            // The older form is a count plus a PIDL list. The count here claims far more than the
            // two folders stored.
            key.SetDWORD("FavoritesCount", 0xFFFFFFFF);
            key.SetBinary("Favorites", PutPIDLList({m_tree->pidl("a"), m_tree->pidl("b")}));
        }
        openFrame("a", "b");
        FavoritesPart part(*m_frame);
        // Only the two folders actually in the block load, despite the inflated count.
        QCOMPARE(part.List(), (QList<FavItem>{fav({}, m_tree->pidl("a")), fav({}, m_tree->pidl("b"))}));
        int broadcasts = 0;
        part.SetBroadcaster([&broadcasts] { ++broadcasts; });
        // Store calls the broadcaster once. It also drops the older values and writes the "Ex"
        // pair, with a count of 2.
        part.Store();
        QCOMPARE(broadcasts, 1);
        RegKey key;
        QVERIFY(key.OpenApp(QString(), false));
        QVERIFY(!key.HasValue("FavoritesCount"));
        QVERIFY(!key.HasValue("Favorites"));
        QCOMPARE(key.QueryDWORD("FavoritesCountEx"), std::optional<quint32>(2));
        QCOMPARE(FavItem::GetList(*key.QueryBinary("FavoritesEx"), 10).size(), 2);
        part.SetList({});
        // For an empty list, the binary value is removed, but the count is still written, as 0.
        part.Store();
        QVERIFY(!key.HasValue("FavoritesEx"));
        QCOMPARE(key.QueryDWORD("FavoritesCountEx"), std::optional<quint32>(0));
    }

    // Items from 39200 by position, the label or the folder's text, the last favorite of the
    // current folder as default, "Empty" when there are none, and no more than 100 items.
    void menu()
    {
        openFrame("a", "b");
        FavoritesPart part(*m_frame);
        // With no favorites, the last action is a disabled "Empty".
        std::unique_ptr<QMenu> empty(part.BuildMenu(nullptr));
        QCOMPARE(empty->actions().last()->text(), QString("Empty"));
        QVERIFY(!empty->actions().last()->isEnabled());

        // Two favorites point at "a", the current folder. The later one ("again") becomes the
        // default action. The "&" in "B & co" is doubled so that it shows as text rather than
        // marking a shortcut.
        part.SetList({fav({}, m_tree->pidl("a")), fav("B & co", m_tree->pidl("b")), fav("again", m_tree->pidl("a"))});
        std::unique_ptr<QMenu> menu(part.BuildMenu(nullptr));
        const QList<QAction *> items = favoriteItems(menu.get());
        QCOMPARE(items.size(), 3);
        QCOMPARE(items[0]->data().toInt(), 39200);
        QCOMPARE(items[0]->text(), m_tree->path("a"));
        QCOMPARE(items[1]->text(), QString("B && co"));
        QCOMPARE(menu->defaultAction(), items[2]);
        QCOMPARE(menu->actions().at(0)->data().toInt(), 32825);
        QCOMPARE(menu->actions().at(1)->data().toInt(), 32826);

        // With this option set, each item is prefixed with "&n", its 1-based position; the second
        // item gets "&2 ".
        m_app->Opts().opts3().Set(BoolOpts::Mask(AppOpts3::HistoryMenuShortcuts), true);
        std::unique_ptr<QMenu> prefixed(part.BuildMenu(nullptr));
        QCOMPARE(favoriteItems(prefixed.get()).at(1)->text(), QString("&2 B && co"));

        QList<FavItem> many;
        // 130 favorites give only 100 menu items, with ids 39200 through 39299. The stored list
        // keeps all 130.
        for (int i = 0; i < 130; ++i)
            many << fav(QString::number(i), m_tree->pidl("a"));
        part.SetList(many);
        std::unique_ptr<QMenu> capped(part.BuildMenu(nullptr));
        QCOMPARE(favoriteItems(capped.get()).size(), 100);
        QCOMPARE(favoriteItems(capped.get()).last()->data().toInt(), 39299);
        QCOMPARE(part.List().size(), 130);
    }

    // A two-folder favorite: the first folder to the active panel, the second to the passive one,
    // which then becomes the active panel.
    void chooseTwoFolders()
    {
        openFrame("a", "b");
        FavoritesPart part(*m_frame);
        part.SetList({fav({}, m_tree->pidl("c")), fav("pair", m_tree->pidl("b"), m_tree->pidl("a"))});
        // Index 1 is the pair: "b" goes to the active panel 0, "a" to the passive panel 1, which
        // then becomes active.
        part.Choose(1);
        QCOMPARE(m_panels[0]->CurrentPath(), m_tree->path("b"));
        QCOMPARE(m_panels[1]->CurrentPath(), m_tree->path("a"));
        QCOMPARE(m_frame->ActivePanel(), m_panels[1]);
        // A one-folder favorite goes to the panel now active, panel 1, and leaves panel 1 active.
        part.Choose(0);
        QCOMPARE(m_panels[1]->CurrentPath(), m_tree->path("c"));
        QCOMPARE(m_frame->ActivePanel(), m_panels[1]);
    }

    void editChecks_data()
    {
        // first is typed into FolderBox(1), the active panel's folder, and second into
        // FolderBox(0). An empty message means the dialog accepts.
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("message");
        QTest::newRow("no active folder") << "" << "" << "Please enter the path to the folder for the Active panel.";
        QTest::newRow("missing active folder") << "nope" << "" << "The folder '%1' does not exist.";
        QTest::newRow("missing passive folder") << "a" << "nope" << "The folder '%1' does not exist.";
        QTest::newRow("both fine") << "a" << "b" << "";
        QTest::newRow("no passive folder") << "a" << "" << "";
    }
    void editChecks()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, message);
        // Collects the text of each message box, so the test can check that exactly one was shown.
        MsgRecorder boxes;
        FavItem item = fav("old", m_tree->pidl("c"), m_tree->pidl("c"));
        CDlgEditFavItem dialog(item, false, nullptr);
        QVERIFY(dialog.FolderBox(1)->isEnabled());
        // The label is cleared, so an accepted item comes back with no label.
        dialog.LabelBox()->clear();
        dialog.FolderBox(1)->setText(first.isEmpty() ? QString() : m_tree->path(first));
        dialog.FolderBox(0)->setText(second.isEmpty() ? QString() : m_tree->path(second));
        const bool ok = dialog.TryAccept();
        QCOMPARE(ok, message.isEmpty());
        if (!ok) {
            QCOMPARE(boxes.texts.size(), 1);
            // "%1" is filled in with the full path of the missing "nope" folder.
            QCOMPARE(boxes.texts[0], message.contains("%1") ? message.arg(m_tree->path("nope")) : message);
            // A refused dialog leaves the item exactly as it was given.
            QCOMPARE(item, fav("old", m_tree->pidl("c"), m_tree->pidl("c")));
            return;
        }
        // An empty passive box gives a favorite with no second folder.
        QCOMPARE(item, fav({}, m_tree->pidl(first), second.isEmpty() ? std::nullopt : std::optional<PIDL>(m_tree->pidl(second))));
    }

    // A virtual folder is shown by name in a box that cannot be typed over, only cleared or
    // replaced by browsing.
    void virtualFolderBox()
    {
        FavItem item = fav({}, PIDL::computer());
        CDlgEditFavItem dialog(item, false, nullptr);
        // The Computer folder has no path to type over, so the box is disabled but still shows the
        // folder's name.
        QVERIFY(!dialog.FolderBox(1)->isEnabled());
        QVERIFY(!dialog.FolderBox(1)->text().isEmpty());
        // The chooser is replaced so that Browse returns "b" without opening a dialog. It is reset
        // afterwards so later tests get the default chooser.
        SetFolderChooser([this](QWidget *, const std::optional<PIDL> &) { return std::optional<PIDL>(m_tree->pidl("b")); });
        dialog.Browse(1);
        SetFolderChooser({});
        QVERIFY(dialog.FolderBox(1)->isEnabled());
        QCOMPARE(dialog.FolderBox(1)->text(), m_tree->path("b"));
        QVERIFY(dialog.TryAccept());
        QCOMPARE(item, fav({}, m_tree->pidl("b")));
    }

    // Organize: New inserts "New item" at the selection and is gone again when its dialog is
    // cancelled; delete, move and OK's list.
    void organize()
    {
        DlgOrganizeFav dialog({fav("one", m_tree->pidl("a")), fav("two", m_tree->pidl("b"))},
                              [](const FavItem &f) { return f.label.value_or("?"); }, nullptr);
        QCOMPARE(dialog.List()->currentRow(), 0);
        // The editor is cancelled, so the item New inserted is removed again and the count stays
        // at 2.
        dialog.SetEditRunner([](CDlgEditFavItem &) { return int(QDialog::Rejected); });
        dialog.New();
        QCOMPARE(dialog.Favorites().size(), 2);
        dialog.SetEditRunner([](CDlgEditFavItem &edit) {
            edit.LabelBox()->setText("three");
            return edit.TryAccept() ? int(QDialog::Accepted) : int(QDialog::Rejected);
        });
        dialog.List()->setCurrentRow(1);
        // New inserts at the current row, 1. The accepted item is labelled "three" and its first
        // folder is the Desktop.
        dialog.New();
        QCOMPARE(dialog.List()->item(1)->text(), QString("three"));
        QCOMPARE(dialog.Favorites().at(1).first, std::optional<PIDL>(PIDL::desktop()));
        // Move(false) moves the item down from row 1 to row 2. A second move at the last row
        // leaves it at row 2.
        dialog.Move(false);
        QCOMPARE(dialog.List()->currentRow(), 2);
        dialog.Move(false);
        QCOMPARE(dialog.List()->currentRow(), 2);
        dialog.List()->setCurrentRow(0);
        // Deleting row 0 removes "one", and the selection stays on row 0, which now holds "two".
        dialog.Delete();
        QStringList labels;
        for (const FavItem &f : dialog.Favorites())
            labels << *f.label;
        QCOMPARE(labels, (QStringList{"two", "three"}));
        QCOMPARE(dialog.List()->currentRow(), 0);
        dialog.DeleteAll();
        QVERIFY(dialog.Favorites().isEmpty());
    }

    // What one window stores, another reloads when told.
    void reloadInAnotherWindow()
    {
        openFrame("a", "b");
        FavoritesPart first(*m_frame);
        FavoritesPart second(*m_frame);
        // The first part's broadcaster makes the second part reload. The second part starts empty
        // because nothing has been stored yet; the first part's Add stores panel 0's folder "a"
        // and broadcasts.
        first.SetBroadcaster([&second] { second.Load(); });
        QVERIFY(second.List().isEmpty());
        first.Add();
        QCOMPARE(second.List(), (QList<FavItem>{fav({}, m_tree->pidl("a"))}));
    }
};

KORV_TEST_MAIN(TestFavorites)
#include "test_favorites.moc"
