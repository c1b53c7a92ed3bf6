/*
 * Tests the string table: parseStringTable turns lines made of a decimal id, a tab and an escaped
 * text into a map, reporting each bad line as "line N: ..." and going on with the next. ResStr
 * returns the text for an id and warns for an id it lacks. The shipped resource must parse with no
 * errors and hold a nonempty text for every required id, and the data-driven rows pin the strict
 * line grammar one rule at a time.
 */
#include "companion/strings.h"
#include "testmain.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace korv;

class TestStrings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void shippedTableIsWellFormed();
    void resStrFindsTexts();
    void parseIsStrict_data();
    void parseIsStrict();
};

void TestStrings::shippedTableIsWellFormed()
{
    // A Qt resource path, read from the resources built into the test.
    QFile f(QStringLiteral(":/korvane/strings.txt"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QStringList errors;
    const auto table = parseStringTable(f.readAll(), &errors);
    QCOMPARE(errors, QStringList());

    // Both bare ids and named IDS_ constants have to be present; table.value gives an empty string
    // for an id the table lacks, which fails the check.
    const int required[] = {2034, 2035, 2036, 2039, 2048, 2058, 2059, 2060, 2061, 2062,
                            IDS_PRELOAD_FAILED, IDS_ADMIN_REQUIRED, IDS_UNHIDE_QUESTION,
                            IDS_REESTABLISHING_CONNECTIONS, IDS_CLOSING_CONNECTIONS,
                            IDS_DONT_SHOW_AGAIN, IDS_CRASH_QUESTION, IDS_CRASH_START_NORMALLY,
                            IDS_CRASH_START_DEFAULTS, IDS_CRASH_EXIT};
    for (const int id : required)
        QVERIFY2(!table.value(id).isEmpty(), qPrintable(QString::number(id)));
}

void TestStrings::resStrFindsTexts()
{
    QCOMPARE(ResStr(2034), QStringLiteral("The root path is invalid or does not exist. Please refer to "
                                          "Help for more information.\n\nCannot continue."));
    QVERIFY(ResStr(2036).startsWith(QStringLiteral("This command will erase the current settings of Korvane ")));
    QVERIFY(ResStr(2061).contains(QStringLiteral("the computer must be restarted.\n\n")));
    // The printf-style %ld is kept as written; the parser only changes backslash escapes.
    QCOMPARE(ResStr(2048), QStringLiteral("The starting auto-increment value must be between 0 and %ld."));
    QVERIFY(ResStr(2059).contains(QStringLiteral("want to disable the Zip Folders")));
    QCOMPARE(ResStr(IDS_REESTABLISHING_CONNECTIONS), QStringLiteral("Re-establishing connections..."));

    // QTest fails the test if this warning is not emitted, so ResStr must both warn about the
    // unknown id and return a null string.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no string 123456")));
    QCOMPARE(ResStr(123456), QString());
}

void TestStrings::parseIsStrict_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("errorLines"); // "line N" prefixes expected, in order
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("text"); // the text of `id` after parsing; null = absent

    QTest::newRow("escapes") << QByteArray("7\ta\\nb\\tc\\\\d\\\"e\n") << QStringList() << 7
                             << QStringLiteral("a\nb\tc\\d\"e");
    // A line starting with # and a blank line are skipped, and the CR of a CR LF end is dropped
    // while the trailing space stays in the text.
    QTest::newRow("comments, blanks, CRLF") << QByteArray("# c\r\n\r\n7\tx y \r\n") << QStringList() << 7
                                            << QStringLiteral("x y ");
    // The last line needs no line end.
    QTest::newRow("utf-8") << QByteArray("7\tGr\xc3\xbc\xc3\x9f" "e") << QStringList() << 7
                           << QStringLiteral("Grüße");
    // A repeated id is reported on its own line and the first text stays.
    QTest::newRow("duplicate keeps first") << QByteArray("7\tfirst\n7\tsecond\n") << QStringList{"line 2"}
                                           << 7 << QStringLiteral("first");
    QTest::newRow("unknown escape") << QByteArray("7\tbad \\m\n8\tok\n") << QStringList{"line 1"} << 7
                                    << QString();
    QTest::newRow("trailing backslash") << QByteArray("7\tbad\\\n") << QStringList{"line 1"} << 7 << QString();
    QTest::newRow("no tab") << QByteArray("7 text\n") << QStringList{"line 1"} << 7 << QString();
    QTest::newRow("leading zero") << QByteArray("07\ttext\n") << QStringList{"line 1"} << 7 << QString();
    QTest::newRow("not a number") << QByteArray("7a\ttext\n") << QStringList{"line 1"} << 7 << QString();
    // Each following row breaks one rule of the grammar and must leave id 7 out of the table.
    QTest::newRow("empty text") << QByteArray("7\t\n") << QStringList{"line 1"} << 7 << QString();
    QTest::newRow("raw tab in text") << QByteArray("7\ta\tb\n") << QStringList{"line 1"} << 7 << QString();
    QTest::newRow("indented line") << QByteArray(" 7\ttext\n") << QStringList{"line 1"} << 7 << QString();
    QTest::newRow("bad line does not hide the next") << QByteArray("x\n8\tok\n") << QStringList{"line 1"}
                                                     << 8 << QStringLiteral("ok");
}

void TestStrings::parseIsStrict()
{
    QFETCH(QByteArray, data);
    QFETCH(QStringList, errorLines);
    QFETCH(int, id);
    QFETCH(QString, text);

    QStringList errors;
    const auto table = parseStringTable(data, &errors);
    // Errors come in line order, one per bad line, each starting with "line N:".
    QCOMPARE(errors.size(), errorLines.size());
    for (qsizetype i = 0; i < errors.size(); ++i)
        QVERIFY2(errors[i].startsWith(errorLines[i] + QLatin1Char(':')), qPrintable(errors[i]));
    // contains tells an absent id from a present one, so a null expected text means the id must be
    // missing.
    QCOMPARE(table.contains(id), !text.isNull());
    QCOMPARE(table.value(id), text);
}

KORV_TEST_GUILESS_MAIN(TestStrings)
#include "test_strings.moc"
