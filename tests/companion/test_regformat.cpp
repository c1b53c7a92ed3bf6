/*
 * Tests RegFormat, which writes and parses REGEDIT4 text documents holding keys with named dword,
 * string or binary values. It also converts QVariants to RegValue, maps documents to and from flat
 * QSettings-style maps, and supplies a QSettings format. The round-trip rows write a RegDocument
 * and expect parsing to return the same keys. Other tests check the regedit forms it accepts and
 * refusals whose error names the line or limit. They also cover the writer dropping what cannot be
 * read back and the settings format writing identical bytes whatever the insert order.
 */
#include "companion/regformat.h"

#include "testenv.h"
#include "testmain.h"

#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>

using namespace korv;

// Lets both types serve as data-table columns and QFETCH targets.
Q_DECLARE_METATYPE(korv::RegValue)
Q_DECLARE_METATYPE(korv::RegParseLimits)

namespace {

const QByteArray kKey = "Software\\Pellamor\\Korvane\\T";

QByteArray regDoc(const QByteArray &body)
{
    return "REGEDIT4\n\n[" + kKey + "]\n" + body;
}

// Byte i is i*7+3 wrapped to a char: 3, 10, 17 and so on. Because 7 is odd, any 256 consecutive i
// give every byte value once, so 1000 bytes include 0 and 0xFF.
QByteArray allBytes(int n)
{
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b.append(char(i * 7 + 3));
    return b;
}

} // namespace

class TestRegFormat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<RegValue>("value");

        QTest::newRow("dword 0") << QStringLiteral("N") << RegValue(quint32(0));
        QTest::newRow("dword max") << QStringLiteral("N") << RegValue(quint32(0xFFFFFFFF));
        QTest::newRow("dword 30") << QStringLiteral("N") << RegValue(quint32(30));
        QTest::newRow("empty text") << QStringLiteral("N") << RegValue(QString());
        // Includes a trailing backslash and a doubled backslash, which must not be taken as
        // escapes or line continuations.
        QTest::newRow("quotes and backslashes")
            << QStringLiteral("N") << RegValue(QStringLiteral("C:\\dir\\\"quoted\"\\ \\\\server\\"));
        QTest::newRow("line ends and tabs") << QStringLiteral("N") << RegValue(QStringLiteral("a\nb\r\nc\td\n"));
        QTest::newRow("non-ASCII") << QStringLiteral("N") << RegValue(QStringLiteral("Größe – ファイル 🗂"));
        QTest::newRow("looks like syntax") << QStringLiteral("N") << RegValue(QStringLiteral("\"=dword:1\n[Key]"));
        // Built by concatenation so the NUL stays inside the string instead of ending a C literal.
        QTest::newRow("NUL character") << QStringLiteral("N") << RegValue(QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b")));
        QTest::newRow("surrounding blanks") << QStringLiteral("N") << RegValue(QStringLiteral("  x \t"));
        QTest::newRow("empty binary") << QStringLiteral("N") << RegValue(QByteArray());
        QTest::newRow("one zero byte") << QStringLiteral("N") << RegValue(QByteArray(1, '\0'));
        QTest::newRow("many bytes") << QStringLiteral("N") << RegValue(allBytes(1000));
        QTest::newRow("tricky name") << QStringLiteral("a \"b\" \\c= [d] ü\t") << RegValue(QStringLiteral("v"));
    }
    void roundTrip()
    {
        QFETCH(QString, name);
        QFETCH(RegValue, value);
        RegDocument in;
        in.keys[QString::fromLatin1(kKey)].insert(name, value);
        // operator[] creates the key with no values; comparing out->keys requires such keys to
        // survive.
        in.keys[QStringLiteral("Software\\Empty")]; // keys without values survive too
        // The same header word given to write must be given to parse.
        const QByteArray text = RegFormat::write(in, "REGEDIT4");
        QString error;
        const std::optional<RegDocument> out = RegFormat::parse(text, "REGEDIT4", &error);
        QVERIFY2(out, qPrintable(error));
        QCOMPARE(out->keys, in.keys);
    }

    void acceptsRegeditForms()
    {
        // BOM, CRLF, comments, blank lines, upper-case hex, short dwords, a binary continued over
        // lines and a key repeated further down.
        const QByteArray text = "\xEF\xBB\xBFREGEDIT4\r\n\r\n; comment\r\n[A\\B]\r\n"
                                "\"n\"=dword:1E\r\n\"b\"=hex:0A,0b,\\\r\n  0c,\\\r\n\t0d\r\n\r\n"
                                "[A]\r\n\"x\"=\"y\"  \r\n[A\\B]\r\n\"m\"=dword:00000000\r\n";
        QString error;
        const std::optional<RegDocument> d = RegFormat::parse(text, "REGEDIT4", &error);
        QVERIFY2(d, qPrintable(error));
        const auto &ab = d->keys.value(QStringLiteral("A\\B"));
        // The short upper-case dword 1E reads as 30.
        QCOMPARE(ab.value(QStringLiteral("n")), RegValue(quint32(30)));
        // The three continued lines join into one value, ignoring leading blanks and the tab.
        QCOMPARE(ab.value(QStringLiteral("b")), RegValue(QByteArray("\x0a\x0b\x0c\x0d")));
        // The repeated [A\B] block adds to the same key, so values from both blocks are present.
        QCOMPARE(ab.value(QStringLiteral("m")), RegValue(quint32(0)));
        // Trailing blanks after the closing quote are accepted.
        QCOMPARE(d->keys.value(QStringLiteral("A")).value(QStringLiteral("x")), RegValue(QStringLiteral("y")));
    }

    void refusesMalformed_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<RegParseLimits>("limits");
        QTest::addColumn<QString>("mentions"); // the error must name the line

        const RegParseLimits def;
        QTest::newRow("empty file") << QByteArray() << def << QStringLiteral("empty");
        QTest::newRow("wrong header") << QByteArray("REGEDIT5\n[A]\n") << def << QStringLiteral("line 1");
        QTest::newRow("header with trailing blank") << QByteArray("REGEDIT4 \n") << def << QStringLiteral("line 1");
        QTest::newRow("value outside any key") << QByteArray("REGEDIT4\n\"a\"=dword:1\n") << def << QStringLiteral("line 2");
        QTest::newRow("wrong type word") << regDoc("\"a\"=qword:1\n") << def << QStringLiteral("line 4");
        QTest::newRow("typed hex") << regDoc("\"a\"=hex(2):41,00\n") << def << QStringLiteral("line 4");
        QTest::newRow("deletion") << regDoc("\"a\"=-\n") << def << QStringLiteral("line 4");
        QTest::newRow("key deletion") << QByteArray("REGEDIT4\n[-A]\n") << def << QStringLiteral("line 2");
        QTest::newRow("default value") << regDoc("@=\"x\"\n") << def << QStringLiteral("line 4");
        QTest::newRow("missing value") << regDoc("\"a\"=\n") << def << QStringLiteral("line 4");
        QTest::newRow("truncated text") << regDoc("\"a\"=\"abc\n") << def << QStringLiteral("line 4");
        QTest::newRow("truncated name") << regDoc("\"abc\n") << def << QStringLiteral("line 4");
        QTest::newRow("truncated dword") << regDoc("\"a\"=dword:\n") << def << QStringLiteral("line 4");
        QTest::newRow("hex cut off at the end") << regDoc("\"a\"=hex:01,02,\\\n") << def << QStringLiteral("line 4");
        QTest::newRow("junk after text") << regDoc("\"a\"=\"x\"y\n") << def << QStringLiteral("line 4");
        QTest::newRow("junk line") << regDoc("\"a\"=dword:1\nhello\n") << def << QStringLiteral("line 5");
        QTest::newRow("binary junk") << regDoc("\"a\"=\"\xff\xfe\x80\"\n") << def << QStringLiteral("line 4");
        // The explicit length 10 keeps the NUL and the bytes after it.
        QTest::newRow("NUL byte") << regDoc(QByteArray("\"a\"=\"x\0y\"\n", 10)) << def << QStringLiteral("line 4");
        QTest::newRow("unknown escape") << regDoc("\"a\"=\"\\q\"\n") << def << QStringLiteral("line 4");
        QTest::newRow("bad hex digit") << regDoc("\"a\"=hex:0g\n") << def << QStringLiteral("line 4");
        QTest::newRow("empty hex item") << regDoc("\"a\"=hex:01,,02\n") << def << QStringLiteral("line 4");
        QTest::newRow("trailing comma") << regDoc("\"a\"=hex:01,\n") << def << QStringLiteral("line 4");
        QTest::newRow("three-digit byte") << regDoc("\"a\"=hex:100\n") << def << QStringLiteral("line 4");
        // Nine hex digits exceed 32 bits.
        QTest::newRow("dword over 32 bits") << regDoc("\"a\"=dword:100000000\n") << def << QStringLiteral("line 4");
        QTest::newRow("dword not hex") << regDoc("\"a\"=dword:12z\n") << def << QStringLiteral("line 4");
        QTest::newRow("negative dword") << regDoc("\"a\"=dword:-1\n") << def << QStringLiteral("line 4");
        QTest::newRow("duplicate name") << regDoc("\"a\"=dword:1\n\"a\"=\"x\"\n") << def << QStringLiteral("line 5");
        QTest::newRow("duplicate across repeated key")
            << regDoc("\"a\"=dword:1\n[" + kKey + "]\n\"a\"=dword:2\n") << def << QStringLiteral("line 6");
        QTest::newRow("slash in value name") << regDoc("\"a/b\"=dword:1\n") << def << QStringLiteral("line 4");
        QTest::newRow("empty value name") << regDoc("\"\"=dword:1\n") << def << QStringLiteral("line 4");
        QTest::newRow("slash in key") << QByteArray("REGEDIT4\n[A/B]\n") << def << QStringLiteral("line 2");
        QTest::newRow("empty key component") << QByteArray("REGEDIT4\n[A\\\\B]\n") << def << QStringLiteral("line 2");
        QTest::newRow("trailing backslash key") << QByteArray("REGEDIT4\n[A\\]\n") << def << QStringLiteral("line 2");
        QTest::newRow("empty key") << QByteArray("REGEDIT4\n[]\n") << def << QStringLiteral("line 2");
        QTest::newRow("unterminated key") << QByteArray("REGEDIT4\n[A\n") << def << QStringLiteral("line 2");

        // i runs from 0 to maxValues inclusive, giving one value more than allowed; the error must
        // contain the limit's number.
        QByteArray many = "REGEDIT4\n[A]\n";
        for (int i = 0; i <= def.maxValues; ++i)
            many += "\"v" + QByteArray::number(i) + "\"=dword:0\n";
        QTest::newRow("values beyond the limit") << many << def << QString::number(def.maxValues);

        // Each limit row starts from the defaults and lowers one field.
        RegParseLimits small;
        small.maxFileBytes = 64;
        // Header, key line and 64 comment bytes together exceed 64 bytes.
        QTest::newRow("file over the limit") << regDoc(QByteArray(64, ';')) << small << QStringLiteral("64 bytes");
        small = def;
        small.maxLineBytes = 20;
        QTest::newRow("line over the limit")
            << QByteArray("REGEDIT4\n[A]\n\"a\"=\"" + QByteArray(30, 'x') + "\"\n") << small << QStringLiteral("line 3");
        small = def;
        small.maxKeyDepth = 3;
        // Four components against a limit of 3.
        QTest::newRow("key too deep") << QByteArray("REGEDIT4\n[A\\B\\C\\D]\n") << small << QStringLiteral("line 2");
        small = def;
        small.maxKeys = 2;
        QTest::newRow("keys beyond the limit") << QByteArray("REGEDIT4\n[A]\n[B]\n[C]\n") << small << QStringLiteral("line 4");
        small = def;
        small.maxNameChars = 4;
        QTest::newRow("name too long") << QByteArray("REGEDIT4\n[A]\n\"abcde\"=dword:1\n") << small << QStringLiteral("line 3");
    }
    // Parsing must fail, and the error must contain the row's expected text.
    void refusesMalformed()
    {
        QFETCH(QByteArray, text);
        QFETCH(RegParseLimits, limits);
        QFETCH(QString, mentions);
        QString error;
        QVERIFY(!RegFormat::parse(text, "REGEDIT4", &error, limits));
        QVERIFY2(error.contains(mentions), qPrintable(error));
    }

    // Unsigned and bool values become dwords, and -1 becomes 0xFFFFFFFF. A 64-bit value over 32
    // bits and a double become decimal text, bytes stay binary, and numeric-looking text stays
    // text.
    void variantConversion_data()
    {
        QTest::addColumn<QVariant>("in");
        QTest::addColumn<RegValue>("expected");
        QTest::newRow("uint") << QVariant(7u) << RegValue(quint32(7));
        QTest::newRow("negative int") << QVariant(-1) << RegValue(quint32(0xFFFFFFFF));
        QTest::newRow("bool") << QVariant(true) << RegValue(quint32(1));
        QTest::newRow("64-bit too large") << QVariant(qlonglong(1) << 40) << RegValue(QStringLiteral("1099511627776"));
        QTest::newRow("double") << QVariant(1.5) << RegValue(QStringLiteral("1.5"));
        QTest::newRow("bytes") << QVariant(QByteArray("\0x", 2)) << RegValue(QByteArray("\0x", 2));
        QTest::newRow("text stays text") << QVariant(QStringLiteral("5")) << RegValue(QStringLiteral("5"));
    }
    void variantConversion()
    {
        QFETCH(QVariant, in);
        QFETCH(RegValue, expected);
        QCOMPARE(RegFormat::fromVariant(in), expected);
    }

    // Map keys join key components and the value name with "/", e.g. A\B plus n gives A/B/n. Each
    // value keeps its type, and mapping back must restore equal keys.
    void settingsMapKeepsTypes()
    {
        RegDocument d;
        d.keys[QStringLiteral("A\\B")].insert(QStringLiteral("n"), quint32(5));
        d.keys[QStringLiteral("A\\B")].insert(QStringLiteral("s"), QStringLiteral("5"));
        d.keys[QStringLiteral("A")].insert(QStringLiteral("b"), QByteArray("5"));
        const QVariantMap map = RegFormat::toSettingsMap(d);
        QCOMPARE(map.value(QStringLiteral("A/B/n")).typeId(), int(QMetaType::UInt));
        QCOMPARE(map.value(QStringLiteral("A/B/s")).typeId(), int(QMetaType::QString));
        QCOMPARE(map.value(QStringLiteral("A/b")).typeId(), int(QMetaType::QByteArray));
        QCOMPARE(RegFormat::fromSettingsMap(map).keys, d.keys);
    }

    // Two entries are dropped: a key name containing a newline and a 2 MiB string. Each must raise
    // a "not writing" warning, and QtTest fails the test if either expected warning is absent;
    // everything else must parse back.
    void writerLeavesOutWhatCannotBeRead()
    {
        RegDocument d;
        d.keys[QStringLiteral("A\nB")].insert(QStringLiteral("x"), quint32(1));
        d.keys[QStringLiteral("C")].insert(QStringLiteral("y"), quint32(2));
        d.keys[QStringLiteral("C")].insert(QStringLiteral("big"), QString(2 * 1024 * 1024, u'x'));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not writing")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not writing")));
        const std::optional<RegDocument> back = RegFormat::parse(RegFormat::write(d, "REGEDIT4"), "REGEDIT4");
        QVERIFY(back);
        QCOMPARE(back->keys.keys(), QStringList{QStringLiteral("C")});
        QCOMPARE(back->keys.value(QStringLiteral("C")).keys(), QStringList{QStringLiteral("y")});
    }

    // The two files receive the same settings in opposite orders and must come out byte-identical.
    // The dword is written as eight lower-case hex digits, e.g. 30 as 0000001e.
    void settingsFormatWritesStableTypedFile()
    {
        test::TempStore store;
        const QString a = store.dir() + QStringLiteral("/a.reg");
        const QString b = store.dir() + QStringLiteral("/b.reg");
        {
            QSettings s(a, RegFormat::settingsFormat());
            s.setValue(QStringLiteral("K/Sub/n"), 30u);
            s.setValue(QStringLiteral("K/s"), QStringLiteral("x"));
            s.setValue(QStringLiteral("K/b"), QByteArray("\x01\x02"));
            // Names differing only in case stay distinct entries when read back.
            s.setValue(QStringLiteral("K/Case"), 1);
            s.setValue(QStringLiteral("K/case"), 2);
        }
        {
            QSettings s(b, RegFormat::settingsFormat());
            s.setValue(QStringLiteral("K/case"), 2);
            s.setValue(QStringLiteral("K/Case"), 1);
            s.setValue(QStringLiteral("K/b"), QByteArray("\x01\x02"));
            s.setValue(QStringLiteral("K/s"), QStringLiteral("x"));
            s.setValue(QStringLiteral("K/Sub/n"), 30u);
        }
        QFile fa(a), fb(b);
        QVERIFY(fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly));
        const QByteArray text = fa.readAll();
        QCOMPARE(text, fb.readAll());
        QVERIFY2(text.contains("[K\\Sub]\n\"n\"=dword:0000001e\n"), text.constData());

        QSettings s(a, RegFormat::settingsFormat());
        QCOMPARE(s.value(QStringLiteral("K/Sub/n")).typeId(), int(QMetaType::UInt));
        QCOMPARE(s.value(QStringLiteral("K/b")), QVariant(QByteArray("\x01\x02")));
        // A plain int 1 is stored as a dword and reads back as an unsigned 1.
        QCOMPARE(s.value(QStringLiteral("K/Case")), QVariant(1u));
        QCOMPARE(s.value(QStringLiteral("K/case")), QVariant(2u));
    }
};

KORV_TEST_MAIN(TestRegFormat)
#include "test_regformat.moc"
