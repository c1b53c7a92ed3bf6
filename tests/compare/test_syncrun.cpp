/*
 * Runs plans made by PlanSync through RunSync and then inspects the destination. A full run makes
 * it equal to the source with matching times. An unchecked folder item takes its contents with it.
 * Items whose destination changed after planning are listed in `changed` and left alone. A cancel
 * or a full disk leaves each file either as it was or wholly new. The fault hook, given through
 * CoreIO, injects errors and the cancel.
 */
#include "companion/fileop/fileop.h"
#include "companion/fileop/syncrun.h"

#include "compare_fixture.h"
#include "testmain.h"

#include <QtTest>

using namespace korv;

namespace {

// Turns on the same three options as the plan test and selects every top-level name of `source`.
SyncOptions allOn(const QByteArray &source)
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

// Every object below `root` (as the fixture lists it: files with their sizes, links with their
// targets) with the content of files.
QMap<QString, QByteArray> snapshot(const QByteArray &root)
{
    QMap<QString, QByteArray> out;
    for (const QString &entry : fixture::listTree(root)) {
        // An entry containing "=" is cut there and the file is read; an entry without one keeps
        // its whole text as the key with empty content.
        const qsizetype eq = entry.lastIndexOf(QLatin1Char('='));
        const QString rel = eq < 0 ? entry : entry.left(eq);
        out.insert(rel, eq < 0 ? QByteArray() : fixture::readAll(root + '/' + QFile::encodeName(rel)));
    }
    return out;
}

} // namespace

class TestSyncRun : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

private Q_SLOTS:
    void initTestCase() { qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.path())); }
    void makesDestinationLikeSource();
    void untickedFolderTakesItsContents();
    void changedSincePlanIsLeftAlone();
    void cancelled();
    void fullDisk();
};

void TestSyncRun::makesDestinationLikeSource()
{
    fixture::WorkDir dir;
    const QByteArray src = dir.path() + "/src", dst = dir.path() + "/dst";
    fixture::buildTree(src, {"f a 3 2000 new", "d sub", "f sub/b 1 1000 b", "l ln a 1000", "d sub/deep", "f sub/deep/c 2 1500 cc"});
    fixture::buildTree(dst, {"f a 3 1000 old", "f orphan 1 1000", "d gone", "f gone/x 1 1000"});
    const SyncPlan plan = PlanSync(src, dst, allOn(src));
    PolicyQuestions questions;
    questions.forGoodAnswer = YesNoAll::Yes;
    FileOpEnv env;
    env.questions = &questions;
    const SyncRunResult r = RunSync(src, dst, plan.items, nullptr, env);
    QVERIFY(!r.stopped);
    QCOMPARE(r.failed, 0);
    QCOMPARE(r.done, plan.items.size());
    // Equal snapshots require the same names and sizes, the same file contents and the same link
    // targets.
    QCOMPARE(snapshot(dst), snapshot(src));
    // The copies carry the source's times: a second plan finds nothing to do.
    QVERIFY(PlanSync(src, dst, allOn(src)).items.isEmpty());
    // The copied link resolves to the "a" inside the destination, not to the source's file.
    QCOMPARE(QFile::symLinkTarget(QFile::decodeName(dst + "/ln")), QFile::decodeName(dst + "/a"));
}

void TestSyncRun::untickedFolderTakesItsContents()
{
    fixture::WorkDir dir;
    const QByteArray src = dir.path() + "/src", dst = dir.path() + "/dst";
    fixture::buildTree(src, {"d new", "f new/x 1 1000", "f top 1 1000"});
    fixture::buildTree(dst, {});
    SyncPlan plan = PlanSync(src, dst, allOn(src));
    // Only the folder item "new" is unchecked; its child item new/x stays checked, yet it is not
    // created either.
    for (SyncItem &i : plan.items)
        i.checked = i.relativePath != "new";
    const SyncRunResult r = RunSync(src, dst, plan.items, nullptr, FileOpEnv{});
    QCOMPARE(r.done, 1);
    QCOMPARE(fixture::listTree(dst), QStringList{"top=1"});
}

// A step that replaces or removes something checks first that the object is still the one the
// plan saw.
void TestSyncRun::changedSincePlanIsLeftAlone()
{
    fixture::WorkDir dir;
    const QByteArray src = dir.path() + "/src", dst = dir.path() + "/dst";
    fixture::buildTree(src, {"f upd 3 2000 new"});
    fixture::buildTree(dst, {"f upd 3 1000 old", "f orphan 1 1000 o"});
    const SyncPlan plan = PlanSync(src, dst, allOn(src));
    QCOMPARE(plan.items.size(), 2);
    // Both destination files are changed after planning, so neither still matches what the plan
    // saw.
    fixture::writeFile(dst + "/upd", "edited meanwhile");
    fixture::writeFile(dst + "/orphan", "edited too");
    const SyncRunResult r = RunSync(src, dst, plan.items, nullptr, FileOpEnv{});
    QCOMPARE(r.done, 0);
    // Both skipped items are reported, in the order the plan lists them.
    QCOMPARE(r.changed, (QList<QByteArray>{"upd", "orphan"}));
    QCOMPARE(fixture::readAll(dst + "/upd"), QByteArray("edited meanwhile"));
    QCOMPARE(fixture::readAll(dst + "/orphan"), QByteArray("edited too"));
}

void TestSyncRun::cancelled()
{
    fixture::WorkDir dir;
    const QByteArray src = dir.path() + "/src", dst = dir.path() + "/dst";
    // Each file is 8 MiB, and the hook sets the cancel flag at the 4 MiB offset, part-way through
    // a copy.
    constexpr int kSize = 8 << 20;
    fixture::buildTree(src, {QStringLiteral("f a %1 2000").arg(kSize), QStringLiteral("f b %1 2000").arg(kSize),
                             QStringLiteral("f c %1 2000").arg(kSize)});
    fixture::buildTree(dst, {"f a 10 1000", "f b 10 1000", "f keep 1 1000"});
    const QMap<QString, QByteArray> before = snapshot(dst);
    SyncOptions o = allOn(src);
    const SyncPlan plan = PlanSync(src, dst, o);
    // Cancelled in the middle of the second file.
    std::atomic_bool cancel{false};
    fixture::FaultHook hook;
    hook.cancelFlag = &cancel;
    hook.cancelAt = 4 << 20;
    // Through reads and writes, where the hook sees the offsets.
    hook.rules.append({IoCall::Clone, "", 0, EOPNOTSUPP});
    hook.rules.append({IoCall::CopyRange, "", 0, EXDEV});
    CoreIO io(&hook);
    FileOpEnv env;
    env.cancel = &cancel;
    env.io = &io;
    const SyncRunResult r = RunSync(src, dst, plan.items, nullptr, env);
    QVERIFY(r.stopped);
    // Each file is either as it was or the whole new one; nothing half written, nothing lost.
    const QMap<QString, QByteArray> after = snapshot(dst);
    QCOMPARE(after.keys(), before.keys());
    for (const QString &name : after.keys()) {
        const QByteArray now = after.value(name);
        QVERIFY2(now == before.value(name) || now == fixture::readAll(src + '/' + QFile::encodeName(name)), qPrintable(name));
    }
    QCOMPARE(r.done, 0); // stopped inside the first file
    QCOMPARE(after.value("keep"), before.value("keep"));
}

// On a full disk the file being updated keeps its old content and the user's Skip lets the rest
// go on.
void TestSyncRun::fullDisk()
{
    // A tmpfs of 256 KiB cannot hold "big" at 400000 bytes, so only that update fails.
    FIXTURE_TMPFS(fs, 256 * 1024);
    fixture::WorkDir dir;
    const QByteArray src = dir.path() + "/src", dst = fs.path() + "/dst";
    fixture::buildTree(src, {"f big 400000 2000", "f small 5 2000 small", "f zz 1 2000 z"});
    // "small" is updated and "zz" is created after the failure, showing that Skip lets the run go
    // on.
    fixture::buildTree(dst, {"f big 10 1000 0123456789", "f small 3 1000 old"});
    const SyncPlan plan = PlanSync(src, dst, allOn(src));
    PolicyQuestions questions;
    questions.errorAnswer = ErrorChoice::Skip;
    FileOpEnv env;
    env.questions = &questions;
    const SyncRunResult r = RunSync(src, dst, plan.items, nullptr, env);
    QVERIFY(!r.stopped);
    QCOMPARE(r.failed, 1);
    QCOMPARE(fixture::readAll(dst + "/big"), QByteArray("0123456789"));
    QCOMPARE(fixture::readAll(dst + "/small"), QByteArray("small"));
    QCOMPARE(fixture::readAll(dst + "/zz"), QByteArray("z"));
    // No leftover file from the failed write remains in the destination.
    QCOMPARE(fixture::leftovers(dst), QStringList{});
}

KORV_TEST_GUILESS_MAIN(TestSyncRun)
#include "test_syncrun.moc"
