/*
 * Checks that VisibleName leaves printable text as it is and turns control characters into
 * backslash escapes. Plain text, non-ASCII letters and backslashes pass through unchanged. C0
 * controls, DEL, C1 controls and the Unicode line and paragraph separators each become an escape.
 * Each row of visibleName_data drives one run of visibleName.
 */
#include "companion/visiblename.h"
#include "testmain.h"

#include <QTest>

using namespace korv;

class TestVisibleName : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void visibleName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << QStringLiteral("report 2024.txt") << QStringLiteral("report 2024.txt");
        QTest::newRow("not ASCII") << QStringLiteral("Grüße ✓ 日本") << QStringLiteral("Grüße ✓ 日本");
        QTest::newRow("newline") << QStringLiteral("new\nfile") << QStringLiteral("new\\nfile");
        // Tab and CR get short escapes. ESC has no short form, so it becomes \x1B in uppercase
        // hex, and the "[31m" after it stays literal text.
        QTest::newRow("tab, CR, escape") << QStringLiteral("a\tb\rc\x1b[31m") << QStringLiteral("a\\tb\\rc\\x1B[31m");
        QTest::newRow("first and last C0") << QStringLiteral("\x01x\x1f") << QStringLiteral("\\x01x\\x1F");
        QTest::newRow("only a newline") << QStringLiteral("\n") << QStringLiteral("\\n");
        // The name is a single NUL character built from QChar(0), and it must show as \x00 rather
        // than vanish.
        QTest::newRow("NUL") << QString(QChar(0)) << QStringLiteral("\\x00");
        QTest::newRow("DEL") << QStringLiteral("x\x7fy") << QStringLiteral("x\\x7Fy");
        QTest::newRow("C1 controls") << QStringLiteral("a\u0085b\u009Fc\u0080") << QStringLiteral("a\\x85b\\x9Fc\\x80");
        QTest::newRow("line and paragraph separators") << QStringLiteral("a\u2028b\u2029")
                                                       << QStringLiteral("a\\u2028b\\u2029");
        // Each character here sits just outside an escaped range (space, tilde, no-break space,
        // U+2027, U+202A), so both ends of every range are pinned.
        QTest::newRow("neighbours of the ranges stay") << QStringLiteral(" ~\u00A0\u2027\u202A")
                                                       << QStringLiteral(" ~\u00A0\u2027\u202A");
        QTest::newRow("a backslash stays") << QStringLiteral("a\\b") << QStringLiteral("a\\b");
        QTest::newRow("path") << QStringLiteral("/tmp/a\nb/c") << QStringLiteral("/tmp/a\\nb/c");
        // A null name must give a null result.
        QTest::newRow("empty") << QString() << QString();
    }
    void visibleName()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QCOMPARE(VisibleName(name), shown);
    }

};

KORV_TEST_GUILESS_MAIN(TestVisibleName)
#include "test_visiblename.moc"
