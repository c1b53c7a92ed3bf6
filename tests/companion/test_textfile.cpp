/*
 * Tests the text file layer: CSFile::ReadText detects a file's format and byte order mark and
 * decodes it, and WriteText encodes text back and puts a new file in place of the old one. Writes
 * go through CoreIO, whose IoFaultHook lets OneFault fail one chosen call, so each failure path
 * can be shown to leave the original bytes and no temporary file. Smaller helpers for detection,
 * encoding, line ends and case-insensitive search are checked directly, and cleanup empties the
 * shared temporary folder after every test function.
 */
#include "companion/fileop/coreio.h"
#include "companion/fileop/fileservices.h"
#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace korv;

namespace {

// A file that cannot be opened reads as "<unreadable>", so a failed comparison shows it clearly
// instead of as empty bytes.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Fails the first call of one kind with one errno value.
class OneFault : public IoFaultHook
{
public:
    OneFault(IoCall call, int error) : m_call(call), m_error(error) {}
    // Returning 0 lets a call through and any other value fails it with that errno; only the first
    // call of the chosen kind fails, every later call passes.
    int fault(IoCall call, const QByteArray &, qint64, qint64 *) override
    {
        if (call != m_call || m_fired)
            return 0;
        m_fired = true;
        return m_error;
    }
    bool fired() const { return m_fired; }

private:
    IoCall m_call;
    int m_error;
    bool m_fired = false;
};

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

} // namespace

class TestTextFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // m_dir is one member folder shared by all test functions, so cleanup has to empty it between
    // them.
    void init()
    {
        QVERIFY(m_dir.isValid());
    }
    void cleanup()
    {
        // Nothing a save leaves behind: no temporary beside the file.
        for (const QString &name : QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System))
            QFile::remove(m_dir.filePath(name));
    }

    // Every format reads back and writes back byte for byte, line ends and byte order marks as
    // they were.
    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("fmt");
        QTest::addColumn<bool>("bom");
        QTest::addColumn<QString>("text");

        QTest::newRow("ASCII, LF") << QByteArray("a\nb\n") << 4 << false << QStringLiteral("a\nb\n");
        QTest::newRow("ASCII, CR LF, none at the end") << QByteArray("a\r\nb") << 4 << false << QStringLiteral("a\r\nb");
        QTest::newRow("ASCII, CR") << QByteArray("a\rb\r") << 4 << false << QStringLiteral("a\rb\r");
        QTest::newRow("mixed line ends") << QByteArray("a\r\nb\nc\rd") << 4 << false << QStringLiteral("a\r\nb\nc\rd");
        QTest::newRow("UTF-8") << QByteArray("gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x98\x80") << 4 << false
                               << QStringLiteral("grüß € \U0001F600");
        QTest::newRow("UTF-8 with BOM") << hex("efbbbf410a") << 4 << true << QStringLiteral("A\n");
        QTest::newRow("UTF-8 BOM only") << hex("efbbbf") << 4 << true << QString();
        // Only the first mark counts as a byte order mark; the second stays in the text as U+FEFF.
        QTest::newRow("UTF-8 BOM twice") << hex("efbbbfefbbbf41") << 4 << true << QString(QChar(0xFEFF)) + u'A';
        QTest::newRow("UTF-16 LE") << hex("fffe41000d000a00ac20") << 2 << true << QStringLiteral("A\r\n€");
        QTest::newRow("UTF-16 BE") << hex("feff0041000a") << 3 << true << QStringLiteral("A\n");
        QTest::newRow("UTF-16 LE BOM only") << hex("fffe") << 2 << true << QString();
        // An unpaired UTF-16 unit is kept as it is and written back unchanged.
        QTest::newRow("UTF-16 lone surrogate") << hex("fffe3d00") + hex("00d8") + hex("4100") << 2 << true
                                               << QString(QStringLiteral("=")) + QChar(0xD800) + u'A';
        // Invalid UTF-8 with an LF line end reads as 8-bit text in the UNIX format; the next row,
        // with CR LF, is ANSI.
        QTest::newRow("bad UTF-8 is UNIX") << QByteArray("caf\xe9\n") << 5 << false << QStringLiteral("café\n");
        QTest::newRow("bad UTF-8 with CR LF is ANSI") << QByteArray("\x80 \x81\r\n") << 1 << false
                                                      << QString(QStringLiteral("€ ") + QChar(0x81) + u"\r\n");
        // Overlong, surrogate and cut-off sequences are not taken as UTF-8, so these files fall
        // back to 8-bit.
        QTest::newRow("overlong UTF-8 is 8-bit") << hex("c0af0a") << 5 << false << QStringLiteral("À¯\n");
        QTest::newRow("encoded surrogate is 8-bit") << hex("eda080") << 5 << false << QStringLiteral(u"\u00ED\u00A0\u20AC");
        QTest::newRow("cut-off UTF-8 is 8-bit") << hex("41e282") << 5 << false << QStringLiteral(u"A\u00E2\u201A");
        // A UTF-8 mark does not force UTF-8: with invalid bytes after it the mark is read as
        // ordinary 8-bit characters and bom is false.
        QTest::newRow("UTF-8 BOM before bad bytes") << hex("efbbbf41ff") << 5 << false << QStringLiteral("ï»¿Aÿ");
        // An odd byte count rules out UTF-16 even after a UTF-16 mark.
        QTest::newRow("odd UTF-16 is 8-bit") << hex("fffe41") << 5 << false << QStringLiteral("ÿþA");
    }
    void roundTrip()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, fmt);
        QFETCH(bool, bom);
        QFETCH(QString, text);

        const QString path = m_dir.filePath(QStringLiteral("t.txt"));
        writeAll(path, bytes);
        QString read;
        TextFormat format;
        int error = -1;
        // u'.' is the character that stands in for bytes that cannot be shown, as binaryAndEmpty
        // shows for a binary file.
        QVERIFY(CSFile::ReadText(QFile::encodeName(path), &read, &format, u'.', &error));
        QCOMPARE(error, 0);
        QCOMPARE(int(format.fmt), fmt);
        QCOMPARE(format.bom, bom);
        QCOMPARE(read, text);
        // GetTextSize must predict the decoded length from the raw bytes, for example 2 for "A\n"
        // after a UTF-8 mark.
        QCOMPARE(CSFile::GetTextSize(bytes, &format), text.size());
        QVERIFY(TextFitsFormat(read, format.fmt));

        // The file is removed first, so the detected format alone has to bring back every byte,
        // mark and line end.
        QFile::remove(path);
        QVERIFY(CSFile::WriteText(path, read, format).ok());
        QCOMPARE(readAll(path), bytes);
    }

    void everyByteAsAnsi()
    {
        // The first line end decides between ANSI and UNIX.
        QByteArray bytes = "\r\n";
        for (int b = 1; b < 256; ++b)
            bytes += char(b);
        TextFormat format = DetectTextFormat(bytes);
        QCOMPARE(format, (TextFormat{CSFTF_Ansi, false}));
        QString text;
        QVERIFY(DecodeText(bytes, format, u'.', &text));
        QCOMPARE(text.size(), bytes.size());
        QVERIFY(TextFitsFormat(text, CSFTF_Ansi));
        QCOMPARE(EncodeText(text, format), bytes);
    }

    void binaryAndEmpty()
    {
        const QString path = m_dir.filePath(QStringLiteral("b.bin"));
        writeAll(path, hex("41004201") + "\x80\n");
        QString text;
        TextFormat format;
        int error = 0;
        QVERIFY(CSFile::ReadText(QFile::encodeName(path), &text, &format, u'.', &error));
        QCOMPARE(format.fmt, CSFTF_Binary);
        QCOMPARE(text, QStringLiteral("A.B.€\n"));
        // Binary text is not saved, and the file keeps its bytes.
        QVERIFY(!CSFile::WriteText(path, text, format).ok());
        QCOMPARE(readAll(path), hex("41004201") + "\x80\n");

        writeAll(path, {});
        // An empty file is not read and reports kErrorEmpty.
        QVERIFY(!CSFile::ReadText(QFile::encodeName(path), &text, &format, u'.', &error));
        QCOMPARE(error, CSFile::kErrorEmpty);
    }

    // Devices and FIFOs are never read (a FIFO would block for ever), folders are not files.
    void onlyRegularFilesAreRead()
    {
        const QByteArray fifo = QFile::encodeName(m_dir.filePath(QStringLiteral("fifo")));
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        QString text;
        TextFormat format;
        int error = 0;
        QVERIFY(!CSFile::ReadText(fifo, &text, &format, u'.', &error));
        // A FIFO gives ENODEV both when reading and when asking its size, and a folder gives
        // EISDIR.
        QCOMPARE(error, ENODEV);
        QCOMPARE(CSFile::GetFileSizeForText(fifo, &error), -1);
        QCOMPARE(error, ENODEV);
        QVERIFY(!CSFile::ReadText("/dev/zero", &text, &format, u'.', &error));
        QCOMPARE(CSFile::GetFileSizeForText(QFile::encodeName(m_dir.path()), &error), -1);
        QCOMPARE(error, EISDIR);
        // TextSizeFits accepts sizes up to kMaxTextFileSize and refuses one byte more.
        QVERIFY(!CSFile::TextSizeFits(CSFile::kMaxTextFileSize + 1));
        QVERIFY(CSFile::TextSizeFits(1000));
    }

    // What the 8-bit formats hold is exactly the Windows-1252 table with its five stand-ins.
    void textFitsFormat_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("fmt");
        QTest::addColumn<bool>("fits");
        QTest::newRow("euro sign in ANSI") << QStringLiteral("€ 5") << 1 << true;
        QTest::newRow("Latin-1 in UNIX") << QStringLiteral("é ÿ") << 5 << true;
        QTest::newRow("U+0081 stand-in") << QString(QChar(0x81)) << 1 << true;
        QTest::newRow("U+0080 is not in the table") << QString(QChar(0x80)) << 1 << false;
        QTest::newRow("U+009F is not in the table") << QString(QChar(0x9F)) << 5 << false;
        QTest::newRow("U+0100") << QStringLiteral("xĀ") << 1 << false;
        QTest::newRow("CJK in UTF-8") << QStringLiteral("漢字") << 4 << true;
        QTest::newRow("lone surrogate in UTF-8") << QString(QChar(0xDC00)) << 4 << false;
        QTest::newRow("lone surrogate in UTF-16") << QString(QChar(0xDC00)) << 2 << true;
        QTest::newRow("pair in UTF-8") << QStringLiteral("\U0001F600") << 4 << true;
    }
    void textFitsFormat()
    {
        QFETCH(QString, text);
        QFETCH(int, fmt);
        QFETCH(bool, fits);
        QCOMPARE(TextFitsFormat(text, CSFileTextFmt(fmt)), fits);
        // Each ANSI row that does not fit has exactly one character outside the table, and
        // encoding writes a single '?' in its place.
        if (fmt == 1 && !fits)
            QCOMPARE(EncodeText(text, {CSFTF_Ansi, false}).count('?'), 1);
    }

    void lineEnds()
    {
        QCOMPARE(LineEndOf(u"a\r\nb\n", CSFTF_Utf8), QStringLiteral("\r\n"));
        QCOMPARE(LineEndOf(u"a\rb", CSFTF_Unix), QStringLiteral("\r"));
        // With no line end in the text, the format decides: CR LF for ANSI, LF for UTF-8.
        QCOMPARE(LineEndOf(u"ab", CSFTF_Ansi), QStringLiteral("\r\n"));
        QCOMPARE(LineEndOf(u"ab", CSFTF_Utf8), QStringLiteral("\n"));
        // Each CR LF, lone CR and LF becomes the given end, so the closing "\n\r" turns into two
        // line ends.
        QCOMPARE(WithLineEnds(u"a\r\nb\rc\nd\n\r", u"\n"), QStringLiteral("a\nb\nc\nd\n\n"));
        // With no previous format, Unicode is saved with a mark; the same format keeps its
        // previous mark, and changing format leaves UTF-8 without one.
        QCOMPARE(FormatForSave(CSFTF_Unicode, {}), (TextFormat{CSFTF_Unicode, true}));
        QCOMPARE(FormatForSave(CSFTF_Utf8, {CSFTF_Utf8, true}), (TextFormat{CSFTF_Utf8, true}));
        QCOMPARE(FormatForSave(CSFTF_Utf8, {CSFTF_Unicode, true}), (TextFormat{CSFTF_Utf8, false}));
    }

    void matcher_data()
    {
        QTest::addColumn<QString>("haystack");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<qsizetype>("from");
        // lastStart of -1 sets no limit; otherwise it is the last index where a match may begin,
        // so in "last start caps" the match at 2 is missed while "at the very end" still finds one
        // at 3.
        QTest::addColumn<qsizetype>("lastStart");
        QTest::addColumn<qsizetype>("found");
        QTest::newRow("plain") << "xxab" << "ab" << true << qsizetype(0) << qsizetype(-1) << qsizetype(2);
        QTest::newRow("case ignored") << "xABCx" << "abc" << false << qsizetype(0) << qsizetype(-1) << qsizetype(1);
        QTest::newRow("case kept") << "xABCx" << "abc" << true << qsizetype(0) << qsizetype(-1) << qsizetype(-1);
        QTest::newRow("umlauts ignoring case") << "GRÜN" << "grün" << false << qsizetype(0) << qsizetype(-1) << qsizetype(0);
        QTest::newRow("final sigma") << "ΟΔΟΣ" << "οδος" << false << qsizetype(0) << qsizetype(-1) << qsizetype(0);
        QTest::newRow("sharp s stays itself") << "STRASSE" << "straße" << false << qsizetype(0) << qsizetype(-1) << qsizetype(-1);
        QTest::newRow("from after the first") << "abab" << "ab" << true << qsizetype(1) << qsizetype(-1) << qsizetype(2);
        QTest::newRow("last start caps") << "abab" << "AB" << false << qsizetype(1) << qsizetype(1) << qsizetype(-1);
        QTest::newRow("needle longer") << "ab" << "abc" << false << qsizetype(0) << qsizetype(-1) << qsizetype(-1);
        QTest::newRow("at the very end") << "xxxab" << "AB" << false << qsizetype(0) << qsizetype(3) << qsizetype(3);
    }
    void matcher()
    {
        QFETCH(QString, haystack);
        QFETCH(QString, needle);
        QFETCH(bool, matchCase);
        QFETCH(qsizetype, from);
        QFETCH(qsizetype, lastStart);
        QFETCH(qsizetype, found);
        QCOMPARE(TextMatcher(needle, matchCase).IndexIn(haystack, from, lastStart), found);
    }

    // The old file keeps its mode, group and extended attributes; a link stays a link and its
    // target gets the text; another hard link keeps the old text.
    void saveKeepsWhatTheFileHad()
    {
        const QString path = m_dir.filePath(QStringLiteral("keep.txt"));
        const QByteArray native = QFile::encodeName(path);
        writeAll(path, "old\n");
        QCOMPARE(::chmod(native.constData(), 0640), 0);
        // The file system may not support user attributes, so they are only checked when setting
        // one worked.
        const bool xattrs = ::setxattr(native.constData(), "user.tag", "v", 1, 0) == 0;
        const QByteArray hard = QFile::encodeName(m_dir.filePath(QStringLiteral("hard.txt")));
        // A second name for the same file: after the save it still shows the old text, so the save
        // puts a new file in place rather than rewriting the old one.
        QCOMPARE(::link(native.constData(), hard.constData()), 0);
        const QString link = m_dir.filePath(QStringLiteral("link.txt"));
        QVERIFY(QFile::link(QStringLiteral("keep.txt"), link));

        // Writing through the symbolic link updates its target and leaves the link itself in
        // place.
        QVERIFY(CSFile::WriteText(link, u"new\n", {CSFTF_Utf8, false}).ok());
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(readAll(link), QByteArray("new\n"));
        QCOMPARE(readAll(path), QByteArray("new\n"));
        QCOMPARE(readAll(QFile::decodeName(hard)), QByteArray("old\n"));
        struct stat st;
        QCOMPARE(::stat(native.constData(), &st), 0);
        // The new file takes over the old file's permission bits.
        QCOMPARE(st.st_mode & 07777, mode_t(0640));
        if (xattrs) {
            char value[4] = {};
            QCOMPARE(::getxattr(native.constData(), "user.tag", value, sizeof value), ssize_t(1));
            QCOMPARE(value[0], 'v');
        }

        // A dangling link gets its target made.
        const QString dangling = m_dir.filePath(QStringLiteral("dangling"));
        QVERIFY(QFile::link(QStringLiteral("made.txt"), dangling));
        QVERIFY(CSFile::WriteText(dangling, u"x", {CSFTF_Unix, false}).ok());
        QVERIFY(QFileInfo(dangling).isSymLink());
        QCOMPARE(readAll(m_dir.filePath(QStringLiteral("made.txt"))), QByteArray("x"));
    }

    // Whatever fails on the way, the old file is byte-identical and no temporary is left.
    void faultsKeepTheOriginal_data()
    {
        QTest::addColumn<int>("call");
        QTest::addColumn<int>("error");
        // folderRefused is true only for the two refusals of a new file in the folder; ENOSPC on
        // create is an ordinary failure.
        QTest::addColumn<bool>("folderRefused");
        QTest::newRow("folder takes no new file") << int(IoCall::Create) << EACCES << true;
        QTest::newRow("read-only folder") << int(IoCall::Create) << EROFS << true;
        QTest::newRow("no room for the new file") << int(IoCall::Create) << ENOSPC << false;
        QTest::newRow("disk full while writing") << int(IoCall::Write) << ENOSPC << false;
        QTest::newRow("mode cannot be set") << int(IoCall::SetAttr) << EIO << false;
        QTest::newRow("sync fails") << int(IoCall::Sync) << EIO << false;
        QTest::newRow("close reports a delayed error") << int(IoCall::Close) << EIO << false;
        QTest::newRow("rename fails") << int(IoCall::Rename) << EXDEV << false;
    }
    void faultsKeepTheOriginal()
    {
        QFETCH(int, call);
        QFETCH(int, error);
        QFETCH(bool, folderRefused);
        const QString path = m_dir.filePath(QStringLiteral("f.txt"));
        writeAll(path, "original\r\n");
        OneFault hook(IoCall(call), error);
        // CoreIO sends every file call of the write through the hook, so OneFault can fail the
        // chosen one.
        CoreIO io(&hook);
        const TextWriteResult r = CSFile::WriteText(path, u"changed\r\n", {CSFTF_Ansi, false}, &io);
        // fired shows that the save actually reached the chosen call.
        QVERIFY(hook.fired());
        QCOMPARE(r.error, error);
        QCOMPARE(r.folderRefused, folderRefused);
        QCOMPARE(readAll(path), QByteArray("original\r\n"));
        // Only the original file is left: the temporary the save made has been removed.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("f.txt")});
    }

    // A real full file system, and a read-only one, where mounting is possible.
    void fullAndReadOnlyVolume()
    {
        const QByteArray mount = QFile::encodeName(m_dir.filePath(QStringLiteral("vol")));
        QVERIFY(QDir().mkpath(QFile::decodeName(mount)));
        // Mounting needs privileges the test may not have, so the test is skipped when it fails.
        if (::mount("tmpfs", mount.constData(), "tmpfs", 0, "size=64k") != 0)
            QSKIP("mounting a tmpfs is not possible here");
        // The scope guard detaches the mount however the function ends, including a failed check.
        const auto unmount = qScopeGuard([&] { ::umount2(mount.constData(), MNT_DETACH); });
        const QString path = QFile::decodeName(mount) + QStringLiteral("/t.txt");
        writeAll(path, "small");
        // 200 K characters of 'x', more than the 64 KiB the tmpfs can hold, so the write must fail
        // with ENOSPC.
        const QString big(200 * 1024, u'x');
        const TextWriteResult r = CSFile::WriteText(path, big, {CSFTF_Utf8, false});
        QCOMPARE(r.error, ENOSPC);
        QCOMPARE(readAll(path), QByteArray("small"));
        QCOMPARE(QDir(QFile::decodeName(mount)).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("t.txt")});

        // The same mount is made read-only, so the folder now refuses any new file.
        QVERIFY(::mount(nullptr, mount.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0);
        bool readOnly = false;
        QVERIFY(CSFile::FolderRefusesNewFile(QFile::encodeName(path), &readOnly));
        QVERIFY(readOnly);
        const TextWriteResult ro = CSFile::WriteText(path, u"x", {CSFTF_Utf8, false});
        QVERIFY(ro.folderRefused);
        QCOMPARE(readAll(path), QByteArray("small"));
    }

    void sameFile()
    {
        const QString path = m_dir.filePath(QStringLiteral("s.txt"));
        writeAll(path, "s");
        const QString link = m_dir.filePath(QStringLiteral("s-link"));
        QVERIFY(QFile::link(path, link));
        // A symbolic link and a path with "/./" in it both name the same file; a second file with
        // the same content does not.
        QVERIFY(CSFile::IsSameFile(QFile::encodeName(path), QFile::encodeName(link)));
        QVERIFY(CSFile::IsSameFile(QFile::encodeName(path), QFile::encodeName(m_dir.path() + QStringLiteral("/./s.txt"))));
        writeAll(m_dir.filePath(QStringLiteral("t.txt")), "s");
        QVERIFY(!CSFile::IsSameFile(QFile::encodeName(path), QFile::encodeName(m_dir.filePath(QStringLiteral("t.txt")))));
    }

private:
    QTemporaryDir m_dir;
};

KORV_TEST_GUILESS_MAIN(TestTextFile)
#include "test_textfile.moc"
