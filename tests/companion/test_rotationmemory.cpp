/*
 * Tests RotationMemory, which keeps a count of quarter turns for each picture in an INI-style file
 * at the path given to its constructor. Set writes, Rotation reads, and Parse and Serialize
 * convert between the file's bytes and Entries, keyed by folder and then by file name. The cases
 * check four things: names holding section, comment, separator or line-break characters cannot mix
 * with other entries; a zero or full-turn value removes an entry; a file larger than kMaxFileSize
 * is neither read nor rewritten; and Parse drops lines it cannot read.
 */
#include "companion/picture/rotationmemory.h"
#include "testmain.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace korv;

class TestRotationMemory : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void hostileNamesStayTheirOwn_data();
    void hostileNamesStayTheirOwn();
    void zeroRemovesAndEmptySectionsGo();
    void oversizedFileIsNeitherReadNorRewritten();
    void parseSkipsWhatDoesNotParse();
};

void TestRotationMemory::hostileNamesStayTheirOwn_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    // Each row puts into the folder or file name a character that means something in the file's
    // syntax.
    QTest::newRow("plain") << "photos" << "a.jpg";
    QTest::newRow("bracket in name") << "photos" << "a]b.jpg";
    QTest::newRow("equals forges value") << "photos" << "x.jpg=3";
    QTest::newRow("semicolon") << "photos" << ";c.jpg";
    QTest::newRow("hash") << "photos" << "#c.jpg";
    // Written raw, the newline would start a line "victim.jpg=1". The test then checks that victim
    // still reads 0.
    QTest::newRow("newline forges entry") << "photos" << "e.jpg\nvictim.jpg=1";
    QTest::newRow("section in name") << "photos" << "[elsewhere]";
    QTest::newRow("blanks at ends") << "photos" << " s .jpg ";
    QTest::newRow("percent") << "photos" << "%41.jpg";
    // Written raw, this folder would close its section and open "[b". victimB, in folder b, must
    // read 0.
    QTest::newRow("folder closes section") << "a]\n[b" << "victim.jpg";
    QTest::newRow("carriage return") << "photos" << "r\r.jpg";
    QTest::newRow("non-ascii") << "fotos" << "été.jpg";
}

void TestRotationMemory::hostileNamesStayTheirOwn()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(folder));
    // The file sits in a "mem" folder that does not exist yet. Set succeeds and FilePath can be
    // opened afterwards, so the folder gets made.
    RotationMemory memory(dir.filePath(QStringLiteral("mem/rot.ini")));
    const QString picture = dir.path() + u'/' + folder + u'/' + name;
    const QString victim = dir.path() + QStringLiteral("/photos/victim.jpg");
    const QString victimB = dir.path() + QStringLiteral("/b/victim.jpg");
    QVERIFY(memory.Set(picture, 2));
    QCOMPARE(memory.Rotation(picture), 2);
    QCOMPARE(memory.Rotation(victim), 0);
    QCOMPARE(memory.Rotation(victimB), 0);
    // Guards the "equals" row: "x.jpg=3" must not give x.jpg a value of 3.
    QCOMPARE(memory.Rotation(dir.path() + QStringLiteral("/photos/x.jpg")), 0);
    // A second entry beside it is kept apart, and the file parses back to the same entries.
    QVERIFY(memory.Set(victim, 1));
    QCOMPARE(memory.Rotation(picture), 2);
    QFile file(memory.FilePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const RotationMemory::Entries entries = RotationMemory::Parse(file.readAll());
    // What was written parses, serializes and parses back to the same entries.
    QCOMPARE(RotationMemory::Parse(RotationMemory::Serialize(entries)), entries);
    int total = 0;
    for (const auto &files : entries)
        total += int(files.size());
    // Two different pictures must give exactly two entries in total, so no name was split into
    // extra entries or merged into another.
    QCOMPARE(total, picture == victim ? 1 : 2);
}

void TestRotationMemory::zeroRemovesAndEmptySectionsGo()
{
    QTemporaryDir dir;
    RotationMemory memory(dir.filePath(QStringLiteral("rot.ini")));
    const QString a = dir.filePath(QStringLiteral("a.jpg"));
    QVERIFY(!memory.Exists());
    // Setting 0 on a picture with no entry succeeds without creating the file.
    QVERIFY(memory.Set(a, 0)); // nothing to remove: no file is made
    QVERIFY(!memory.Exists());
    QVERIFY(memory.Set(a, 3));
    QCOMPARE(memory.Rotation(a), 3);
    // Values are taken modulo four: 4 % 4 = 0, which removes the entry.
    QVERIFY(memory.Set(a, 4)); // four quarter turns are none
    QCOMPARE(memory.Rotation(a), 0);
    QFile file(memory.FilePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Removing the last entry also drops its folder section, so the file is left empty.
    QCOMPARE(file.readAll(), QByteArray());
    // Nothing is left beside it from the replacing write.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("rot.ini")});
    // Forget deletes the file itself.
    QVERIFY(memory.Forget());
    QVERIFY(!memory.Exists());
}

void TestRotationMemory::oversizedFileIsNeitherReadNorRewritten()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rot.ini"));
    const QString a = dir.filePath(QStringLiteral("a.jpg"));
    // The file starts with a valid entry for a.jpg, so reading 0 afterwards shows that nothing was
    // read.
    QByteArray text = "[" + QFile::encodeName(dir.path()) + "]\na.jpg=1\n";
    // The filler alone is kMaxFileSize bytes, so the header pushes the file over the limit.
    text += QByteArray(RotationMemory::kMaxFileSize, ';');
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    RotationMemory memory(path);
    QCOMPARE(memory.Rotation(a), 0);
    QVERIFY(!memory.Set(a, 2));
    // The refused Set leaves the file at its old size.
    QCOMPARE(QFileInfo(path).size(), text.size());
}

void TestRotationMemory::parseSkipsWhatDoesNotParse()
{
    // Dropped here: the entry before any section, the values 0, 4 and 12, the line without '=',
    // the line with an empty name, and "after.jpg", which follows the unclosed "[broken" and is
    // not credited to "/p". CRLF endings and blanks around the name and value are accepted.
    const RotationMemory::Entries entries = RotationMemory::Parse(
        "orphan.jpg=1\n[/p]\r\nok.jpg=2\r\nzero.jpg=0\nfour.jpg=4\nlong.jpg=12\nnoequals\n=3\n[broken\nafter.jpg=1\n"
        "[/q]\n  spaced.jpg = 3  \n");
    RotationMemory::Entries expected;
    expected["/p"]["ok.jpg"] = 2;
    expected["/q"]["spaced.jpg"] = 3;
    QCOMPARE(entries, expected);
}

KORV_TEST_GUILESS_MAIN(TestRotationMemory)
#include "test_rotationmemory.moc"
