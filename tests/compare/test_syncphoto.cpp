// The resize engine: planning in place, and runs that turn, reduce, copy and refuse pictures.
#include "companion/fileop/coreio.h"
#include "companion/fileop/fileop.h"
#include "companion/fileop/fileopquestions.h"
#include "companion/fileop/job.h"
#include "companion/fileop/syncphoto.h"
#include "companion/picture/picture.h"

#include "compare_fixture.h"
#include "photofixture.h"
#include "picturefixture.h"
#include "testmain.h"

#include <QImageReader>
#include <QtTest>

#include <sys/stat.h>

using namespace korv;
using namespace korv::testpic;

namespace {

// Writes `data` to `path`, then sets its modification time through the fixture. Every file gets a
// known time, so later checks can compare a copy's time with its source's.
void put(const QByteArray &path, const QByteArray &data, qint64 mtime = 1500000000)
{
    fixture::writeFile(path, data);
    fixture::setTime(path, QByteArray::number(mtime));
}

// Gives the modification time in whole seconds, or -1 when stat fails, so a missing file never
// equals an expected time.
qint64 mtimeOf(const QByteArray &path)
{
    struct stat st;
    return ::stat(path.constData(), &st) == 0 ? qint64(st.st_mtim.tv_sec) : -1;
}

// Auto-transform is off, so the image keeps its stored pixel size instead of the size after the
// orientation tag is applied. reducedKeepsTagWhenNotRotating needs this to see 320 x 240 while tag
// 6 is still present.
QImage pixelsOf(const QByteArray &path)
{
    QImageReader r(QFile::decodeName(path));
    r.setAutoTransform(false);
    return r.read();
}

// Gathers what one run reports: DoSyncPhoto's return value, the result it leaves in the job's sync
// data, and each question the policy was asked.
struct Run
{
    SyncRunResult result;
    int ok = 0;
    QList<PolicyQuestions::Asked> asked;
};

// Builds a Synchronize request that carries the planned items and photo options, and routes its
// I/O through CoreIO with the optional fault hook. Every error question is answered with `answer`.
// The result is read back from request.sync after the call, because DoSyncPhoto fills it in there.
Run runPhoto(const QByteArray &src, const QByteArray &dst, const QList<SyncItem> &items, const PhotoOptions &photo,
             IoFaultHook *hook = nullptr, ErrorChoice answer = ErrorChoice::Skip)
{
    PolicyQuestions questions;
    questions.errorAnswer = answer;
    CoreIO io(hook);
    FileOpEnv env;
    env.questions = &questions;
    env.io = &io;
    FileOpData request;
    request.operation = FileOp::Synchronize;
    request.sourceSpec = QFile::decodeName(src);
    request.destFolder = dst;
    request.imageFlag1 = 1;
    request.sync = std::make_shared<SyncJobData>();
    request.sync->items = items;
    request.sync->photo = photo;
    Run r;
    r.ok = DoSyncPhoto(nullptr, request, &env);
    r.result = request.sync->result;
    r.asked = questions.asked;
    return r;
}

// Sets the include mask and selects every name at the top of `folder`, so the mask alone decides
// which files take part. The copy test shows the mask matching small.JPG against "*.jpg" and
// leaving skip.txt out.
SyncOptions selecting(const QByteArray &folder, const QString &mask)
{
    SyncOptions o;
    o.includeFiles = mask;
    FileEnum e;
    e.Read(folder);
    QList<QByteArray> names;
    for (const FileEnumEntry &x : e.entries())
        names.append(x.name);
    o.selection = PhotoSelection(folder, names, mask);
    return o;
}

} // namespace

class TestSyncPhoto : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

private Q_SLOTS:
    // Points XDG_DATA_HOME at a temporary folder for the whole test, so nothing the run stores
    // under the data home lands in the user's own.
    void initTestCase() { qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.path())); }

    // What a picture needs, from its header: rotation and size against the options.
    void classify_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("rotate");
        QTest::addColumn<int>("pixels"); // 0: no reducing
        QTest::addColumn<bool>("rewrite");
        // In these rows a rewrite is expected only when rotation is on and the tag turns the
        // picture, or when reducing is on and a side exceeds the limit. A side of 160 against 100
        // is rewritten; a side of exactly 100 is not, so the limit is inclusive.
        QTest::newRow("upright, small") << 1 << QSize(64, 48) << true << 100 << false;
        QTest::newRow("tag 6, rotating") << 6 << QSize(64, 48) << true << 0 << true;
        QTest::newRow("tag 6, not rotating, small") << 6 << QSize(64, 48) << false << 100 << false;
        QTest::newRow("larger, reducing") << 0 << QSize(160, 48) << false << 100 << true;
        QTest::newRow("exactly the size") << 0 << QSize(100, 48) << true << 100 << false;
        QTest::newRow("larger, not reducing") << 0 << QSize(160, 48) << true << 0 << false;
    }
    void classify()
    {
        QFETCH(int, tag);
        QFETCH(QSize, size);
        QFETCH(bool, rotate);
        QFETCH(int, pixels);
        QFETCH(bool, rewrite);
        fixture::WorkDir dir;
        const QByteArray path = dir.path() + "/p.jpg";
        put(path, cameraJpeg(size, tag));
        // Reducing is switched on exactly when the row gives a positive pixel limit; a row with 0
        // therefore also passes a limit of 0.
        PhotoOptions o{rotate, pixels > 0, pixels, false};
        // Only the Rewrite-or-not distinction is checked here; the other PhotoNeed values are
        // checked on the two files below.
        QCOMPARE(ClassifyPhoto(path, o) == PhotoNeed::Rewrite, rewrite);
        // Not pictures at all, or none this program writes, are never made over.
        put(dir.path() + "/t.jpg", "text, not a picture");
        put(dir.path() + "/g.gif", encode(quadrants(300, 300), "gif"));
        // Both options are on with a limit of 10, which every real picture here exceeds, yet text
        // named .jpg and a GIF are still left alone.
        QCOMPARE(ClassifyPhoto(dir.path() + "/t.jpg", {true, true, 10, false}), PhotoNeed::Nothing);
        QCOMPARE(ClassifyPhoto(dir.path() + "/g.gif", {true, true, 10, false}), PhotoNeed::Nothing);
    }

    // Copies into another folder: a tagged photo comes out upright and reduced, a small upright
    // one and a file that is no picture are copied byte for byte, and each copy has the source's
    // modification time, so a second plan finds nothing to do.
    void copiesReducedAndUpright()
    {
        fixture::WorkDir dir;
        const QByteArray src = dir.path() + "/src", dst = dir.path() + "/dst";
        fixture::buildTree(src, {"d sub"});
        fixture::buildTree(dst, {});
        const QByteArray tagged = cameraJpeg(QSize(640, 480), 6);
        const QByteArray small = cameraJpeg(QSize(64, 48), 1);
        put(src + "/tagged.jpg", tagged, 1500000000);
        put(src + "/sub/small.JPG", small, 1400000000);
        put(src + "/notes.jpg", "no picture", 1300000000);
        put(src + "/skip.txt", "left out by the mask");
        // Rotation and reduction are both on with a limit of 200. The 640 x 480 photo must shrink;
        // the 64 x 48 one stays under the limit and is upright, so it needs no work.
        const PhotoOptions photo{true, true, 200, false};
        const SyncOptions o = selecting(src, QStringLiteral("*.jpg"));
        const SyncPlan plan = PlanSync(src, dst, o);
        const Run r = runPhoto(src, dst, plan.items, photo);
        QVERIFY(r.ok);
        // A run that succeeds asks no questions at all, so a non-empty list means some file raised
        // an error.
        QVERIFY(r.asked.isEmpty());

        const QImage out = pixelsOf(dst + "/tagged.jpg");
        // 640 x 480 stored, shown turned: 480 x 640, so 150 x 200 upright.
        QCOMPARE(out.size(), QSize(150, 200));
        // Comparing the quadrant colours with the source pattern turned by orientation 6 proves
        // the pixels were really rotated, not just resized to the turned shape.
        QCOMPARE(quadrantsOf(out), quadrantsOf(iPicture::Transformed(quadrants(640, 480), TurnOfOrientation(6))));
        const Meta meta = metaOf(dst + "/tagged.jpg");
        // After turning, the tag reads upright while other metadata, such as the make, is carried
        // into the output.
        QCOMPARE(meta.orientation, 1);
        QCOMPARE(meta.make, QStringLiteral("Testmaker"));
        // A picture that needs nothing is copied unchanged, byte for byte, like a file that is no
        // picture.
        QCOMPARE(fixture::readAll(dst + "/sub/small.JPG"), small);
        QCOMPARE(fixture::readAll(dst + "/notes.jpg"), QByteArray("no picture"));
        QVERIFY(!QFile::exists(QFile::decodeName(dst + "/skip.txt")));
        QCOMPARE(mtimeOf(dst + "/tagged.jpg"), qint64(1500000000));
        QCOMPARE(mtimeOf(dst + "/sub/small.JPG"), qint64(1400000000));
        // No file whose name contains ".part-" is left behind in the destination.
        QCOMPARE(fixture::listTree(dst).filter(QStringLiteral(".part-")), QStringList());
        // A fresh plan over the same trees is empty, which needs equal times and a reduced output
        // that the planner accepts as current.
        QVERIFY(PlanSync(src, dst, o).items.isEmpty());
    }

    // Reducing without rotating keeps the stored pixels and the tag that turns them.
    void reducedKeepsTagWhenNotRotating()
    {
        fixture::WorkDir dir;
        const QByteArray src = dir.path() + "/src", dst = dir.path() + "/dst";
        fixture::buildTree(src, {});
        fixture::buildTree(dst, {});
        put(src + "/p.jpg", cameraJpeg(QSize(640, 480), 6));
        // An empty mask with the whole folder selected lets every file take part.
        const SyncPlan plan = PlanSync(src, dst, selecting(src, QString()));
        QVERIFY(runPhoto(src, dst, plan.items, {false, true, 320, false}).ok);
        // Rotation is off, so the 640 x 480 stored pixels are only scaled so their longer side is
        // 320, giving 320 x 240.
        QCOMPARE(pixelsOf(dst + "/p.jpg").size(), QSize(320, 240));
        QCOMPARE(metaOf(dst + "/p.jpg").orientation, 6);
    }

    // In place: only what needs work is planned; a rewritten picture keeps its own times.
    void inPlace()
    {
        fixture::WorkDir dir;
        const QByteArray root = dir.path() + "/pics";
        fixture::buildTree(root, {"d deep"});
        put(root + "/big.jpg", cameraJpeg(QSize(640, 480), 0), 1500000000);
        put(root + "/deep/turned.jpg", cameraJpeg(QSize(64, 48), 8), 1400000000);
        put(root + "/fine.jpg", cameraJpeg(QSize(64, 48), 1));
        put(root + "/not-matching.png", encode(quadrants(640, 480), "png"));
        const QByteArray fine = fixture::readAll(root + "/fine.jpg");
        // The limit is 320. big.jpg (640 x 480) must shrink, deep/turned.jpg (tag 8) must turn,
        // and fine.jpg is upright and small, so it needs nothing.
        const PhotoOptions photo{true, true, 320, true};
        // The folder name "deep" is walked into, so its picture is planned by its path below the
        // root. The PNG fails the "*.jpg" mask and fine.jpg needs no work, so neither appears.
        const SyncPlan plan = PlanPhotosInPlace(root, {"big.jpg", "deep", "fine.jpg", "not-matching.png"},
                                                QStringLiteral("*.jpg"), photo);
        QStringList planned;
        for (const SyncItem &i : plan.items) {
            QCOMPARE(i.action, SyncAction::Rewrite);
            planned.append(QString::fromUtf8(i.relativePath));
        }
        planned.sort();
        QCOMPARE(planned, (QStringList{"big.jpg", "deep/turned.jpg"}));
        QVERIFY(runPhoto(root, root, plan.items, photo).ok);
        QCOMPARE(pixelsOf(root + "/big.jpg").size(), QSize(320, 240));
        // The 64 x 48 picture tagged 8 is stored turned as 48 x 64 pixels.
        QCOMPARE(pixelsOf(root + "/deep/turned.jpg").size(), QSize(48, 64));
        QCOMPARE(mtimeOf(root + "/big.jpg"), qint64(1500000000));
        QCOMPARE(mtimeOf(root + "/deep/turned.jpg"), qint64(1400000000));
        QCOMPARE(fixture::readAll(root + "/fine.jpg"), fine);
        // Once rewritten, neither big.jpg nor anything in deep needs work, even with an empty mask
        // that lets every file in.
        QVERIFY(PlanPhotosInPlace(root, {"big.jpg", "deep"}, QString(), photo).items.isEmpty());
    }

    // A picture that cannot be decoded is named with its reason and left as it is; a write
    // that fails leaves the original whole and nothing beside it.
    void failuresLeaveOriginals_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("error");
        // The truncated row reports the program's own damaged-image code; the other two report the
        // errno that the fault hook injects.
        QTest::newRow("truncated") << "truncated" << kErrImageDamaged;
        QTest::newRow("rename fails") << "rename" << EIO;
        QTest::newRow("disk full") << "write" << ENOSPC;
    }
    void failuresLeaveOriginals()
    {
        QFETCH(QString, fault);
        QFETCH(int, error);
        fixture::WorkDir dir;
        const QByteArray root = dir.path() + "/pics";
        fixture::buildTree(root, {});
        QByteArray data = cameraJpeg(QSize(640, 480), 6);
        if (fault == QLatin1String("truncated"))
            data.chop(data.size() / 3);
        put(root + "/p.jpg", data);
        const PhotoOptions photo{true, true, 100, true};
        const SyncPlan plan = PlanPhotosInPlace(root, {"p.jpg"}, QString(), photo);
        // The truncated file is still planned, so its damage is found by the run and not by the
        // planner.
        QCOMPARE(plan.items.size(), 1);
        std::unique_ptr<fixture::FaultHook> hook;
        if (fault == QLatin1String("rename"))
            hook = std::make_unique<fixture::FaultHook>(IoCall::Rename, EIO);
        if (fault == QLatin1String("write"))
            hook = std::make_unique<fixture::FaultHook>(IoCall::Write, ENOSPC);
        // Every error question is answered Skip, so the run reports the failure and continues
        // instead of stopping.
        const Run r = runPhoto(root, root, plan.items, photo, hook.get());
        QVERIFY(!r.ok);
        QCOMPARE(r.result.done, 0);
        QCOMPARE(r.result.failed, 1);
        // Exactly one question is asked, naming the errno and the full path of the picture.
        QCOMPARE(r.asked.size(), 1);
        QCOMPARE(r.asked[0].errnoValue, error);
        QCOMPARE(r.asked[0].path, root + "/p.jpg");
        QCOMPARE(fixture::readAll(root + "/p.jpg"), data);
        // The folder holds only p.jpg at its original size, so no temporary file survives the
        // failure.
        QCOMPARE(fixture::listTree(root), QStringList{QStringLiteral("p.jpg=%1").arg(data.size())});
        if (error == kErrImageDamaged)
            QVERIFY(fileOpErrorText(error).contains(QStringLiteral("damaged")));
    }

    // Cancel at the first failure: no picture after it is touched.
    void cancelStopsTheRest()
    {
        fixture::WorkDir dir;
        const QByteArray src = dir.path() + "/src", dst = dir.path() + "/dst";
        fixture::buildTree(src, {});
        fixture::buildTree(dst, {});
        for (int i = 0; i < 12; ++i)
            put(src + "/p" + QByteArray::number(i) + ".jpg", cameraJpeg(QSize(320, 240), 6));
        const SyncPlan plan = PlanSync(src, dst, selecting(src, QString()));
        fixture::FaultHook full(IoCall::Write, ENOSPC);
        // Only rotation is on, every write fails with ENOSPC, and the first error question is
        // answered Cancel.
        const Run r = runPhoto(src, dst, plan.items, {true, false, 0, false}, &full, ErrorChoice::Cancel);
        QVERIFY(!r.ok);
        QVERIFY(r.result.stopped);
        // A single question shows the run stopped at the first failure instead of asking once per
        // picture.
        QCOMPARE(r.asked.size(), 1);
        // Not even a partial output remains in the destination.
        QCOMPARE(fixture::listTree(dst), QStringList());
    }
};

KORV_TEST_MAIN(TestSyncPhoto)
#include "test_syncphoto.moc"
