// The folder tree: only what is expanded is listed, a hung lister keeps the tree and the window
// usable, has-children marks, the filter, changes under an expanded folder, widths, and the bar
// in a panel (following the panel, giving up, the second panel's root, an unshowable folder).
#include "panelfixture.h"

#include "companion/shell/attributes.h"
#include "companion/shell/fslister.h"
#include "companion/shell/listing.h"
#include "companion/shell/notifyhub.h"
#include "mainframe/commands.h"
#include "panel/folderbar.h"
#include "panel/folderchooser.h"
#include "panel/foldertreemodel.h"
#include "panel/foldertreepart.h"
#include "testmain.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMenu>
#include <QMutex>
#include <QScrollBar>
#include <QSemaphore>
#include <QTimer>
#include <QTreeView>

#include <memory>

using namespace korv;
using namespace korv::test;

namespace {

// Lists as the tree does, noting each folder; a folder named in `hold` waits on the gate first.
struct RecordingLister
{
    std::shared_ptr<QMutex> mutex = std::make_shared<QMutex>();
    std::shared_ptr<QStringList> listed = std::make_shared<QStringList>();
    std::shared_ptr<QSemaphore> gate = std::make_shared<QSemaphore>(0);
    QByteArray hold;

    FolderTreeModel::Lister lister() const
    {
        return [m = mutex, l = listed, g = gate, h = hold](const PIDL &folder, ListingChannel &channel) {
            const QByteArray path = folder.toNativePath();
            {
                QMutexLocker lock(m.get());
                l->append(QFile::decodeName(path));
            }
            if (!h.isEmpty() && path == h)
                g->acquire();
            listSubfolders(path, channel);
        };
    }
    QStringList seen() const
    {
        QMutexLocker lock(mutex.get());
        return *listed;
    }
};

QStringList childNames(const FolderTreeModel &model, const QModelIndex &parent)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(parent); ++row)
        names << model.index(row, 0, parent).data().toString();
    return names;
}

QModelIndex childNamed(const FolderTreeModel &model, const QModelIndex &parent, const QString &name)
{
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex i = model.index(row, 0, parent);
        if (i.data().toString() == name)
            return i;
    }
    return {};
}

bool expandAndWait(FolderTreeModel &model, const QModelIndex &index)
{
    QSignalSpy spy(&model, &FolderTreeModel::listed);
    model.fetchMore(index);
    return model.isListed(index) || spy.wait(5000);
}

} // namespace

class TestFolderTree : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<Tree> m_tree;
    std::unique_ptr<TempStore> m_store;
    std::unique_ptr<PanelApp> m_app;

private Q_SLOTS:
    void init()
    {
        m_tree = std::make_unique<Tree>();
        m_store = std::make_unique<TempStore>();
        m_app = std::make_unique<PanelApp>(*m_store);
    }
    void cleanup()
    {
        m_app.reset();
        m_store.reset();
        m_tree.reset();
    }

    void onlyExpandedFoldersAreListed()
    {
        m_tree->dirs({"a/a1", "b/b1", "c"});
        m_tree->file("file.txt");
        RecordingLister rec;
        FolderTreeModel model;
        model.setLister(rec.lister());
        model.setRoot(m_tree->pidl());
        QVERIFY(model.hasChildren(model.rootIndex()));
        QVERIFY(rec.seen().isEmpty());
        QVERIFY(expandAndWait(model, model.rootIndex()));
        QCOMPARE(childNames(model, model.rootIndex()), (QStringList{"a", "b", "c"}));
        QVERIFY(expandAndWait(model, childNamed(model, model.rootIndex(), "a")));
        QCOMPARE(childNames(model, childNamed(model, model.rootIndex(), "a")), QStringList{"a1"});
        QCOMPARE(rec.seen(), (QStringList{m_tree->path(), m_tree->path("a")}));
    }

    // Folders come from their entries alone, links are followed to learn whether they lead to a
    // folder, and anything else is left out; hidden by a dot or by the folder's ".hidden" list.
    void subfolderListing()
    {
        m_tree->dirs({"plain", ".dotted", "listed", "target"});
        m_tree->file("file.txt");
        m_tree->file(".hidden", "listed\n");
        m_tree->link(m_tree->path("target"), "toFolder");
        m_tree->link(m_tree->path("file.txt"), "toFile");
        m_tree->link(m_tree->path("nowhere"), "broken");
        QObject receiver;
        ListingChannel channel(&receiver, [] {});
        listSubfolders(QFile::encodeName(m_tree->path()), channel);
        const ListingChannel::Drained got = channel.drain();
        QVERIFY(got.finished);
        QCOMPARE(got.error, 0);
        QMap<QByteArray, quint32> found;
        for (const ShellItem &item : got.items)
            found.insert(item->name(), item->attributes());
        QCOMPARE(found.keys(), (QList<QByteArray>{".dotted", "listed", "plain", "target", "toFolder"}));
        for (auto it = found.cbegin(); it != found.cend(); ++it)
            QVERIFY2(it.value() & Sfgao::Folder, it.key().constData());
        QVERIFY(found[".dotted"] & Sfgao::Hidden);
        QVERIFY(found["listed"] & Sfgao::Hidden);
        QVERIFY(!(found["plain"] & Sfgao::Hidden));
        QVERIFY(found["toFolder"] & Sfgao::Link);
        QVERIFY(!(found["target"] & Sfgao::Link));
    }

    // A folder whose reading hangs shows a pending row; the rest of the tree works meanwhile, and
    // the tree can go away without waiting for the hung thread.
    void hungListerKeepsTreeUsable()
    {
        m_tree->dirs({"slow/inner", "fast/inner"});
        RecordingLister rec;
        rec.hold = QFile::encodeName(m_tree->path("slow"));
        auto model = std::make_unique<FolderTreeModel>();
        model->setLister(rec.lister());
        model->setRoot(m_tree->pidl());
        QVERIFY(expandAndWait(*model, model->rootIndex()));
        const QModelIndex slow = childNamed(*model, model->rootIndex(), "slow");
        model->fetchMore(slow);
        QCOMPARE(model->rowCount(slow), 1);
        QVERIFY(model->isPending(model->index(0, 0, slow)));

        // The event loop keeps turning and another folder lists while the first one hangs.
        QElapsedTimer beat;
        beat.start();
        QVERIFY(expandAndWait(*model, childNamed(*model, model->rootIndex(), "fast")));
        QVERIFY(beat.elapsed() < 4000);
        QVERIFY(model->isPending(model->index(0, 0, slow)));

        QElapsedTimer gone;
        gone.start();
        model.reset();
        QVERIFY(gone.elapsed() < 1000);
        rec.gate->release();
        QTest::qWait(50);
    }

    void hasChildrenMarksSettle()
    {
        m_tree->dirs({"empty", "full/sub", "hiddenOnly/.secret", "onlyFiles"});
        m_tree->file("onlyFiles/x.txt", "x");
        FolderTreeModel model;
        model.setRoot(m_tree->pidl());
        QVERIFY(expandAndWait(model, model.rootIndex()));
        QModelIndexList rows;
        for (int r = 0; r < model.rowCount(model.rootIndex()); ++r)
            rows << model.index(r, 0, model.rootIndex());
        // Expandable until settled.
        for (const QModelIndex &i : rows)
            QVERIFY(model.hasChildren(i));
        model.settle(rows);
        const auto has = [&](const char *name) { return model.hasChildren(childNamed(model, model.rootIndex(), name)); };
        QTRY_VERIFY(!has("empty") && !has("onlyFiles") && !has("hiddenOnly"));
        QVERIFY(has("full"));
    }

    void filter_data()
    {
        QTest::addColumn<bool>("showHidden");
        QTest::addColumn<bool>("showHiddenLinks");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("hidden left out") << false << false << QStringList{"plain"};
        QTest::newRow("hidden shown, hidden links not") << true << false << QStringList{".hidden", "plain"};
        QTest::newRow("hidden links too") << true << true << QStringList{".hidden", ".hiddenLink", "plain"};
    }
    void filter()
    {
        QFETCH(bool, showHidden);
        QFETCH(bool, showHiddenLinks);
        QFETCH(QStringList, expected);
        m_tree->dirs({"plain", ".hidden"});
        m_tree->link(m_tree->path("plain"), ".hiddenLink");
        FolderTreeModel model;
        model.setFilter(showHidden, showHiddenLinks);
        model.setRoot(m_tree->pidl());
        QVERIFY(expandAndWait(model, model.rootIndex()));
        QCOMPARE(childNames(model, model.rootIndex()), expected);
    }

    void changesUnderExpandedFolder()
    {
        m_tree->dirs({"a", "b", "keep/deep"});
        NotifyHub hub;
        hub.setCoalesceMs(10);
        FolderTreeModel model;
        model.setNotifyHub(&hub);
        model.setRoot(m_tree->pidl());
        QVERIFY(expandAndWait(model, model.rootIndex()));
        const QModelIndex keep = childNamed(model, model.rootIndex(), "keep");
        QVERIFY(expandAndWait(model, keep));

        QVERIFY(QDir().mkdir(m_tree->path("c")));
        QVERIFY(QDir().rename(m_tree->path("a"), m_tree->path("z")));
        QVERIFY(QDir(m_tree->path("b")).removeRecursively());
        QTRY_COMPARE(childNames(model, model.rootIndex()), (QStringList{"c", "keep", "z"}));
        // What stayed keeps its expanded children.
        QCOMPARE(childNames(model, childNamed(model, model.rootIndex(), "keep")), QStringList{"deep"});
    }

    // Renaming in place: the folder moves to its place in the order with what is open below it,
    // and a refused name (taken, reserved) leaves disk and tree as they were.
    void renameInPlace_data()
    {
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("refused");
        QTest::newRow("moves in the order") << "zz" << QStringList{"b", "c", "zz"} << false;
        QTest::newRow("taken name") << "c" << QStringList{"a", "b", "c"} << true;
        QTest::newRow("reserved name") << ".." << QStringList{"a", "b", "c"} << true;
        QTest::newRow("a slash") << "x/y" << QStringList{"a", "b", "c"} << true;
    }
    void renameInPlace()
    {
        QFETCH(QString, newName);
        QFETCH(QStringList, expected);
        QFETCH(bool, refused);
        m_tree->dirs({"a/inner", "b", "c/keep"});
        NotifyHub hub;
        hub.setCoalesceMs(10);
        FolderTreeModel model;
        model.setNotifyHub(&hub);
        model.setRoot(m_tree->pidl());
        QVERIFY(expandAndWait(model, model.rootIndex()));
        QVERIFY(expandAndWait(model, childNamed(model, model.rootIndex(), "a")));
        QSignalSpy failures(&model, &FolderTreeModel::renameFailed);
        const QModelIndex a = childNamed(model, model.rootIndex(), "a");
        QVERIFY(model.flags(a) & Qt::ItemIsEditable);
        QVERIFY(!(model.flags(model.rootIndex()) & Qt::ItemIsEditable));
        QCOMPARE(model.setData(a, newName), !refused);
        QCOMPARE(failures.size(), refused ? 1 : 0);
        QCOMPARE(childNames(model, model.rootIndex()), expected);
        QVERIFY(QFileInfo(m_tree->path("c/keep")).isDir());
        if (refused) {
            QVERIFY(QFileInfo(m_tree->path("a/inner")).isDir());
            return;
        }
        const QModelIndex renamed = childNamed(model, model.rootIndex(), newName);
        QCOMPARE(childNames(model, renamed), QStringList{"inner"});
        QCOMPARE(model.pathOf(model.index(0, 0, renamed)), QFile::encodeName(m_tree->path(newName + "/inner")));
        // The notice of its own rename is merged without a second row.
        QTest::qWait(100);
        QCOMPARE(childNames(model, model.rootIndex()), expected);
        QCOMPARE(childNames(model, renamed), QStringList{"inner"});
    }

    // A deep folder in a narrow bar: its row starts in view, so its name shows.
    void narrowBarShowsTheName()
    {
        m_tree->dirs({"one/two/three/four/five/six/seven/the folder with a long name"});
        std::unique_ptr<ViewFrame> panel = openPanel(*m_app, 0, m_tree->path());
        QVERIFY(waitListed(*panel));
        auto *part = panel->FindPart<FolderTreePart>();
        panel->resize(600, 400);
        panel->show();
        part->Bar().setFixedWidth(90);
        // Down one level at a time: the tree's follow gives up a second after its first miss, which a
        // deep jump can take under the slower sanitizer builds; the scrolling is the same either way.
        const QString deepPath = QStringLiteral("one/two/three/four/five/six/seven/the folder with a long name");
        const PIDL deep = m_tree->pidl(deepPath);
        for (qsizetype slash = deepPath.indexOf(u'/'); ; slash = deepPath.indexOf(u'/', slash + 1)) {
            const PIDL step = m_tree->pidl(deepPath.left(slash < 0 ? deepPath.size() : slash));
            QVERIFY(panel->BrowseTo(step));
            QTRY_VERIFY_WITH_TIMEOUT(part->SelectedFolder() && PIDL::CompareAbs(*part->SelectedFolder(), step) == 0, 5000);
            if (slash < 0)
                break;
        }
        QTreeView *tree = part->Bar().Tree();
        const auto start = [tree] { return tree->visualRect(tree->currentIndex()).left(); };
        QTRY_VERIFY2(start() >= 0 && start() < tree->viewport()->width() / 2,
                     qPrintable(QStringLiteral("row starts at %1 of %2").arg(start()).arg(tree->viewport()->width())));
        // Renaming it (which scrolls to the row as the view does) keeps the name in view.
        tree->horizontalScrollBar()->setValue(0);
        QVERIFY(part->Bar().BeginRename());
        QTRY_VERIFY(start() >= 0 && start() < tree->viewport()->width() / 2);
    }

    // The tree's item menu is the list's, acting on the tree's folder (not the list's selection);
    // its Rename edits the tree in place under the small key table.
    void itemMenu()
    {
        m_tree->dirs({"shown/listed", "other"});
        std::unique_ptr<ViewFrame> panel = openPanel(*m_app, 0, m_tree->path("shown"));
        QVERIFY(waitListed(*panel));
        panel->resize(600, 400);
        panel->show();
        panel->View().selectByName(QStringLiteral("listed"));
        auto *part = panel->FindPart<FolderTreePart>();
        FolderTreeModel &model = part->Bar().Model();
        model.setRoot(m_tree->pidl());
        QVERIFY(expandAndWait(model, model.rootIndex()));
        const QModelIndex other = childNamed(model, model.rootIndex(), "other");
        QVERIFY(other.isValid());

        const auto choose = [this](const QString &text) {
            QTimer::singleShot(0, this, [text] {
                auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                if (!popup)
                    return;
                for (QAction *a : popup->actions()) {
                    if (a->text() == text)
                        a->trigger();
                }
                popup->close();
            });
        };
        QApplication::clipboard()->clear();
        choose(QStringLiteral("Copy P&ath"));
        Q_EMIT part->Bar().itemMenu(other, QPoint(5, 5));
        QCOMPARE(QApplication::clipboard()->text(), m_tree->path("other"));

        choose(QStringLiteral("Create &Link"));
        Q_EMIT part->Bar().itemMenu(other, QPoint(5, 5));
        QVERIFY(QFileInfo(m_tree->path("Link to other")).isSymLink());
        QVERIFY(!QFileInfo::exists(m_tree->path("shown/Link to listed")));

        QVERIFY(!panel->IsEditingTitle());
        choose(QStringLiteral("Rena&me"));
        Q_EMIT part->Bar().itemMenu(childNamed(model, model.rootIndex(), "other"), QPoint(5, 5));
        QVERIFY(part->IsRenaming());
        QVERIFY(panel->IsEditingTitle());
        QCOMPARE(model.pidlOf(part->Bar().Tree()->currentIndex()), m_tree->pidl("other"));
    }

    // The folder chooser opens on its start folder however deep it lies, Enter takes the
    // selected folder, and a virtual folder (the Desktop at its top) can be chosen as well.
    void folderChooser()
    {
        m_tree->dirs({"a/b/c", "x"});
        DlgFolderChooser dialog(QStringLiteral("Choose:"), m_tree->pidl("a/b/c"));
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.ReachedStart(), 5000);
        QVERIFY(dialog.Folder());
        QCOMPARE(PIDL::CompareAbs(*dialog.Folder(), m_tree->pidl("a/b/c")), 0);
        QTreeView *tree = dialog.Bar().Tree();
        tree->setCurrentIndex(dialog.Bar().Model().rootIndex());
        QVERIFY(dialog.Folder() && dialog.Folder()->isDesktop());
        bool exact = false;
        tree->setCurrentIndex(dialog.Bar().Model().find(m_tree->pidl("a/b"), &exact));
        QVERIFY(exact);
        QTest::keyClick(tree, Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(PIDL::CompareAbs(*dialog.Folder(), m_tree->pidl("a/b")), 0);
    }

    void widths_data()
    {
        QTest::addColumn<int>("client");
        QTest::addColumn<int>("ratio");
        QTest::addColumn<int>("width");
        QTest::newRow("default ratio") << 600 << 333 << 199;
        QTest::newRow("at least 50") << 300 << 10 << 50;
        QTest::newRow("leaves the list 50") << 300 << 950 << 250;
        QTest::newRow("narrow panel: half") << 80 << 333 << 40;
        QTest::newRow("exactly 100") << 100 << 333 << 50;
    }
    void widths()
    {
        QFETCH(int, client);
        QFETCH(int, ratio);
        QFETCH(int, width);
        QCOMPARE(FolderBarWidth(client, ratio), width);
    }

    // The tree selects the folder the panel shows, opening the way to it.
    void followsThePanel()
    {
        m_tree->dirs({"one/two/three", "other"});
        std::unique_ptr<ViewFrame> panel = openPanel(*m_app, 0, m_tree->path());
        QVERIFY(waitListed(*panel));
        auto *part = panel->FindPart<FolderTreePart>();
        QVERIFY(part);
        QVERIFY(panel->BrowseTo(m_tree->pidl("one/two/three")));
        QTRY_VERIFY_WITH_TIMEOUT(part->SelectedFolder()
                                     && PIDL::CompareAbs(*part->SelectedFolder(), m_tree->pidl("one/two/three")) == 0,
                                 5000);
        QVERIFY(!part->SyncPending());

        // A click in the tree shows its folder in the panel.
        Q_EMIT part->Bar().folderChosen(m_tree->pidl("other"));
        QCOMPARE(PIDL::CompareAbs(panel->CurrentFolder(), m_tree->pidl("other")), 0);
    }

    // A folder the tree cannot reach (its reading never comes) is given up a second after the
    // first failure; the selection stays where it was.
    void syncGivesUp()
    {
        m_tree->dirs({"stuck/inside"});
        std::unique_ptr<ViewFrame> panel = openPanel(*m_app, 0, m_tree->path());
        QVERIFY(waitListed(*panel));
        auto *part = panel->FindPart<FolderTreePart>();
        qint64 now = 0;
        part->SetClock([&now] { return now; });
        RecordingLister rec;
        rec.hold = QFile::encodeName(m_tree->path("stuck"));
        part->Bar().Model().setLister(rec.lister());
        part->Bar().Model().setRoot(m_tree->pidl());
        QVERIFY(panel->BrowseTo(m_tree->pidl("stuck/inside")));
        QTRY_VERIFY(part->SyncPending() && rec.seen().contains(m_tree->path("stuck")));
        QVERIFY(!part->SyncStep());
        now = 1000;
        QVERIFY(!part->SyncStep());
        QVERIFY(part->SyncPending());
        now = 1001;
        QVERIFY(!part->SyncStep());
        QVERIFY(!part->SyncPending());
        rec.gate->release();
    }

    void secondPanelsRoot()
    {
        m_tree->dirs({"r0/x", "r1/y"});
        m_app->SetPolicies({}, m_tree->path("r0"), m_tree->path("r1"));
        std::unique_ptr<ViewFrame> first = openPanel(*m_app, 0, m_tree->path("r0"));
        std::unique_ptr<ViewFrame> second = openPanel(*m_app, 1, m_tree->path("r1"));
        QCOMPARE(PIDL::CompareAbs(first->FindPart<FolderTreePart>()->Bar().Model().root(), m_tree->pidl("r0")), 0);
        QCOMPARE(PIDL::CompareAbs(second->FindPart<FolderTreePart>()->Bar().Model().root(), m_tree->pidl("r1")), 0);
    }

    // A folder gone since the tree listed it: the panel stays, the tree learns it is gone and
    // selects the panel's folder again.
    void unshowableFolder()
    {
        m_tree->dirs({"here", "gone"});
        std::unique_ptr<ViewFrame> panel = openPanel(*m_app, 0, m_tree->path("here"));
        QVERIFY(waitListed(*panel));
        auto *part = panel->FindPart<FolderTreePart>();
        FolderTreeModel &model = part->Bar().Model();
        model.setRoot(m_tree->pidl());
        QVERIFY(expandAndWait(model, model.rootIndex()));
        QVERIFY(childNamed(model, model.rootIndex(), "gone").isValid());
        QVERIFY(QDir().rmdir(m_tree->path("gone")));
        MsgRecorder msgs;
        Q_EMIT part->Bar().folderChosen(m_tree->pidl("gone"));
        QCOMPARE(PIDL::CompareAbs(panel->CurrentFolder(), m_tree->pidl("here")), 0);
        QTRY_VERIFY(!childNamed(model, model.rootIndex(), "gone").isValid());
        QTRY_VERIFY(part->SelectedFolder() && PIDL::CompareAbs(*part->SelectedFolder(), m_tree->pidl("here")) == 0);
    }

    void commands()
    {
        std::unique_ptr<ViewFrame> panel = openPanel(*m_app, 0, m_tree->path());
        auto *part = panel->FindPart<FolderTreePart>();
        CmdState state;
        QVERIFY(panel->OnUpdateCommand(cmd::PanelFolderBar, state));
        QVERIFY(state.checked);
        const int width = part->Bar().width();
        QVERIFY(panel->OnCommand(cmd::PanelFolderBar));
        QVERIFY(!part->IsShown());
        CmdState switching;
        QVERIFY(panel->OnUpdateCommand(cmd::PanelSwitchToFolders, switching));
        QVERIFY(!switching.enabled);
        QVERIFY(panel->OnCommand(cmd::PanelFolderBar));
        QVERIFY(part->IsShown());
        QCOMPARE(part->Bar().width(), width);

        m_app->SetPolicies({QStringLiteral("DisableMenuPanelFolders")});
        QVERIFY(panel->OnCommand(cmd::PanelFolderBar));
        QVERIFY(part->IsShown());
    }
};

KORV_TEST_MAIN(TestFolderTree)
#include "test_foldertree.moc"
