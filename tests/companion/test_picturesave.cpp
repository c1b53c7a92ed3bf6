/*
 * Tests SaveTurnedPicture, which rewrites a JPEG, PNG or BMP file so that its pixels stand
 * upright. For JPEG, the result must match Qt's auto-transformed read of the original, keep
 * metadata, quality, permissions and file times, and use TurnJpegLossless where the rows expect
 * it. I/O failures injected through a FaultHook must leave the original bytes and no extra file
 * behind. The save must then return the strerror text of the failing call.
 */
#include "companion/fileop/coreio.h"
#include "companion/picture/picture.h"
#include "companion/picture/picturesave.h"
#include "photofixture.h"
#include "test_fileop_fixture.h"
#include "picturefixture.h"
#include "testenv.h"
#include "testmain.h"

#include <QDir>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

using namespace korv;
using namespace korv::testpic;

namespace {

// Access time is seconds plus 123456789 ns and modification time a minute later plus 987654321 ns,
// distinct values so a save that drops or swaps either, or its nanoseconds, shows.
void setTimes(const QString &path, qint64 seconds)
{
    const struct timespec times[2] = {{seconds, 123456789}, {seconds + 60, 987654321}};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

} // namespace

class TestPictureSave : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void jpegTurnedUpright_data();
    void jpegTurnedUpright();
    void otherFormatsWrittenTurned_data();
    void otherFormatsWrittenTurned();
    void failedSaveLeavesFileAsItWas_data();
    void failedSaveLeavesFileAsItWas();
};

void TestPictureSave::jpegTurnedUpright_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("quality");
    QTest::addColumn<bool>("lossless");
    // 16-pixel blocks: 64 x 48 turns without loss; 61 x 45 is written again.
    QTest::newRow("tag 6, whole blocks") << 6 << QSize(64, 48) << 85 << true;
    QTest::newRow("tag 5, whole blocks") << 5 << QSize(64, 48) << 85 << true;
    QTest::newRow("tag 6, partial blocks") << 6 << QSize(61, 45) << 70 << false;
    QTest::newRow("tag 5, partial blocks") << 5 << QSize(61, 45) << 70 << true; // a transposition never loses an edge
    QTest::newRow("tag 8, whole blocks") << 8 << QSize(64, 48) << 92 << true;
    QTest::newRow("tag 2, partial blocks") << 2 << QSize(61, 45) << 75 << false;
}

void TestPictureSave::jpegTurnedUpright()
{
    QFETCH(int, tag);
    QFETCH(QSize, size);
    QFETCH(int, quality);
    QFETCH(bool, lossless);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("photo.jpg"));
    const QByteArray original = cameraJpeg(size, tag, quality);
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(original);
    }
    // The upright reference is read from the tagged original before it is saved.
    QImageReader reference(path);
    reference.setAutoTransform(true);
    const QImage upright = reference.read();
    // Mode and times get unusual values so the checks below show whether the save carries them
    // over to the rewritten file.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
    setTimes(path, 1500000000);

    // Whether the lossless turn applies depends on tag and size as the row states; the save itself
    // must succeed either way, and it signals success with an empty message.
    QVERIFY(TurnJpegLossless(original, TurnOfOrientation(tag)).has_value() == lossless);
    QCOMPARE(SaveTurnedPicture(path, IMAGE_JPEG, TurnOfOrientation(tag), quality), QString());
    // Before anything reads the new file (which would move its access time on).
    struct stat st;
    // Modification seconds and nanoseconds must be exactly as set; for access time only the
    // seconds are compared.
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    QCOMPARE(qint64(st.st_mtim.tv_sec), qint64(1500000060));
    QCOMPARE(qint64(st.st_mtim.tv_nsec), qint64(987654321));
    QCOMPARE(qint64(st.st_atim.tv_sec), qint64(1500000000));
    QCOMPARE(st.st_mode & 07777, mode_t(0640));

    // The pixels are upright without any tag to turn them.
    QImageReader saved(path);
    saved.setAutoTransform(false);
    const QImage pixels = saved.read();
    QCOMPARE(pixels.size(), upright.size());
    QCOMPARE(quadrantsOf(pixels), quadrantsOf(upright));
    // The orientation tag is reset to 1 and the maker and title text are kept. The stored pixel
    // size follows the turned picture, the thumbnail is gone, and the quality estimate equals the
    // one written.
    const Meta meta = metaOf(path);
    QCOMPARE(meta.orientation, 1);
    QCOMPARE(meta.make, QStringLiteral("Testmaker"));
    QCOMPARE(meta.title, QStringLiteral("lang=\"x-default\" kept"));
    QCOMPARE(meta.pixels, upright.size());
    QVERIFY(!meta.thumbnail);
    QCOMPARE(iPicture::CalcJpegQuality(path), quality);

    // Hidden files are listed too, so a temporary file left over by the save would fail this.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("photo.jpg")});
}

void TestPictureSave::otherFormatsWrittenTurned_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("png") << int(IMAGE_PNG) << QByteArray("png");
    QTest::newRow("bmp") << int(IMAGE_BMP) << QByteArray("bmp");
}

void TestPictureSave::otherFormatsWrittenTurned()
{
    QFETCH(int, type);
    QFETCH(QByteArray, format);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.") + QString::fromLatin1(format));
    const QImage img = quadrants(40, 20);
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(encode(img, format.constData()));
    }
    // Three quarter turns with mirroring; an odd number of quarter turns swaps the sides, so 40 x
    // 20 is saved as 20 x 40.
    const Turn turn{3, true};
    QCOMPARE(SaveTurnedPicture(path, type, turn, 0), QString());
    const QImage saved(path);
    QCOMPARE(saved.size(), QSize(20, 40));
    // Both sides are converted to RGB32, because the reloaded file's pixel format need not match
    // the fixture's.
    QCOMPARE(saved.convertToFormat(QImage::Format_RGB32), iPicture::Transformed(img, turn).convertToFormat(QImage::Format_RGB32));
}

void TestPictureSave::failedSaveLeavesFileAsItWas_data()
{
    QTest::addColumn<int>("call");
    QTest::addColumn<int>("error");
    QTest::newRow("no room") << int(IoCall::Write) << ENOSPC;
    QTest::newRow("sync fails") << int(IoCall::Sync) << EIO;
    QTest::newRow("rename refused") << int(IoCall::Rename) << EPERM;
    QTest::newRow("no file can be made") << int(IoCall::Create) << EACCES;
}

void TestPictureSave::failedSaveLeavesFileAsItWas()
{
    QFETCH(int, call);
    QFETCH(int, error);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("photo.jpg"));
    const QByteArray original = cameraJpeg(QSize(64, 48), 6, 80);
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(original);
    }
    // The hook makes the chosen I/O call fail with the row's errno, and the save must return that
    // errno's strerror text.
    fixture::FaultHook fault(IoCall(call), error);
    QCOMPARE(SaveTurnedPicture(path, IMAGE_JPEG, {1, false}, 80, &fault), QString::fromLocal8Bit(std::strerror(error)));
    // Whichever step fails, the file keeps its original bytes and the directory holds nothing
    // else.
    QCOMPARE(korv::test::readFile(path), original);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("photo.jpg")});
    // A file that is no picture of that kind fails before anything is written.
    const QString text = dir.filePath(QStringLiteral("fake.jpg"));
    {
        QFile f(text);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a jpeg");
    }
    QVERIFY(!SaveTurnedPicture(text, IMAGE_JPEG, {1, false}, 80).isEmpty());
    QCOMPARE(korv::test::readFile(text), QByteArray("not a jpeg"));
}

KORV_TEST_GUILESS_MAIN(TestPictureSave)
#include "test_picturesave.moc"
