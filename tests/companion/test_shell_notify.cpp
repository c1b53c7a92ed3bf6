/*
 * Checks NotifyHub and FolderView against real file system changes in temporary ShellTree folders.
 * Tests spy on the hub's folderChanged, notice, folderMoved and folderGone signals, change the
 * tree with system calls, and then wait for the signals or, through the QTRY macros, for the view
 * to show the new state. collect merges the batches the hub emitted for one folder and clears the
 * spy, so one spy can check a sequence of steps. Coalescing is probed both ways: small bursts
 * folded into few batches, and bursts past kMaxNamesPerFolder turned into one overflow batch after
 * which a view reads the folder again.
 */
#include "companion/folderview/folderview.h"
#include "companion/shell/notifyhub.h"

#include "test_shell_fixture.h"
#include "testmain.h"

#include <QSignalSpy>
#include <QtTest>

#include <cstdio>

using namespace korv;
using korv::test::bindAndWait;
using korv::test::ShellTree;

namespace {

// Everything the hub said about `folder` until it has been quiet for a while.
FolderNotices collect(QSignalSpy &spy, const QByteArray &folder, int quietMs = 300)
{
    // Blocks until no signal has come for quietMs, then folds every folderChanged emission for
    // `folder` into one FolderNotices. Lists are appended in emission order, overflow is set if
    // any batch had it, and emissions for other folders are dropped.
    FolderNotices all;
    while (spy.wait(quietMs)) {
    }
    for (const QList<QVariant> &args : std::as_const(spy)) {
        if (args.at(0).toByteArray() != folder)
            continue;
        const auto n = args.at(1).value<FolderNotices>();
        all.created += n.created;
        all.deleted += n.deleted;
        all.changed += n.changed;
        all.renamed += n.renamed;
        all.overflow = all.overflow || n.overflow;
    }
    // Clearing the spy makes the next call see only signals emitted after this one, so each step
    // of a test is checked on its own.
    spy.clear();
    return all;
}

QStringList names(const FolderView &view)
{
    QStringList out;
    // Display names of the items in the view's data object, in the order items() yields them;
    // tests compare these lists exactly, so that order matters.
    const ShellDataObject all = view.itemDataObject(2);
    for (const ShellItem &item : all.items())
        out << item->displayName();
    return out;
}

} // namespace

// Each slot builds its own temporary tree and hub, so no state carries from one test to the next.
class TestShellNotify : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void kernelNotices();
    void coalesced();
    void sharedWatch();
    void ownNotices();
    void shellEvents();
    void folderMovedAndGone();
    void viewFollowsChanges();
    void burstBecomesOverflow();
    void viewFollowsBurst();
};

void TestShellNotify::initTestCase()
{
    // A hub that cannot set up its watch skips every test here, since QSKIP in initTestCase skips
    // the whole class.
    NotifyHub hub;
    if (!hub.isValid())
        QSKIP("no inotify here");
}

void TestShellNotify::kernelNotices()
{
    ShellTree tree;
    QVERIFY(tree.file("old", "x"));
    QVERIFY(tree.file("edit"));
    // old and edit exist before the watch starts, so only the later rename and rewrite show up as
    // notices.
    NotifyHub hub;
    hub.watchFolder(tree.root());
    QSignalSpy spy(&hub, &NotifyHub::folderChanged);

    QVERIFY(tree.file("created"));
    FolderNotices n = collect(spy, tree.root());
    QVERIFY(n.created.contains("created"));

    // A rename inside the watched folder must arrive as one (old, new) pair, not as a delete plus
    // a create.
    QVERIFY(::rename(tree.at("old").constData(), tree.at("new").constData()) == 0);
    n = collect(spy, tree.root());
    QCOMPARE(n.renamed.size(), 1);
    QCOMPARE(n.renamed.first(), std::make_pair(QByteArray("old"), QByteArray("new")));

    QVERIFY(tree.file("edit", "changed"));
    n = collect(spy, tree.root());
    QVERIFY(n.changed.contains("edit"));

    QVERIFY(::unlink(tree.at("created").constData()) == 0);
    n = collect(spy, tree.root());
    QCOMPARE(n.deleted, QList<QByteArray>{"created"});

    // Moved out of the watched folder: for the folder it is gone.
    QVERIFY(::rename(tree.at("new").constData(), "/tmp/korv-notify-moved-out") == 0 || errno == EXDEV);
    ::unlink("/tmp/korv-notify-moved-out");
    n = collect(spy, tree.root());
    // A rename across file systems fails with EXDEV and leaves the file in place; only when new is
    // really gone must it be reported as deleted.
    QVERIFY(!tree.exists("new") ? n.deleted.contains("new") : true);
}

void TestShellNotify::coalesced()
{
    ShellTree tree;
    NotifyHub hub;
    hub.watchFolder(tree.root());
    QSignalSpy spy(&hub, &NotifyHub::folderChanged);
    for (int i = 0; i < 20; ++i)
        QVERIFY(tree.file("f" + QByteArray::number(i)));
    // A file created and deleted within one period leaves no trace.
    QVERIFY(tree.file("brief"));
    QVERIFY(::unlink(tree.at("brief").constData()) == 0);
    // Wait for the first batch, then 200 ms more so a second batch split off at a period edge is
    // counted too.
    QVERIFY(spy.wait(2000));
    QTest::qWait(200);
    // Twenty creations in a burst: one or two batches, not twenty signals.
    QVERIFY2(spy.count() <= 2, qPrintable(QString::number(spy.count())));
    // A 100 ms quiet time is enough here because the burst has already been delivered.
    const FolderNotices n = collect(spy, tree.root(), 100);
    QCOMPARE(n.created.size(), 20);
    for (int i = 0; i < 20; ++i)
        QVERIFY(n.created.contains("f" + QByteArray::number(i)));
    QVERIFY(!n.created.contains("brief"));
}

void TestShellNotify::sharedWatch()
{
    ShellTree tree;
    NotifyHub hub;
    // Watches are counted: two watchFolder calls need two unwatchFolder calls before the folder
    // stops being watched.
    hub.watchFolder(tree.root());
    hub.watchFolder(tree.root());
    hub.unwatchFolder(tree.root());
    QVERIFY(hub.isWatched(tree.root()));
    QSignalSpy spy(&hub, &NotifyHub::folderChanged);
    QVERIFY(tree.file("x"));
    QVERIFY(collect(spy, tree.root()).created.contains("x"));
    hub.unwatchFolder(tree.root());
    QVERIFY(!hub.isWatched(tree.root()));
    QVERIFY(tree.file("y"));
    // No signal within 300 ms after the last unwatch shows the watch on the folder was really
    // dropped.
    QVERIFY(!spy.wait(300));
}

void TestShellNotify::ownNotices()
{
    ShellTree tree;
    NotifyHub hub;
    hub.setCoalesceMs(60000); // the kernel's events would wait; our own must not
    hub.watchFolder(tree.root());
    QSignalSpy spy(&hub, &NotifyHub::folderChanged);
    const PIDL a = *PIDL::fromNativePath(tree.at("a"));
    const PIDL b = *PIDL::fromNativePath(tree.at("b"));
    // The posted RenameItem must reach folderChanged within 1 s although kernel events are held
    // for a minute, and its renamed pair ends in the child name b.
    hub.post(Shcne::RenameItem, a, b);
    QVERIFY(spy.wait(1000));
    const auto n = spy.first().at(1).value<FolderNotices>();
    QCOMPARE(n.renamed.size(), 1);
    QCOMPARE(n.renamed.first().second, QByteArray("b"));
}

void TestShellNotify::shellEvents()
{
    ShellTree tree;
    NotifyHub hub;
    hub.watchFolder(tree.root());
    // Each notice carries the event code, then the first and the second PIDL.
    QSignalSpy spy(&hub, &NotifyHub::notice);
    QVERIFY(tree.dir("sub"));
    QVERIFY(tree.file("f"));
    QVERIFY(::rename(tree.at("f").constData(), tree.at("g").constData()) == 0);
    // Three operations give at least three notices; only their presence is checked, not their
    // order.
    QTRY_VERIFY_WITH_TIMEOUT(spy.count() >= 3, 3000);
    QList<quint32> events;
    for (const QList<QVariant> &args : std::as_const(spy))
        events << args.at(0).toUInt();
    QVERIFY(events.contains(Shcne::MkDir));
    QVERIFY(events.contains(Shcne::Create));
    const qsizetype renamed = events.indexOf(Shcne::RenameItem);
    QVERIFY(renamed >= 0);
    // For RenameItem the first PIDL is the old path and the second the new one.
    QCOMPARE(spy.at(renamed).at(1).value<PIDL>(), *PIDL::fromNativePath(tree.at("f")));
    QCOMPARE(spy.at(renamed).at(2).value<PIDL>(), *PIDL::fromNativePath(tree.at("g")));
}

void TestShellNotify::folderMovedAndGone()
{
    ShellTree tree;
    QVERIFY(tree.dir("outer"));
    QVERIFY(tree.dir("outer/inner"));
    NotifyHub hub;
    // Only the inner folder is watched; renaming its parent must still be noticed.
    hub.watchFolder(tree.at("outer/inner"));
    QSignalSpy moved(&hub, &NotifyHub::folderMoved);
    QSignalSpy gone(&hub, &NotifyHub::folderGone);

    // An ancestor renamed: the shown folder is now elsewhere.
    QVERIFY(::rename(tree.at("outer").constData(), tree.at("renamed").constData()) == 0);
    QVERIFY(moved.wait(2000));
    // folderMoved gives the old and then the new absolute path of the watched folder.
    QCOMPARE(moved.first().at(0).toByteArray(), tree.at("outer/inner"));
    QCOMPARE(moved.first().at(1).toByteArray(), tree.at("renamed/inner"));

    // The shown folder deleted.
    hub.unwatchFolder(tree.at("outer/inner"));
    hub.watchFolder(tree.at("renamed/inner"));
    QVERIFY(::rmdir(tree.at("renamed/inner").constData()) == 0);
    QTRY_VERIFY_WITH_TIMEOUT(!gone.isEmpty(), 2000);
    QCOMPARE(gone.first().at(0).toByteArray(), tree.at("renamed/inner"));
}

void TestShellNotify::viewFollowsChanges()
{
    ShellTree tree;
    for (const char *name : {"b", "d"})
        QVERIFY(tree.file(name));
    NotifyHub hub;
    FolderView view;
    view.setNotifyHub(&hub);
    // The view is given the hub before it binds the folder it then follows.
    QVERIFY(bindAndWait(view, tree.path()));
    QVERIFY(view.selectByName(QStringLiteral("d")));

    QVERIFY(tree.file("a"));
    QVERIFY(::rename(tree.at("d").constData(), tree.at("c").constData()) == 0);
    QVERIFY(::unlink(tree.at("b").constData()) == 0);
    // All three changes land: b gone, d now shown as c, a added, in exactly this order.
    QTRY_COMPARE_WITH_TIMEOUT(names(view), (QStringList{QStringLiteral("a"), QStringLiteral("c")}), 3000);
    // The renamed item keeps its selection and focus.
    QCOMPARE(view.focusedItemName(), QStringLiteral("c"));
    QCOMPARE(view.selectedCount(), 1);

    // Many files at once arrive too (one layout change).
    for (int i = 0; i < 300; ++i)
        QVERIFY(tree.file("m" + QByteArray::number(i)));
    // 302 is the 300 new files plus a and c.
    QTRY_COMPARE_WITH_TIMEOUT(view.itemCount(), 302, 5000);
    QCOMPARE(view.focusedItemName(), QStringLiteral("c"));

    // A new .hidden list hides what it names.
    QVERIFY(tree.file(".hidden", "a\n"));
    // A .hidden naming a drops the count from 302 to 301, so the .hidden file itself is not shown
    // either.
    QTRY_COMPARE_WITH_TIMEOUT(view.itemCount(), 301, 5000);
    QVERIFY(!names(view).contains(QStringLiteral("a")));

    QSignalSpy gone(&view, &FolderView::folderGone);
    ShellTree other;
    QVERIFY(other.dir("sub"));
    // Binding to other/sub and then removing that folder must make the view itself emit
    // folderGone.
    QVERIFY(bindAndWait(view, other.path("sub")));
    QVERIFY(::rmdir(other.at("sub").constData()) == 0);
    QVERIFY(gone.wait(3000));
}

void TestShellNotify::burstBecomesOverflow()
{
    // More names in one period than a view should look at one by one: the folder is to be read
    // again instead, and the shell's per-object notices give way to one UpdateDir.
    ShellTree tree;
    NotifyHub hub;
    hub.setCoalesceMs(2000); // one period for the whole burst
    hub.watchFolder(tree.root());
    QSignalSpy changed(&hub, &NotifyHub::folderChanged);
    QSignalSpy notices(&hub, &NotifyHub::notice);
    // Two hundred names past kMaxNamesPerFolder, all inside one 2 s period, force the overflow
    // case.
    const int files = NotifyHub::kMaxNamesPerFolder + 200;
    for (int i = 0; i < files; ++i)
        QVERIFY(tree.file("f" + QByteArray::number(i)));
    QVERIFY(changed.wait(5000));
    // Exactly one folderChanged: the whole burst is one batch.
    QCOMPARE(changed.count(), 1);
    const auto n = changed.first().at(1).value<FolderNotices>();
    QVERIFY(n.overflow);
    // With overflow set the per-name lists stay empty; the receiver is to read the folder again
    // instead.
    QVERIFY(n.created.isEmpty() && n.changed.isEmpty());
    // Fewer notices than files shows per-object notices stopped once the limit was passed; the
    // last one must be UpdateDir for the root.
    QVERIFY2(notices.count() < files, qPrintable(QString::number(notices.count())));
    QCOMPARE(notices.last().at(0).toUInt(), Shcne::UpdateDir);
    QCOMPARE(notices.last().at(1).value<PIDL>(), *PIDL::fromNativePath(tree.root()));
}

void TestShellNotify::viewFollowsBurst()
{
    // Another program makes and removes many files: the view ends up showing the folder as it
    // is, and the item the user was on keeps its focus through the reading again.
    ShellTree tree;
    QVERIFY(tree.file("keep"));
    NotifyHub hub;
    FolderView view;
    view.setNotifyHub(&hub);
    QVERIFY(bindAndWait(view, tree.path()));
    QVERIFY(view.selectByName(QStringLiteral("keep")));
    // Three times the per-folder limit sends the view down the overflow path, so it lists the
    // folder again.
    const int files = NotifyHub::kMaxNamesPerFolder * 3;
    for (int i = 0; i < files; ++i)
        QVERIFY(tree.file("m" + QByteArray::number(i)));
    QTRY_COMPARE_WITH_TIMEOUT(view.itemCount(), files + 1, 10000);
    // Waiting for the listing to end and checking the count again makes sure the re-read did not
    // leave the view a file off.
    QTRY_VERIFY_WITH_TIMEOUT(!view.isListing(), 10000);
    QCOMPARE(view.itemCount(), files + 1);
    QCOMPARE(view.focusedItemName(), QStringLiteral("keep"));

    for (int i = 0; i < files; ++i)
        QVERIFY(::unlink(tree.at("m" + QByteArray::number(i)).constData()) == 0);
    // Removing every m file must leave only keep, still focused after another re-read.
    QTRY_COMPARE_WITH_TIMEOUT(names(view), QStringList{QStringLiteral("keep")}, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!view.isListing(), 10000);
    QCOMPARE(names(view), QStringList{QStringLiteral("keep")});
    QCOMPARE(view.focusedItemName(), QStringLiteral("keep"));
}

KORV_TEST_MAIN(TestShellNotify)
#include "test_shell_notify.moc"
