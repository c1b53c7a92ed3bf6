/*
 * Tests iPicture and its helpers on images the picture fixture builds in memory and writes to
 * temporary files. It covers type detection from file contents, refusal of non-regular files,
 * orientation tags, reduced loading, JPEG quality estimates, failure reasons, best-fit geometry
 * and rendering. Orientation and rendering results are checked against Qt's auto-transforming
 * reader or against iPicture::Transformed. The comparison uses the quadrant colour layout that
 * quadrantsOf reads back, not exact pixels. The helpers in the anonymous namespace forge files
 * whose headers declare sizes their data cannot back.
 */
#include "companion/picture/jpegheader.h"
#include "companion/picture/picture.h"
#include "picturefixture.h"
#include "testmain.h"

#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace korv;
using namespace korv::testpic;

namespace {

// Returns the path, or an empty string when opening fails or fewer than data.size() bytes are
// written, so a failed write shows up as a lookup of an empty path rather than an abort.
QString write(const QTemporaryDir &dir, const QString &name, const QByteArray &data)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
        return {};
    return path;
}

quint32 crc32Of(const QByteArray &data)
{
    // Bitwise CRC-32 with the reflected polynomial, as PNG chunk checksums use: start from all
    // ones, shift out one bit at a time, and invert at the end.
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : data) {
        crc ^= quint8(c);
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is XORed in only for set bits, without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG whose header declares `w` x `h` and whose data is a few bytes of nothing.
QByteArray pngDeclaring(quint32 w, quint32 h)
{
    // A PNG chunk is length, type, data, CRC, and the CRC covers type plus data, so the buffer
    // starts with the type and is checksummed as a whole.
    QByteArray ihdr("IHDR", 4);
    const quint32 bw = qToBigEndian(w), bh = qToBigEndian(h);
    // Width then height, four bytes each, big-endian as PNG requires; 100000 (0x186A0) becomes 00
    // 01 86 A0.
    ihdr += QByteArray(reinterpret_cast<const char *>(&bw), 4) + QByteArray(reinterpret_cast<const char *>(&bh), 4);
    ihdr += QByteArray("\x08\x02\x00\x00\x00", 5);
    // 13 is the IHDR data length: 4 + 4 for the two sizes plus the five field bytes above.
    const quint32 len = qToBigEndian<quint32>(13);
    const quint32 crc = qToBigEndian<quint32>(crc32Of(ihdr));
    QByteArray png("\x89PNG\r\n\x1A\n", 8);
    png += QByteArray(reinterpret_cast<const char *>(&len), 4) + ihdr + QByteArray(reinterpret_cast<const char *>(&crc), 4);
    // An IDAT with no data, so its CRC covers only the four type bytes; decoding must then fail
    // while the header still declares the size.
    const quint32 idatCrc = qToBigEndian(crc32Of("IDAT"));
    png += QByteArray("\0\0\0\0IDAT", 8) + QByteArray(reinterpret_cast<const char *>(&idatCrc), 4);
    png += QByteArray("\0\0\0\0IEND\xAE\x42\x60\x82", 12);
    return png;
}

// A JPEG whose frame header declares `w` x `h`.
QByteArray jpegDeclaring(int w, int h)
{
    // Starts from a real 16 x 16 JPEG and overwrites only its frame header, so every table stays
    // valid. After the FF C0 marker come a two-byte length and a one-byte precision, which puts
    // the big-endian height at offsets 5–6 and the width at 7–8. For 65000 (0xFDE8) the bytes are
    // FD then E8.
    QByteArray jpeg = encode(quadrants(16, 16), "jpeg");
    const qsizetype sof = jpeg.indexOf("\xFF\xC0");
    jpeg[sof + 5] = char(h >> 8);
    jpeg[sof + 6] = char(h & 0xFF);
    jpeg[sof + 7] = char(w >> 8);
    jpeg[sof + 8] = char(w & 0xFF);
    return jpeg;
}

} // namespace

// Each test slot runs once per row added by its _data slot and reads that row's columns back with
// QFETCH.
class TestPicture : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void typeFromHeader_data();
    void typeFromHeader();
    void onlyRegularFilesAreRead();
    void orientationTurnsUpright_data();
    void orientationTurnsUpright();
    void turnAndTagRoundTrip();
    void loadsReducedKeepsStoredSize();
    void jpegQualityFromTables_data();
    void jpegQualityFromTables();
    void badFilesGiveReasons_data();
    void badFilesGiveReasons();
    void bestFitAndZoom_data();
    void bestFitAndZoom();
    void renderDrawsTurned();
};

void TestPicture::typeFromHeader_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("type");
    const QImage img = quadrants(8, 8);
    QTest::newRow("jpeg") << encode(img, "jpeg") << int(IMAGE_JPEG);
    QTest::newRow("png") << encode(img, "png") << int(IMAGE_PNG);
    QTest::newRow("bmp") << encode(img, "bmp") << int(IMAGE_BMP);
    // The smallest GIF: one transparent pixel (Qt writes no GIF).
    QTest::newRow("gif") << QByteArray("GIF89a\x01\0\x01\0\x80\0\0\0\0\0\xFF\xFF\xFF!\xF9\x04\x01\0\0\0\0,\0\0\0\0\x01\0\x01\0\0\x02\x02D\x01\0;", 43)
                         << int(IMAGE_GIF);
    QTest::newRow("ppm") << encode(img, "ppm") << int(IMAGE_PNM);
    QTest::newRow("tiff") << encode(img, "tiff") << int(IMAGE_TIFF);
    // This text starts with the two bytes a BMP begins with, so detection must need more than that
    // prefix; in the same way, a JPEG start marker alone is not enough.
    QTest::newRow("text") << QByteArray("BM is not enough\n") << int(IMAGE_NONE);
    QTest::newRow("empty") << QByteArray() << int(IMAGE_NONE);
    QTest::newRow("jpeg SOI alone") << QByteArray("\xFF\xD8") << int(IMAGE_NONE);
}

void TestPicture::typeFromHeader()
{
    QFETCH(QByteArray, data);
    QFETCH(int, type);
    // TIFF support in Qt comes from a plugin; without it the row is skipped instead of failed.
    if (type == IMAGE_TIFF && !QImageReader::supportedImageFormats().contains("tiff"))
        QSKIP("no TIFF reader installed");
    // The file is named "f" with no suffix, so the type can only come from its bytes.
    QTemporaryDir dir;
    QCOMPARE(iPicture::GetImageType(write(dir, QStringLiteral("f"), data)), type);
}

void TestPicture::onlyRegularFilesAreRead()
{
    // The FIFO has a .jpg name so its suffix cannot vouch for it. Type detection and Load must
    // both refuse it, a directory gives the same NotFile error, and a missing file only has to
    // fail.
    QTemporaryDir dir;
    // A FIFO with no writer would block an ordinary open for good.
    const QString fifo = dir.filePath(QStringLiteral("pipe.jpg"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QCOMPARE(iPicture::GetImageType(fifo), int(IMAGE_NONE));
    iPicture pic;
    QVERIFY(!pic.Load(fifo));
    QCOMPARE(pic.Error(), PictureError::NotFile);
    QVERIFY(!pic.Load(dir.path()));
    QCOMPARE(pic.Error(), PictureError::NotFile);
    QVERIFY(!pic.Load(dir.filePath(QStringLiteral("missing.jpg"))));
    QCOMPARE(iPicture::GetImageType(dir.path()), int(IMAGE_NONE));
}

void TestPicture::orientationTurnsUpright_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("reported");
    // Tags 0 through 8 are written; 0 and 1 both mean upright and are reported as 0, while the
    // others are reported unchanged.
    for (int tag = 0; tag <= 8; ++tag)
        QTest::addRow("tag %d", tag) << tag << (tag <= 1 ? 0 : tag);
}

// Qt's own reader turning by the tag is the reference for what each tag means.
void TestPicture::orientationTurnsUpright()
{
    QFETCH(int, tag);
    QFETCH(int, reported);
    QTemporaryDir dir;
    // GetImageSize must give the stored 64 x 32 whatever the tag, since the loaded image is kept
    // unturned.
    const QString path = write(dir, QStringLiteral("o.jpg"), jpegWithOrientation(quadrants(64, 32), tag));
    iPicture pic;
    QVERIFY(pic.Load(path));
    QCOMPARE(pic.GetOrientation(), reported);
    QCOMPARE(pic.GetImageSize(), QSize(64, 32));

    QImageReader reference(path);
    reference.setAutoTransform(true);
    const QImage upright = reference.read();
    // Turning the unturned image by the reported tag must give Qt's size and quadrant colours; for
    // tag 6 the 64 x 32 picture comes out 32 x 64.
    const QImage ours = iPicture::Transformed(pic.Image(), TurnOfOrientation(pic.GetOrientation()));
    QCOMPARE(ours.size(), upright.size());
    QCOMPARE(quadrantsOf(ours), quadrantsOf(upright));
    QVERIFY(!quadrantsOf(ours).contains(-1));
}

void TestPicture::turnAndTagRoundTrip()
{
    // Every valid tag must survive tag to turn to tag. 0 and 9 lie outside 1..8 and map to the
    // default Turn. {5, false} counts as a single quarter turn because 5 mod 4 is 1, so it gets
    // that turn's tag, 6.
    for (int tag = 1; tag <= 8; ++tag)
        QCOMPARE(OrientationOfTurn(TurnOfOrientation(tag)), tag);
    QCOMPARE(TurnOfOrientation(0), Turn{});
    QCOMPARE(TurnOfOrientation(9), Turn{});
    QCOMPARE(OrientationOfTurn({5, false}), 6); // quarter turns wrap
}

void TestPicture::loadsReducedKeepsStoredSize()
{
    QTemporaryDir dir;
    // Tag 6 is set, yet the reduced image keeps the stored landscape shape. A 400 x 400 box scales
    // 2000 x 1500 by min(400/2000, 400/1500) = 0.2 to 400 x 300, while GetImageSize and the tag
    // stay those of the file, and a successful load leaves Reason empty.
    const QString path = write(dir, QStringLiteral("big.jpg"), jpegWithOrientation(quadrants(2000, 1500), 6));
    iPicture pic;
    QVERIFY(pic.Load(path, QSize(400, 400)));
    QCOMPARE(pic.Image().size(), QSize(400, 300));
    QCOMPARE(pic.GetImageSize(), QSize(2000, 1500));
    QCOMPARE(pic.GetOrientation(), 6);
    QVERIFY(pic.Reason().isEmpty());
    // A picture smaller than the box is not enlarged.
    QVERIFY(pic.Load(path, QSize(4000, 4000)));
    QCOMPARE(pic.Image().size(), QSize(2000, 1500));
}

void TestPicture::jpegQualityFromTables_data()
{
    QTest::addColumn<int>("quality");
    for (const int q : {10, 30, 50, 75, 90, 95, 100})
        QTest::addRow("q%d", q) << q;
}

void TestPicture::jpegQualityFromTables()
{
    QFETCH(int, quality);
    QTemporaryDir dir;
    // Each row must get its exact quality back, from the static call on the path and from
    // GetJpegQuality after Load; a PNG gives 0.
    const QString path = write(dir, QStringLiteral("q.jpg"), encode(quadrants(32, 32), "jpeg", quality));
    // Quality 100 makes every entry 1, as do a few below it; the estimate takes the highest.
    QCOMPARE(iPicture::CalcJpegQuality(path), quality);
    iPicture pic;
    QVERIFY(pic.Load(path));
    QCOMPARE(pic.GetJpegQuality(), quality);
    QCOMPARE(iPicture::CalcJpegQuality(write(dir, QStringLiteral("p.png"), encode(quadrants(8, 8), "png"))), 0);
}

void TestPicture::badFilesGiveReasons_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("reason");
    const QByteArray jpeg = encode(quadrants(256, 256), "jpeg");
    const QByteArray png = encode(quadrants(256, 256), "png");
    // From the scan marker on, every seventh byte becomes 0xFF, breaking the coded data. The loop
    // stops two bytes short of the end, so the final end marker stays intact.
    QByteArray scrambled = jpeg;
    for (qsizetype i = scrambled.indexOf("\xFF\xDA"); i < scrambled.size() - 2; i += 7)
        scrambled[i] = char(0xFF);
    QByteArray badMarker = jpeg;
    badMarker[jpeg.indexOf("\xFF\xDB") + 2] = char(0xFF); // a segment length past the end

    QTest::newRow("jpeg cut in half") << jpeg.left(jpeg.size() / 2) << int(PictureError::Damaged) << QStringLiteral("damaged");
    // Cut just before the scan marker: all header segments are there, but no image data.
    QTest::newRow("jpeg header only") << jpeg.left(jpeg.indexOf("\xFF\xDA")) << int(PictureError::Damaged) << QStringLiteral("damaged");
    QTest::newRow("jpeg broken segment") << badMarker << int(PictureError::Damaged) << QStringLiteral("damaged");
    QTest::newRow("jpeg scrambled data") << scrambled << int(PictureError::Damaged) << QStringLiteral("damaged");
    QTest::newRow("png cut in half") << png.left(png.size() / 2) << int(PictureError::Damaged) << QStringLiteral("damaged");
    // These headers declare sizes their data cannot decode, so TooLarge can only come from the
    // declared size; the reason names both numbers.
    QTest::newRow("png huge declared") << pngDeclaring(100000, 100000) << int(PictureError::TooLarge)
                                       << QStringLiteral("too large: 100000 x 100000");
    QTest::newRow("jpeg huge declared") << jpegDeclaring(65000, 65000) << int(PictureError::TooLarge)
                                        << QStringLiteral("too large: 65000 x 65000");
    QTest::newRow("text") << QByteArray("hello\n") << int(PictureError::NotImage) << QStringLiteral("not an image");
    QTest::newRow("empty") << QByteArray() << int(PictureError::NotImage) << QStringLiteral("not an image");
}

void TestPicture::badFilesGiveReasons()
{
    QFETCH(QByteArray, data);
    QFETCH(int, error);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = write(dir, QStringLiteral("bad"), data);
    iPicture pic;
    // The 800 x 600 box makes Load take the reduced path. Each failure must set an error code and
    // its reason text, and leave nothing loaded.
    QVERIFY(!pic.Load(path, QSize(800, 600)));
    QCOMPARE(int(pic.Error()), error);
    QCOMPARE(pic.Reason(), reason);
    QVERIFY(!pic.IsLoaded());
    // The same from memory, as the fuzzer feeds it.
    QVERIFY(!pic.LoadData(data, QSize(800, 600)));
    QCOMPARE(int(pic.Error()), error);
}

void TestPicture::bestFitAndZoom_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<int>("rotation");
    QTest::addColumn<QRect>("fitted");
    QTest::addColumn<int>("zoom");
    // The area is 800 x 600 at (10, 20). 4000 x 3000 scales by min(800/4000, 600/3000) = 0.2 to
    // exactly 800 x 600, for a zoom of 20.
    QTest::newRow("4000x3000 in 800x600") << QSize(4000, 3000) << 0 << QRect(10, 20, 800, 600) << 20;
    // Rotation 1 swaps the sides to 3000 x 4000. The scale min(800/3000, 600/4000) = 0.15 gives
    // 450 x 600, centred at x = 10 + (800 - 450) / 2 = 185, zoom 15.
    QTest::newRow("turned once") << QSize(4000, 3000) << 1 << QRect(185, 20, 450, 600) << 15;
    QTest::newRow("turned over") << QSize(4000, 3000) << 2 << QRect(10, 20, 800, 600) << 20;
    QTest::newRow("portrait") << QSize(3000, 4000) << 0 << QRect(185, 20, 450, 600) << 15;
    QTest::newRow("portrait turned") << QSize(3000, 4000) << 3 << QRect(10, 20, 800, 600) << 20;
    // Pictures smaller than the area keep their size and are centred: 200 x 100 lands at x = 10 +
    // 300 = 310 and y = 20 + 250 = 270, zoom 100.
    QTest::newRow("small is 100") << QSize(200, 100) << 0 << QRect(310, 270, 200, 100) << 100;
    QTest::newRow("small turned") << QSize(200, 100) << 1 << QRect(360, 220, 100, 200) << 100;
    // 1600 x 100 is bound by width: a scale of 0.5 gives 800 x 50, at y = 20 + (600 - 50) / 2 =
    // 295.
    QTest::newRow("wide band") << QSize(1600, 100) << 0 << QRect(10, 295, 800, 50) << 50;
    QTest::newRow("exact fit") << QSize(800, 600) << 0 << QRect(10, 20, 800, 600) << 100;
}

void TestPicture::bestFitAndZoom()
{
    QFETCH(QSize, picture);
    QFETCH(int, rotation);
    QFETCH(QRect, fitted);
    QFETCH(int, zoom);
    const QRect area(10, 20, 800, 600);
    const QRect got = iPicture::GetBestFitRect(picture, area, rotation);
    QCOMPARE(got, fitted);
    // The fitted rectangle must lie inside the area, and the zoom derived from it and the rotation
    // must match the row.
    QVERIFY(area.contains(got));
    QCOMPARE(iPicture::ZoomPercent(picture, got.size(), rotation), zoom);
}

void TestPicture::renderDrawsTurned()
{
    QTemporaryDir dir;
    // 80 x 40 fits the 200 x 200 canvas unscaled, so the target has exactly the size of
    // Transformed's output and the cropped canvas compares directly.
    const QString path = write(dir, QStringLiteral("r.png"), encode(quadrants(80, 40), "png"));
    iPicture pic;
    QVERIFY(pic.Load(path));
    for (int rotation = 0; rotation < 4; ++rotation) {
        for (const bool mirror : {false, true}) {
            const Turn turn{rotation, mirror};
            // The target depends only on the rotation, because mirroring does not change the size.
            const QRect target = iPicture::GetBestFitRect(pic.GetImageSize(), QRect(0, 0, 200, 200), rotation);
            QImage canvas(200, 200, QImage::Format_RGB32);
            canvas.fill(Qt::black);
            QPainter painter(&canvas);
            pic.Render(painter, target, turn);
            painter.end();
            const QImage drawn = canvas.copy(target);
            const QImage expected = iPicture::Transformed(pic.Image(), turn);
            QCOMPARE(drawn.size(), expected.size());
            QCOMPARE(quadrantsOf(drawn), quadrantsOf(expected));
        }
    }
}

KORV_TEST_GUILESS_MAIN(TestPicture)
#include "test_picture.moc"
