/*
 * Tests FolderModel with a FolderProxy on top, fed from real temporary folders that ShellTree
 * builds. Shown connects the proxy to the model, binds a folder and waits for the proxy's
 * listingComplete, so every check runs against a finished listing. names() then reads the rows in
 * proxy order. The tests cover sort order, hidden items, a large listing, and incremental
 * ItemChanges and reloads that must keep the rows of a QItemSelectionModel. They also cover
 * per-item records and column texts, escaped control characters, and timeText agreeing with
 * QLocale's short format.
 */
#include "companion/folderview/foldermodel.h"
#include "companion/folderview/folderproxy.h"
#include "companion/folderview/itemtext.h"
#include "companion/shell/collation.h"
#include "companion/shell/fsitems.h"
#include "companion/shell/shellfolder.h"

#include "test_shell_fixture.h"
#include "testmain.h"

#include <QItemSelectionModel>
#include <QLocale>
#include <QSignalSpy>
#include <QtTest>

#include <time.h>

using namespace korv;
using korv::test::ShellTree;

namespace {

struct Shown
{
    // model is declared before proxy, so it is constructed first and destroyed after the proxy
    // that points at it.
    FolderModel model;
    FolderProxy proxy;
    Shown() { proxy.setSourceModel(&model); }

    // Gives false when the path cannot be bound or when listingComplete does not arrive within
    // 10000 ms.
    bool bind(const QString &path)
    {
        const ShellFolderPtr folder = iShellFolder::BindToAbs(*PIDL::fromPath(path));
        if (!folder)
            return false;
        QSignalSpy done(&proxy, &FolderProxy::listingComplete);
        model.setFolder(folder);
        return done.wait(10000);
    }
    QList<QByteArray> names() const
    {
        QList<QByteArray> out;
        for (int row = 0; row < proxy.rowCount(); ++row)
            out << proxy.itemAt(row).name();
        return out;
    }
    // Builds the whole name list on every call, then gives the first proxy row with that name, or
    // -1 when the name is absent.
    int rowOf(const QByteArray &name) const { return names().indexOf(name); }
    // Reads the item's current state from disk in the bound folder, for building ItemChanges after
    // a test has changed a file. The file must exist, since the result is dereferenced directly.
    ShellItem stat(const QByteArray &name) const
    {
        return *makeFileItemAt(model.folder()->nativePath(), name);
    }
};

// Expected name lists are written as one '|'-separated literal.
QList<QByteArray> split(const char *names)
{
    return QByteArray(names).split('|');
}

} // namespace

class TestFolderViewModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A fixed locale, so the size texts and the QLocale formatting compared below do not depend on
    // the machine running the tests.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void sortOrder_data();
    void sortOrder();
    void hiddenItems();
    void largeFolderIsCompleteAndSorted();
    void changesKeepSelection();
    void bulkRemovalKeepsSelection();
    void reloadMergesAndKeepsSelection();
    void itemRecords();
    void controlCharactersShownVisibly();
    void timeTextAsQtShowsIt_data();
    void timeTextAsQtShowsIt();
};

void TestFolderViewModel::sortOrder_data()
{
    QTest::addColumn<QByteArray>("column"); // "name" or "size"
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QByteArray>("expected");

    // Folders (dira, dirB, link-to-dir) first whatever the direction; numbers by value; case
    // ignored, with the exact text ("A" < "a") and then the bytes breaking ties.
    QTest::newRow("name ascending") << QByteArray("name") << false
        << QByteArray("dira|dirB|dlink|9|10|A|a|b.txt|C.txt|caf\xfe|caf\xff|file1|File2|file9|file10");
    // Descending reverses the order within the folders and within the files separately, but the
    // folders stay on top.
    QTest::newRow("name descending") << QByteArray("name") << true
        << QByteArray("dlink|dirB|dira|file10|file9|File2|file1|caf\xff|caf\xfe|C.txt|b.txt|a|A|10|9");
    // Sizes 0..: equal sizes fall back to the name order.
    QTest::newRow("size ascending") << QByteArray("size") << false
        << QByteArray("dira|dirB|dlink|9|10|A|b.txt|caf\xfe|caf\xff|file1|File2|file9|file10|a|C.txt");
    // Only a (5 bytes) and C.txt (5000 bytes) have content and every other file is empty.
    // Descending therefore gives C.txt, then a, then the empty files, which still tie-break in
    // ascending name order.
    QTest::newRow("size descending") << QByteArray("size") << true
        << QByteArray("dira|dirB|dlink|C.txt|a|9|10|A|b.txt|caf\xfe|caf\xff|file1|File2|file9|file10");
}

void TestFolderViewModel::sortOrder()
{
    QFETCH(QByteArray, column);
    QFETCH(bool, descending);
    QFETCH(QByteArray, expected);

    ShellTree tree;
    // Created in an order unlike the expected one, so a listing that merely kept creation or
    // directory order would fail.
    for (const char *name : {"file10", "file9", "File2", "file1", "9", "10", "A", "b.txt", "caf\xfe", "caf\xff"})
        QVERIFY(tree.file(name));
    QVERIFY(tree.file("a", "12345"));
    QVERIFY(tree.file("C.txt", QByteArray(5000, 'x')));
    QVERIFY(tree.dir("dirB"));
    QVERIFY(tree.dir("dira"));
    // dlink points at dira and sorts among the folders in every row of the data.
    QVERIFY(tree.link("dira", "dlink"));

    Shown shown;
    QVERIFY(shown.bind(tree.path()));
    // Columns are looked up by property, because the test does not fix where Name or Size sits.
    const int col = shown.model.columnOfPid(column == "name" ? ColumnPid::Name : ColumnPid::Size);
    QVERIFY(col >= 0);
    shown.proxy.sort(col, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    QCOMPARE(shown.names(), expected.split('|'));
}

void TestFolderViewModel::hiddenItems()
{
    ShellTree tree;
    QVERIFY(tree.file(".dot"));
    QVERIFY(tree.file("listed"));
    QVERIFY(tree.file("shown"));
    // Two ways of being hidden: a leading dot, and a name listed in the folder's .hidden file. The
    // CRLF after "listed" still hides it, and "not-there", which names no file, has no effect.
    QVERIFY(tree.file(".hidden", "listed\r\nnot-there\n"));

    Shown shown;
    QVERIFY(shown.bind(tree.path()));
    // Hidden items are left out by default, so only "shown" is a row.
    QCOMPARE(shown.names(), split("shown"));
    shown.proxy.setShowHidden(true);
    QCOMPARE(shown.names(), split(".dot|.hidden|listed|shown"));
    // Items hidden through .hidden are also marked ghosted once they are shown.
    QVERIFY(shown.proxy.itemAt(shown.rowOf("listed")).has(Sfgao::Hidden | Sfgao::Ghosted));
}

void TestFolderViewModel::largeFolderIsCompleteAndSorted()
{
    // Enough entries for the parallel lister and several merges.
    ShellTree tree;
    constexpr int kFiles = 6000;
    for (int i = 0; i < kFiles; ++i)
        QVERIFY(tree.file("f" + QByteArray::number(i)));
    for (int i = 0; i < 30; ++i)
        QVERIFY(tree.dir("d" + QByteArray::number(i)));

    Shown shown;
    QVERIFY(shown.bind(tree.path()));
    QCOMPARE(shown.proxy.rowCount(), kFiles + 30);
    // The listing is complete, and nothing is left pending in the proxy.
    QVERIFY(!shown.proxy.hasPending());
    const QList<QByteArray> names = shown.names();
    QCOMPARE(names.first(), QByteArray("d0"));
    QCOMPARE(names.at(29), QByteArray("d29"));
    // The folders d0 to d29 take rows 0 to 29, so the files start at row 30.
    QCOMPARE(names.at(30), QByteArray("f0"));
    QCOMPARE(names.at(31), QByteArray("f1"));
    QCOMPARE(names.last(), QByteArray("f5999"));
    // From row 31 on, each file number is one more than the one before. So f10 follows f9, not f1
    // as a plain byte order would put it.
    for (int row = 31; row < names.size(); ++row)
        QCOMPARE(names.at(row).mid(1).toInt(), names.at(row - 1).mid(1).toInt() + 1);
}

void TestFolderViewModel::changesKeepSelection()
{
    ShellTree tree;
    for (const char *name : {"b", "d", "f"})
        QVERIFY(tree.file(name));
    Shown shown;
    QVERIFY(shown.bind(tree.path()));
    // The selection model sits on the proxy, so it tracks proxy indexes through every change
    // below.
    QItemSelectionModel selection(&shown.proxy);
    selection.setCurrentIndex(shown.proxy.index(shown.rowOf("d"), 0),
                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);

    // Created, deleted, renamed: the selected item follows its rename and keeps its selection.
    QVERIFY(tree.file("a"));
    // The disk is changed first, so that stat() below reads the new state.
    QVERIFY(::rename(tree.at("d").constData(), tree.at("z").constData()) == 0);
    QVERIFY(::unlink(tree.at("f").constData()) == 0);
    ItemChanges changes;
    changes.upserted << shown.stat("a");
    // renamed pairs the old name with the item as it is now, so the model can carry the selected
    // row over to the new name.
    changes.renamed.append({QByteArray("d"), shown.stat("z")});
    // Removing a name that was never listed has to be tolerated alongside a real removal.
    changes.removed << QByteArray("f") << QByteArray("never-there");
    shown.model.applyChanges(changes);

    QCOMPARE(shown.names(), split("a|b|z"));
    QCOMPARE(selection.selectedRows().size(), 1);
    // In the order a|b|z, the renamed item is at row 2.
    QCOMPARE(selection.currentIndex().row(), 2);
    QCOMPARE(shown.proxy.itemAt(selection.selectedRows().first().row()).name(), QByteArray("z"));

    // An update that changes the place in the order (size sort) moves the row with its selection.
    shown.proxy.sort(shown.model.columnOfPid(ColumnPid::Size), Qt::AscendingOrder);
    // a grows to 4000 bytes while b and z stay empty, which moves it from first place to last
    // under the size sort.
    QVERIFY(tree.file("a", QByteArray(4000, 'x')));
    // Resetting changes clears all three lists, so the earlier entries are not applied a second
    // time.
    changes = {};
    changes.upserted << shown.stat("a");
    // The selection is moved onto a before the change, so the test follows the row that actually
    // moves.
    selection.select(shown.proxy.index(shown.rowOf("a"), 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    shown.model.applyChanges(changes);
    QCOMPARE(shown.names(), split("b|z|a"));
    QCOMPARE(selection.selectedRows().first().row(), 2);
}

void TestFolderViewModel::bulkRemovalKeepsSelection()
{
    ShellTree tree;
    for (int i = 0; i < 40; ++i)
        QVERIFY(tree.file("n" + QByteArray::number(i)));
    Shown shown;
    QVERIFY(shown.bind(tree.path()));
    QItemSelectionModel selection(&shown.proxy);
    // n31 is selected and n35 is current, so removals fall both before these rows and on one of
    // them.
    selection.select(shown.proxy.index(shown.rowOf("n31"), 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    selection.setCurrentIndex(shown.proxy.index(shown.rowOf("n35"), 0), QItemSelectionModel::NoUpdate);

    ItemChanges changes;
    // Removes the even names n0 to n28, fifteen in all, and n35 makes sixteen, matching 40 - 16
    // below.
    for (int i = 0; i < 30; i += 2)
        changes.removed << "n" + QByteArray::number(i);
    changes.removed << "n35";
    shown.model.applyChanges(changes);

    QCOMPARE(shown.proxy.rowCount(), 40 - 16);
    QCOMPARE(selection.selectedRows().size(), 1);
    QCOMPARE(shown.proxy.itemAt(selection.selectedRows().first().row()).name(), QByteArray("n31"));
    // The focused item went away with its row.
    QVERIFY(!selection.currentIndex().isValid());
    QCOMPARE(shown.model.rowCount(), 40 - 16);
    // mapToSource and mapFromSource must undo each other for every remaining row after the bulk
    // removal.
    for (int row = 0; row < shown.proxy.rowCount(); ++row)
        QCOMPARE(shown.proxy.mapFromSource(shown.proxy.mapToSource(shown.proxy.index(row, 0))).row(), row);
}

void TestFolderViewModel::reloadMergesAndKeepsSelection()
{
    ShellTree tree;
    for (const char *name : {"keep", "gone", "grows"})
        QVERIFY(tree.file(name));
    Shown shown;
    QVERIFY(shown.bind(tree.path()));
    QItemSelectionModel selection(&shown.proxy);
    selection.select(shown.proxy.index(shown.rowOf("keep"), 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);

    QVERIFY(::unlink(tree.at("gone").constData()) == 0);
    // gone is deleted, grows gets four bytes and new is added, so one reload has to bring in a
    // removal, an update and an addition.
    QVERIFY(tree.file("grows", "more"));
    QVERIFY(tree.file("new"));
    QSignalSpy done(&shown.proxy, &FolderProxy::listingComplete);
    // reload lists the folder again; the spy is created before the call, so it is waiting for that
    // listing's completion.
    shown.model.reload();
    QVERIFY(done.wait(5000));

    QCOMPARE(shown.names(), split("grows|keep|new"));
    // The size is the new one, so rows that were already there are updated, not only added or
    // removed.
    QCOMPARE(shown.proxy.itemAt(shown.rowOf("grows")).size(), 4);
    QCOMPARE(selection.selectedRows().size(), 1);
    // The selection followed keep to its row among the new names.
    QCOMPARE(selection.selectedRows().first().row(), shown.rowOf("keep"));
}

void TestFolderViewModel::itemRecords()
{
    ShellTree tree;
    QVERIFY(tree.file("data.txt", "hello"));
    QVERIFY(tree.dir("sub"));
    QVERIFY(tree.link("sub", "to-sub"));
    // A link to a name that does not exist.
    QVERIFY(tree.link("missing", "broken"));
    QVERIFY(::chmod(tree.at("data.txt").constData(), 0444) == 0);

    Shown shown;
    QVERIFY(shown.bind(tree.path()));
    const ShellItemData &file = shown.proxy.itemAt(shown.rowOf("data.txt"));
    QCOMPARE(file.size(), 5);
    QVERIFY(file.has(Sfgao::FileSystem | Sfgao::Stream));
    QVERIFY(!file.isFolder());
    // Skipped when running as root, since permission bits do not stop root from writing.
    if (::geteuid() != 0)
        QVERIFY(file.has(Sfgao::ReadOnly));
    // kNoTime marks a missing time; a real file has to carry one.
    QVERIFY(file.modified() != kNoTime);

    const ShellItemData &link = shown.proxy.itemAt(shown.rowOf("to-sub"));
    QVERIFY(link.isFolder() && link.isLink());
    // The target is the link text as stored, relative, not a resolved path.
    QCOMPARE(link.linkTarget(), QByteArray("sub"));
    const ShellItemData &broken = shown.proxy.itemAt(shown.rowOf("broken"));
    // A dangling link is still a link, but it is not a folder.
    QVERIFY(broken.isLink() && !broken.isFolder());

    const int typeColumn = shown.model.columnOfPid(ColumnPid::Type);
    const int sizeColumn = shown.model.columnOfPid(ColumnPid::Size);
    const int row = shown.rowOf("data.txt");
    // The size text rounds the 5-byte file up to 1 KB.
    QCOMPARE(shown.proxy.index(row, sizeColumn).data().toString(), QStringLiteral("1 KB"));
    QVERIFY(!shown.proxy.index(row, typeColumn).data().toString().isEmpty());
    // Folders have no size text.
    QVERIFY(shown.proxy.index(shown.rowOf("sub"), sizeColumn).data().toString().isEmpty());
    QCOMPARE(shown.proxy.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Name"));
}

void TestFolderViewModel::controlCharactersShownVisibly()
{
    ShellTree tree;
    QVERIFY(tree.file("new\nfile"));
    QVERIFY(tree.link("tar\x01get", "li\tnk"));
    Shown shown;
    QVERIFY(shown.bind(tree.path()));
    // Info tips are what give the name a ToolTipRole text, checked below.
    shown.model.setInfoTips(true);

    // Shown whole and visibly; the rename editor and every operation keep the real name.
    const QModelIndex name = shown.proxy.index(shown.rowOf("new\nfile"), 0);
    // The display text shows the newline as backslash-n, so the name stays on one line.
    QCOMPARE(name.data(Qt::DisplayRole).toString(), QStringLiteral("new\\nfile"));
    const QString tip = name.data(Qt::ToolTipRole).toString();
    // The tooltip's first line is the escaped name; other lines follow it.
    QCOMPARE(tip.left(tip.indexOf(u'\n')), QStringLiteral("new\\nfile"));
    // EditRole keeps the real newline, so a rename starts from the true name.
    QCOMPARE(name.data(Qt::EditRole).toString(), QStringLiteral("new\nfile"));
    QCOMPARE(name.data(FolderModel::NameRole).toByteArray(), QByteArray("new\nfile"));

    const int row = shown.rowOf("li\tnk");
    QCOMPARE(shown.proxy.index(row, 0).data().toString(), QStringLiteral("li\\tnk"));
    const int targetColumn = shown.model.columnOfPid(ColumnPid::LinkTarget);
    QVERIFY(targetColumn >= 0);
    // The link-target column escapes the control byte as well, not only the name column.
    QCOMPARE(shown.proxy.index(row, targetColumn).data().toString(), QStringLiteral("tar\\x01get"));
}

void TestFolderViewModel::timeTextAsQtShowsIt_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<qint64>("nanoseconds");
    // Nanoseconds per second.
    constexpr qint64 s = 1000000000LL;
    for (const char *zone : {"Europe/Berlin", "Asia/Kolkata", "America/New_York"}) {
        QTest::addRow("%s winter", zone) << QByteArray(zone) << 1705320000LL * s + 123456789; // 2024-01-15 12:00 UTC
        QTest::addRow("%s summer", zone) << QByteArray(zone) << 1721044800LL * s;             // 2024-07-15 12:00 UTC
        QTest::addRow("%s at a change", zone) << QByteArray(zone) << 1711846800LL * s;        // 2024-03-31 01:00 UTC
        // One nanosecond before the epoch, which exercises the rounding at the millisecond
        // conversion below.
        QTest::addRow("%s before 1970", zone) << QByteArray(zone) << qint64(-1);
        QTest::addRow("%s 1901", zone) << QByteArray(zone) << -2147483000LL * s;
    }
}

void TestFolderViewModel::timeTextAsQtShowsIt()
{
    QFETCH(QByteArray, zone);
    QFETCH(qint64, nanoseconds);
    // The zone is only changed when a row needs a different one. Rows are grouped by zone, so the
    // wait runs at most three times, not fifteen.
    if (qgetenv("TZ") != zone) {
        qputenv("TZ", zone);
        ::tzset();
        // The column texts pick up a change of zone within a second.
        QTest::qWait(1100);
    }
    // A floor division to milliseconds: C++ division truncates toward zero, so a negative value
    // with a remainder is lowered by one. For -1 ns, -1 / 1000000 is 0 and the remainder is -1,
    // giving -1 ms rather than 0.
    const qint64 ms = nanoseconds / 1000000 - (nanoseconds % 1000000 < 0 ? 1 : 0);
    // timeText must match what QLocale shows for the same instant in the locale set in
    // initTestCase.
    QCOMPARE(timeText(nanoseconds), QLocale().toString(QDateTime::fromMSecsSinceEpoch(ms), QLocale::ShortFormat));
}

KORV_TEST_MAIN(TestFolderViewModel)
#include "test_folderview_model.moc"
