/*
 * Checks the text report of FindFileDifferences and the wording of TimeDifferenceText. The helper
 * run passes FileDiffEnv callbacks that join each appended piece into one string and collect each
 * error code in a list, with an optional CoreIO for injected read faults and an optional Progress
 * for cancelling. The report has three parts, modification time, file size and contents, each
 * either "No Difference" or a detail block, with CRLF line ends. The data rows build the expected
 * text from kSameHead plus diffLines.
 */
#include "compare/filediff.h"

#include "companion/fileop/textcodec.h"
#include "companion/progress.h"
#include "compare_fixture.h"
#include "testmain.h"

#include <QtTest>

using namespace korv;

namespace {

struct Report
{
    QString text;
    QList<int> errors;
    FileDiffOutcome outcome = FileDiffOutcome::NoDifference;
};

Report run(const QByteArray &f1, const QByteArray &f2, CoreIO *io = nullptr, Progress *progress = nullptr)
{
    Report r;
    FileDiffEnv env;
    // Pieces are joined in the order they arrive, so the comparison checks both the wording and
    // the order.
    env.append = [&](const QString &piece) { r.text += piece; };
    env.showError = [&](int e) { r.errors.append(e); };
    // Both are null by default; readFault passes a CoreIO and aborted passes a Progress.
    env.io = io;
    env.progress = progress;
    r.outcome = FindFileDifferences(QFile::decodeName(f1), QFile::decodeName(f2), env);
    return r;
}

// The expected lines of a difference in random data; the rows with literal bytes check the form.
QString diffLines(qint64 offset, const QByteArray &a, const QByteArray &b, int count)
{
    // The offset is given in decimal and in uppercase hex, so 1048577 gives "1048577 (0x100001)".
    QString s = QStringLiteral("\r\n   Found difference at byte offset %1 (0x%2):").arg(offset).arg(QString::number(offset, 16).toUpper());
    for (const QByteArray *f : {&a, &b}) {
        s += f == &a ? QStringLiteral("\r\n   File 1:") : QStringLiteral("\r\n   File 2:");
        QString chars;
        for (int i = 0; i < count; ++i) {
            // Each of the count bytes from offset shows as two lowercase hex digits, and in the
            // brackets as a character: bytes below 32 and 127 become '.', and the rest go through
            // code page 1252, so 0x80 shows as the euro sign.
            const quint8 c = quint8(f->at(offset + i));
            s += QStringLiteral(" %1").arg(c, 2, 16, QLatin1Char('0'));
            chars += QLatin1Char(' ') + ((c < 32 || c == 127) ? QChar(u'.') : QChar(Cp1252ToUnicode(c)));
        }
        s += QStringLiteral(" [") + chars + QStringLiteral(" ]");
    }
    return s + QStringLiteral("\r\n");
}

const QString kSameHead = QStringLiteral("Last Modification: No Difference\r\n\r\nFile sizes: No Difference\r\n\r\nContents: ");

} // namespace

class TestFileDiff : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void timeText_data();
    void timeText();
    void report_data();
    void report();
    void readFault();
    void aborted();
    void missingFile();
};

void TestFileDiff::timeText_data()
{
    QTest::addColumn<quint64>("units");
    QTest::addColumn<QString>("text");
    // One unit is 100 ns, ten million to the second: 15000000 is 1.5 s and shows three decimals,
    // whole seconds drop the decimals, 10000010 needs six decimals and 3 needs seven.
    QTest::newRow("1.5 s") << quint64(15000000) << " 1.500 seconds";
    QTest::newRow("whole seconds") << quint64(20000000) << " 2 second(s)";
    QTest::newRow("microseconds") << quint64(10000010) << " 1.000001 seconds";
    QTest::newRow("100 ns digit") << quint64(3) << " 0.0000003 seconds";
    // 864000000000 units is one day, 36000000000 one hour and 600000000 one minute, so the sum
    // reads 1 day 2 hours 3 minutes; the next row adds 70000 units, 7 ms, to one hour.
    QTest::newRow("day hour minute") << quint64(864000000000ull + 36000000000ull * 2 + 600000000ull * 3)
                                     << " 1 day(s) 2 hour(s) 3 minute(s)";
    QTest::newRow("an hour and 7 ms") << quint64(36000000000ull + 70000) << " 1 hour(s) 0.007 seconds";
}

void TestFileDiff::timeText()
{
    QFETCH(quint64, units);
    QFETCH(QString, text);
    QCOMPARE(TimeDifferenceText(units), text);
}

void TestFileDiff::report_data()
{
    QTest::addColumn<QByteArray>("content1");
    QTest::addColumn<QByteArray>("content2");
    QTest::addColumn<QByteArray>("time1");
    QTest::addColumn<QByteArray>("time2");
    QTest::addColumn<QString>("expected");

    const QByteArray t("1600000000");
    const QByteArray big = fixture::pattern(1200000);
    QByteArray late = big;
    // With 262144-byte chunks, byte 1048577 lies one byte into the fifth chunk, so the difference
    // is found only after four equal chunks, and ten bytes are shown.
    late[1048577] = char(late[1048577] ^ 0x55);
    QByteArray chunkEnd = big;
    // The flip at 262141 leaves three bytes before the chunk ends at 262144, so only three bytes
    // are listed.
    chunkEnd[262144 - 3] = char(chunkEnd[262144 - 3] ^ 1);
    const QByteArray odd = fixture::pattern(1001);
    QByteArray oddEnd = odd;
    // 1001 is no multiple of 4, and the changed byte is the last one, at 1000, so a single byte is
    // shown; 0x7f prints as '.'.
    oddEnd[1000] = '\x7f';

    QTest::newRow("identical") << QByteArray("same text") << QByteArray("same text") << t << t
                               << kSameHead + "No Difference\r\n";
    QTest::newRow("1.5 s newer, File 2")
        << QByteArray("abc") << QByteArray("abc") << t << QByteArray("1600000001.5")
        << "Last Modification: \r\n   File 2 is newer by 1.500 seconds\r\n\r\nFile sizes: No Difference\r\n\r\nContents: No Difference\r\n";
    // Only the sizes differ; the contents match over the first 10 bytes, and the report says so
    // with "up to the length of the shortest file".
    QTest::newRow("10 against 12 bytes")
        << QByteArray("0123456789") << QByteArray("0123456789ab") << t << t
        << "Last Modification: No Difference\r\n\r\nFile sizes: \r\n   File 2 is larger by 2 byte(s)\r\n\r\nContents: "
           "No Difference (up to the length of the shortest file)\r\n";
    QTest::newRow("empty File 1")
        << QByteArray() << QByteArray("x") << t << t
        << "Last Modification: No Difference\r\n\r\nFile sizes: \r\n   File 2 is larger by 1 byte(s)\r\n\r\nContents: "
           "\r\n   File 1 is empty\r\n";
    QTest::newRow("both empty") << QByteArray() << QByteArray() << t << t << kSameHead + "\r\n   Both files are empty\r\n";
    QTest::newRow("characters")
        << QByteArray("ab\x01\x80z\x7f", 6) << QByteArray("ab\x02\x80z\x7f", 6) << t << t
        << kSameHead + QString::fromUtf8("\r\n   Found difference at byte offset 2 (0x2):\r\n   File 1: 01 80 7a 7f [ . € z . ]"
                                         "\r\n   File 2: 02 80 7a 7f [ . € z . ]\r\n");
    QTest::newRow("at byte 1,048,577, in the fifth chunk") << big << late << t << t
                                                          << kSameHead + diffLines(1048577, big, late, 10);
    // Checks the helper itself: the hex form of 1048577 must read 0x100001.
    QVERIFY(kSameHead.size() > 0 && diffLines(1048577, big, late, 10).contains(QStringLiteral("(0x100001)")));
    // Only what lies inside the chunk read is shown.
    QTest::newRow("3 bytes before a chunk's end") << big << chunkEnd << t << t
                                                  << kSameHead + diffLines(262141, big, chunkEnd, 3);
    QTest::newRow("short file, size no multiple of 4, last byte")
        << odd << oddEnd << t << t
        << kSameHead + QStringLiteral("\r\n   Found difference at byte offset 1000 (0x3E8):\r\n   File 1: %1 [ %2 ]\r\n   File 2: 7f [ . ]\r\n")
                           .arg(quint8(odd[1000]), 2, 16, QLatin1Char('0'))
                           .arg(QLatin1Char(odd[1000]));
}

void TestFileDiff::report()
{
    QFETCH(QByteArray, content1);
    QFETCH(QByteArray, content2);
    QFETCH(QByteArray, time1);
    QFETCH(QByteArray, time2);
    QFETCH(QString, expected);
    fixture::WorkDir dir;
    const QByteArray f1 = dir.path() + "/one", f2 = dir.path() + "/two";
    fixture::writeFile(f1, content1);
    fixture::writeFile(f2, content2);
    fixture::setTime(f1, time1);
    fixture::setTime(f2, time2);
    const Report r = run(f1, f2);
    QCOMPARE(r.text, expected);
    // A correct comparison reports no error codes.
    QVERIFY(r.errors.isEmpty());
}

void TestFileDiff::readFault()
{
    fixture::WorkDir dir;
    const QByteArray f1 = dir.path() + "/one", f2 = dir.path() + "/two";
    QByteArray content = fixture::pattern(700000);
    fixture::writeFile(f1, content);
    content[600000] = char(content[600000] ^ 1);
    fixture::writeFile(f2, content);
    fixture::setTime(f1, "1000");
    fixture::setTime(f2, "1000");
    // The second chunk of File 2 cannot be read: the difference lies beyond it and must not be
    // reported, nor "No Difference".
    fixture::FaultHook hook;
    // Times and sizes still compare equal, so the head reads No Difference; only the contents turn
    // into the read error, and showError receives EIO exactly once.
    hook.rules.append({IoCall::Read, "two", 300000, EIO});
    CoreIO io(&hook);
    const Report r = run(f1, f2, &io);
    QCOMPARE(r.text, kSameHead + "ERROR: cannot read from file\r\n");
    QCOMPARE(r.errors, QList<int>{EIO});
    QCOMPARE(r.outcome, FileDiffOutcome::Error);
}

void TestFileDiff::aborted()
{
    fixture::WorkDir dir;
    const QByteArray f1 = dir.path() + "/one", f2 = dir.path() + "/two";
    fixture::writeFile(f1, "abcd");
    fixture::writeFile(f2, "abcd");
    fixture::setTime(f1, "1000");
    fixture::setTime(f2, "1000");
    Progress progress;
    // Cancelled before the run: times and sizes are still reported, and the contents read
    // "Aborted".
    progress.cancel();
    const Report r = run(f1, f2, nullptr, &progress);
    QCOMPARE(r.text, kSameHead + "Aborted\r\n");
    // The progress lines are filled before the contents check stops: "File 1:" comes first and
    // File 2's path is the fourth line.
    QCOMPARE(progress.snapshot().lines[0], QStringLiteral("File 1:"));
    QCOMPARE(progress.snapshot().lines[3], QFile::decodeName(f2));
}

void TestFileDiff::missingFile()
{
    fixture::WorkDir dir;
    const QByteArray f1 = dir.path() + "/one";
    fixture::writeFile(f1, "abcd");
    // With the second file gone, every part reads ERROR, not only the contents.
    const Report r = run(f1, dir.path() + "/gone");
    QCOMPARE(r.text, QStringLiteral("Last Modification: ERROR\r\n\r\nFile sizes: ERROR\r\n\r\nContents: ERROR: cannot open file\r\n"));
    // A folder is never opened as a file.
    const Report folder = run(f1, dir.path());
    // A folder given as File 2 ends in the same open error.
    QVERIFY(folder.text.endsWith(QStringLiteral("Contents: ERROR: cannot open file\r\n")));
}

KORV_TEST_GUILESS_MAIN(TestFileDiff)
#include "test_filediff.moc"
