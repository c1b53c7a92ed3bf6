/*
 * Checks the sync planner against a fixed pair of source and destination trees. With every option
 * on and everything selected, both rsync's dry run and PlanSync must give the kAll list. Each
 * option row then names exactly which entries it removes from that plan or adds to it. planText
 * flattens a plan to sorted "kind path" strings, so the order of items never matters. nested
 * covers a destination inside the source and a source inside the destination.
 */
#include "companion/fileop/syncplan.h"

#include "compare_fixture.h"
#include "testmain.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using namespace korv;

namespace {

// Each file name marks its case against kDest. "same" matches exactly; "newer" and "older" differ
// only in the second number; "size" differs only in the first; "new.txt" and "newdir" exist only
// here; "link" exists only here.
const QStringList kSource{
    "f same 3 1000", "f newer 3 2000", "f older 3 1000", "f size 5 1000", "f new.txt 1 1000",
    "d newdir", "f newdir/a.txt 1 1000", "d newdir/sub", "f newdir/sub/b 1 1000",
    "d both", "f both/x.txt 1 2000", "f both/keep 1 1000", "l link same 1000",
};
// "topOrphan", "both/orphan" and "both/orphandir" exist only here. "both" exists in both trees, so
// planning walks into it.
const QStringList kDest{
    "f same 3 1000", "f newer 3 1000", "f older 3 2000", "f size 3 1000", "f topOrphan 1 1000",
    "d both", "f both/x.txt 1 1000", "f both/keep 1 1000", "f both/orphan 1 1000", "d both/orphandir",
    "f both/orphandir/y 1 1000",
};

// The plan for the two trees above with every option on and everything selected.
const QStringList kAll{
    "create link", "create new.txt", "create newdir", "create newdir/a.txt", "create newdir/sub",
    "create newdir/sub/b", "delete both/orphan", "delete both/orphandir", "delete topOrphan",
    "update both/x.txt", "update newer", "update older", "update size",
};

// Reduces each action to one of four words. UpdateSize, RestoreOlder and Rewrite all count as
// "update", so the plan can be compared with rsync's view, which does not tell them apart. The
// return after the switch covers values outside the listed cases.
QString kindOf(SyncAction a)
{
    switch (a) {
    case SyncAction::CreateFile:
    case SyncAction::CreateFolder: return QStringLiteral("create");
    case SyncAction::UpdateFile:
    case SyncAction::UpdateSize:
    case SyncAction::RestoreOlder:
    case SyncAction::Rewrite: return QStringLiteral("update");
    case SyncAction::DeleteFile:
    case SyncAction::DeleteFolder: return QStringLiteral("delete");
    case SyncAction::Conflict: return QStringLiteral("conflict");
    }
    return {};
}

// Sorting makes the comparison independent of the order in which the planner emits its items.
QStringList planText(const SyncPlan &plan)
{
    QStringList out;
    for (const SyncItem &i : plan.items)
        out.append(kindOf(i.action) + QLatin1Char(' ') + QFile::decodeName(i.relativePath));
    out.sort();
    return out;
}

// Turns on the three options that are switched on here and leaves the rest at their defaults.
// Because the options test gets removals by turning deleteOrphanFiles, createFolders and
// updateFolders off, those defaults must be on. Every top-level name in the source is selected.
SyncOptions everything(const QByteArray &source)
{
    SyncOptions o;
    o.restoreOlder = true;
    o.updateEqualTimeSizeDiffers = true;
    o.deleteUnselectedOrphans = true;
    FileEnum e;
    e.Read(source);
    for (const FileEnumEntry &x : e.entries())
        o.selection.append(x.name);
    return o;
}

} // namespace

class TestSyncPlan : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameAsRsync();
    void options_data();
    void options();
    void nested();
};

// With every option on and everything selected, the plan is what rsync would do to make the
// destination a copy of the source.
void TestSyncPlan::sameAsRsync()
{
    const QString rsync = QStandardPaths::findExecutable(QStringLiteral("rsync"));
    if (rsync.isEmpty())
        QSKIP("rsync is not installed");
    fixture::WorkDir dir;
    const QByteArray src = dir.path() + "/src", dst = dir.path() + "/dst";
    fixture::buildTree(src, kSource);
    fixture::buildTree(dst, kDest);

    QProcess p;
    // -a with -n is an archive-mode dry run, --delete reports orphans, and --itemize-changes
    // prints one coded line per change. The trailing slashes compare the contents of the two
    // folders instead of copying src into dst as a subfolder.
    p.start(rsync, {QStringLiteral("-an"), QStringLiteral("--delete"), QStringLiteral("--itemize-changes"),
                    QFile::decodeName(src) + QLatin1Char('/'), QFile::decodeName(dst) + QLatin1Char('/')});
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitCode(), 0);
    QStringList expected, deletedFolders;
    for (const QByteArray &raw : p.readAllStandardOutput().split('\n')) {
        if (raw.isEmpty())
            continue;
        const QString line = QString::fromUtf8(raw);
        // An itemized line has eleven flag columns and a space before the path, and a "*deleting"
        // line pads to the same column. A link line ends with " -> target", which is cut off.
        QString path = line.mid(12).section(QStringLiteral(" -> "), 0, 0);
        const bool folder = path.endsWith(QLatin1Char('/'));
        if (folder)
            path.chop(1);
        if (line.startsWith(QLatin1String("*deleting"))) {
            expected.append(QStringLiteral("delete ") + path);
            if (folder)
                deletedFolders.append(path + QLatin1Char('/'));
        } else if (line.mid(2, 9).contains(QLatin1Char('+'))) {
            expected.append(QStringLiteral("create ") + path);
        } else if (line[0] == QLatin1Char('>') && (line[3] == QLatin1Char('s') || line[4] == QLatin1Char('t'))) {
            expected.append(QStringLiteral("update ") + path);
        }
    }
    // rsync names each object of a deleted folder; the plan deletes the folder as one.
    expected.removeIf([&](const QString &e) {
        return std::any_of(deletedFolders.begin(), deletedFolders.end(),
                           [&](const QString &f) { return e.startsWith(QStringLiteral("delete ") + f); });
    });
    expected.sort();
    // The rsync-derived list is checked first, so a wrong kAll would fail before the planner is
    // compared with it.
    QCOMPARE(expected, kAll);
    QCOMPARE(planText(PlanSync(src, dst, everything(src))), kAll);
}

void TestSyncPlan::options_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("added");   // against the plan with every option on
    QTest::addColumn<QStringList>("removed");

    QTest::newRow("older files stay") << "noRestore" << QStringList{} << QStringList{"update older"};
    QTest::newRow("same time, other size stays") << "noSize" << QStringList{} << QStringList{"update size"};
    // Turning this option off keeps only the top-level orphan, while both/orphan is still deleted;
    // the option governs top-level orphans alone.
    QTest::newRow("top-level orphans only when asked") << "noTopOrphans" << QStringList{} << QStringList{"delete topOrphan"};
    // Orphan files survive, but both/orphandir is still deleted, because folders are not governed
    // by this option.
    QTest::newRow("no orphan files") << "noOrphanFiles" << QStringList{}
                                     << QStringList{"delete topOrphan", "delete both/orphan"};
    QTest::newRow("no new folders, nor their contents")
        << "noNewFolders" << QStringList{}
        << QStringList{"create newdir", "create newdir/a.txt", "create newdir/sub", "create newdir/sub/b"};
    // Nothing inside "both" changes, while newdir is still created with all its contents.
    QTest::newRow("folders not entered") << "noFolderUpdate" << QStringList{}
                                         << QStringList{"update both/x.txt", "delete both/orphan", "delete both/orphandir"};
    // Files below the top that fail the mask are neither created nor deleted, including the
    // top-level orphan. Selected top-level files such as "newer" still update even though they
    // don't match "*.txt".
    QTest::newRow("include *.txt below the top")
        << "inclTxt" << QStringList{}
        << QStringList{"create newdir/sub/b", "delete both/orphan", "delete topOrphan"};
    // The exclusion list is separated by ";" and "?" matches one character, so "orphan?ir" matches
    // "orphandir".
    QTest::newRow("excluded folders are neither entered nor orphans")
        << "exclSub" << QStringList{} << QStringList{"create newdir/sub", "create newdir/sub/b", "delete both/orphandir"};
    // Only "newer" and "same" are selected, yet "delete topOrphan" stays in the plan: with
    // deleteUnselectedOrphans on, a top-level orphan goes even though nothing selects it.
    QTest::newRow("only what is selected") << "selectNewer" << QStringList{}
                                           << QStringList{"update older", "update size", "create new.txt", "create newdir",
                                                          "create newdir/a.txt", "create newdir/sub", "create newdir/sub/b",
                                                          "update both/x.txt", "delete both/orphan",
                                                          "delete both/orphandir", "create link"};
    QTest::newRow("an empty selection is nothing, orphans included") << "selectNothing" << QStringList{}
                                                                      << QStringList{"*"};
    // "same" becomes a folder in the source against a file in the destination, so it is added as a
    // conflict.
    QTest::newRow("a folder against a file is a conflict") << "clash" << QStringList{"conflict same"}
                                                           << QStringList{};
    QTest::newRow("an hour apart, daylight saving ignored") << "dst" << QStringList{} << QStringList{};
}

void TestSyncPlan::options()
{
    QFETCH(QString, change);
    QFETCH(QStringList, added);
    QFETCH(QStringList, removed);
    fixture::WorkDir dir;
    const QByteArray src = dir.path() + "/src", dst = dir.path() + "/dst";
    QStringList source = kSource;
    if (change == QLatin1String("clash"))
        source.replaceInStrings(QStringLiteral("f same 3 1000"), QStringLiteral("d same"));
    if (change == QLatin1String("dst")) {
        // An hour and a second newer: within 2 s of an hour it counts as the same time.
        source.replaceInStrings(QStringLiteral("f newer 3 2000"), QStringLiteral("f newer 3 4601"));
        // Source 4601 against destination 1000 is 3601 s apart: one hour plus one second, which
        // falls within the 2 s tolerance once the hour is ignored. "newer" therefore drops out of
        // the plan.
        removed.append(QStringLiteral("update newer"));
    }
    fixture::buildTree(src, source);
    fixture::buildTree(dst, kDest);
    SyncOptions o = everything(src);
    if (change == QLatin1String("noRestore")) o.restoreOlder = false;
    if (change == QLatin1String("noSize")) o.updateEqualTimeSizeDiffers = false;
    if (change == QLatin1String("noTopOrphans")) o.deleteUnselectedOrphans = false;
    if (change == QLatin1String("noOrphanFiles")) o.deleteOrphanFiles = false;
    if (change == QLatin1String("noNewFolders")) o.createFolders = false;
    if (change == QLatin1String("noFolderUpdate")) o.updateFolders = false;
    if (change == QLatin1String("inclTxt")) o.includeFiles = QStringLiteral("*.txt");
    if (change == QLatin1String("exclSub")) o.excludeFolders = QStringLiteral("sub;orphan?ir");
    if (change == QLatin1String("selectNewer")) o.selection = {"newer", "same"};
    if (change == QLatin1String("selectNothing")) o.selection.clear();
    if (change == QLatin1String("dst")) o.time = FileTimeCompare(true, 2);

    // "*" means the expected plan is empty; otherwise each row starts from kAll.
    QStringList expected = removed == QStringList{"*"} ? QStringList{} : kAll;
    for (const QString &r : std::as_const(removed)) {
        // Each removed entry must appear exactly once in kAll, so a mistyped row fails instead of
        // silently removing nothing.
        if (r != QLatin1String("*"))
            QVERIFY2(expected.removeAll(r) == 1, qPrintable(r));
    }
    expected += added;
    expected.sort();
    QCOMPARE(planText(PlanSync(src, dst, o)), expected);
}

// A destination inside the source, and a source inside the destination, are never walked into.
void TestSyncPlan::nested()
{
    fixture::WorkDir dir;
    const QByteArray src = dir.path() + "/src";
    fixture::buildTree(src, {"f a 1 1000", "d mirror"});
    SyncOptions o = everything(src);
    // The destination is src/mirror. Only "a" is created; mirror is neither copied into itself nor
    // treated as an orphan.
    QCOMPARE(planText(PlanSync(src, src + "/mirror", o)), QStringList{"create a"});

    const QByteArray outer = dir.path() + "/outer";
    fixture::buildTree(outer, {"f a 1 1000", "d inner", "f inner/b 1 1000", "f gone 1 1000"});
    SyncOptions inner = everything(outer + "/inner");
    // The source outer/inner lies inside the destination outer. "inner" is not deleted as an
    // orphan, while "a" and "gone" are deleted.
    QCOMPARE(planText(PlanSync(outer + "/inner", outer, inner)),
             (QStringList{"create b", "delete a", "delete gone"}));
}

KORV_TEST_GUILESS_MAIN(TestSyncPlan)
#include "test_syncplan.moc"
