// The folder tree: only what is expanded is listed, a hung lister keeps the tree and the window
// usable, has-children marks, the filter, changes under an expanded folder, widths, and the bar
// in a panel (following the panel, giving up, the second panel's root, an unshowable folder).
#include "panelfixture.h"

#include "companion/shell/fslister.h"
#include "companion/shell/listing.h"
#include "companion/shell/notifyhub.h"
#include "mainframe/commands.h"
#include "panel/folderbar.h"
#include "panel/foldertreemodel.h"
#include "panel/foldertreepart.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QSemaphore>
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

QTEST_MAIN(TestFolderTree)
#include "test_foldertree.moc"
