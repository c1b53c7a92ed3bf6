/*
 * Tests ThumbnailLoader against a thumbnail cache under a temporary home. initTestCase sets up
 * that home once and writes the 640x480 blue picture.png that the tests share. The static
 * loadOrCreate reads or writes the 128-pixel cache folder, in a file named by cacheName of the
 * picture's path, and stores the picture's URI and modification time as text in the PNG. A changed
 * modification time makes an entry get made again. A ThumbnailLoader object handles requests for
 * several paths and reports each one it makes through thumbnailReady, after which thumbnail()
 * returns it.
 */
#include "companion/folderview/thumbnails.h"

#include "test_shell_fixture.h"
#include "testmain.h"

#include <QImage>
#include <QSignalSpy>
#include <QtTest>

#include <sys/stat.h>

using namespace korv;
using korv::test::ShellTree;

class TestFolderViewThumbnails : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cacheNameIsTheSharedOne();
    void createdAndStored();
    void validCacheIsUsedStaleIsNot();
    void notPictures();
    void loaderDeliversOnWorker();

private:
    // Reads the stored thumbnail straight from the cache file; a null image when there is none.
    QImage cached(const QByteArray &path) const
    {
        return QImage(ThumbnailLoader::cacheFolder(128) + QLatin1Char('/') + QString::fromLatin1(ThumbnailLoader::cacheName(path)));
    }

    std::unique_ptr<ShellTree> m_home;
};

void TestFolderViewThumbnails::initTestCase()
{
    m_home = std::make_unique<ShellTree>();
    m_home->becomeHome();
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QVERIFY(picture.save(m_home->path("picture.png")));
}

void TestFolderViewThumbnails::cacheNameIsTheSharedOne()
{
    // The worked example of the freedesktop thumbnail cache, which every program must agree with.
    QCOMPARE(ThumbnailLoader::cacheName("/home/jens/photos/me.png"), QByteArray("c6ee772d9e49320e97ec29a7eb5b1697.png"));
}

void TestFolderViewThumbnails::createdAndStored()
{
    const QByteArray path = m_home->at("picture.png");
    const QImage thumb = ThumbnailLoader::loadOrCreate(path, 96, true);
    QVERIFY(!thumb.isNull());
    // 640x480 scaled by 0.2 keeps its 4:3 shape: 128 by 96.
    QCOMPARE(thumb.size(), QSize(128, 96));
    const QImage stored = cached(path);
    QVERIFY(!stored.isNull());
    QCOMPARE(stored.text(QStringLiteral("Thumb::URI")), QStringLiteral("file://") + m_home->path("picture.png"));
    struct stat st;
    QVERIFY(::stat(path.constData(), &st) == 0);
    // MTime holds whole seconds only and has to match the file's own stat.
    QCOMPARE(stored.text(QStringLiteral("Thumb::MTime")), QString::number(st.st_mtim.tv_sec));
    const QString file = ThumbnailLoader::cacheFolder(128) + QLatin1Char('/') + QString::fromLatin1(ThumbnailLoader::cacheName(path));
    // The cache file must not be readable or writable by group or others.
    QCOMPARE(QFile::permissions(file) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());
}

void TestFolderViewThumbnails::validCacheIsUsedStaleIsNot()
{
    const QByteArray path = m_home->at("picture.png");
    QVERIFY(!ThumbnailLoader::loadOrCreate(path, 96, true).isNull());
    const QString file = ThumbnailLoader::cacheFolder(128) + QLatin1Char('/') + QString::fromLatin1(ThumbnailLoader::cacheName(path));

    // A cached thumbnail that matches is taken as it is (here marked red to tell it apart).
    QImage marked = cached(path);
    marked.fill(Qt::red);
    marked.setText(QStringLiteral("Thumb::URI"), cached(path).text(QStringLiteral("Thumb::URI")));
    marked.setText(QStringLiteral("Thumb::MTime"), cached(path).text(QStringLiteral("Thumb::MTime")));
    QVERIFY(marked.save(file, "png"));
    // The red pixel shows that the cached file was returned as it is, not made again.
    QCOMPARE(ThumbnailLoader::loadOrCreate(path, 96, false).pixelColor(5, 5), QColor(Qt::red));

    // A different modification time makes it stale: made again from the picture.
    marked.setText(QStringLiteral("Thumb::MTime"), QStringLiteral("12345"));
    QVERIFY(marked.save(file, "png"));
    // Made again from the blue picture and written back over the stale entry, as the next line
    // checks.
    QCOMPARE(ThumbnailLoader::loadOrCreate(path, 96, true).pixelColor(5, 5), QColor(Qt::blue));
    QCOMPARE(cached(path).pixelColor(5, 5), QColor(Qt::blue));
}

void TestFolderViewThumbnails::notPictures()
{
    ShellTree tree;
    QVERIFY(tree.file("text.txt", "words"));
    QVERIFY(tree.file("broken.png", "not a picture"));
    // A FIFO with a picture's name, so only its file type can keep it from being opened.
    QVERIFY(::mkfifo(tree.at("pipe.png").constData(), 0644) == 0);
    QVERIFY(ThumbnailLoader::loadOrCreate(tree.at("text.txt"), 96, true).isNull());
    QVERIFY(ThumbnailLoader::loadOrCreate(tree.at("broken.png"), 96, true).isNull());
    // A FIFO is never opened (it would block the worker for good).
    QVERIFY(ThumbnailLoader::loadOrCreate(tree.at("pipe.png"), 96, true).isNull());
    // A path that does not exist gives a null image.
    QVERIFY(ThumbnailLoader::loadOrCreate(tree.at("missing.png"), 96, true).isNull());
}

void TestFolderViewThumbnails::loaderDeliversOnWorker()
{
    ThumbnailLoader loader;
    loader.setActive(true);
    QSignalSpy ready(&loader, &ThumbnailLoader::thumbnailReady);
    const QByteArray path = m_home->at("picture.png");
    // One missing path and one real picture: the first signal carries the picture's path, so the
    // missing file did not report ahead of it.
    loader.request({m_home->at("nothing.png"), path}, 96);
    QVERIFY(ready.wait(5000));
    QCOMPARE(ready.first().at(0).toByteArray(), path);
    QVERIFY(loader.thumbnail(path).has_value());
    // The missing file has no entry.
    QVERIFY(!loader.thumbnail(m_home->at("nothing.png")).has_value());
}

KORV_TEST_MAIN(TestFolderViewThumbnails)
#include "test_folderview_thumbnails.moc"
