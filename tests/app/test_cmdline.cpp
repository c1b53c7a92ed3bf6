/*
 * Checks how the start-up command line is handled. MyCSCmdLine::Parse turns argument lists into a
 * StartupArgs, and the tests also cover the info-option scan and its printed answers, the lookup
 * of the default options file, the zip switches, and CSCmdLine's Split/Join quoting. initTestCase
 * builds a temporary tree, and the data rows use its paths, so it must run before parse_data reads
 * a, b, file or comma. The parse test then joins each list into one text and parses it again from
 * a nonexistent directory. It requires the same result, so relative arguments must resolve from
 * the base path given to MyCSCmdLine.
 */
#include "app/infooptions.h"
#include "app/korvapp.h"
#include "app/startupargs.h"
#include "korvane_build.h"
#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <cstdio>

using namespace korv;

// Registering these types lets QTest data columns hold StartupArgs and InfoRequest values for
// QFETCH to copy out.
Q_DECLARE_METATYPE(korv::StartupArgs)
Q_DECLARE_METATYPE(korv::InfoRequest)

class TestCmdLine : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    // These are absolute paths inside m_tmp, set by initTestCase: two folders (the second with a
    // space in its name), a file inside the first, and a folder whose name holds a comma.
    QString a, b, file, comma;

private Q_SLOTS:
    void initTestCase()
    {
        // Every later path comes from m_tmp, so a failed temporary directory stops the whole test
        // case here.
        QVERIFY(m_tmp.isValid());
        a = m_tmp.filePath(QStringLiteral("alpha"));
        b = m_tmp.filePath(QStringLiteral("beta dir"));
        file = m_tmp.filePath(QStringLiteral("alpha/notes.txt"));
        comma = m_tmp.filePath(QStringLiteral("one,two"));
        // Creates the folders on disk so that the rows naming them find real directories.
        QVERIFY(QDir().mkpath(comma));
        QVERIFY(QDir().mkpath(a));
        QVERIFY(QDir().mkpath(b));
        // Opening for writing creates an empty notes.txt, so the rows that name it find a regular
        // file rather than a folder.
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

    void parse_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<StartupArgs>("expected");

        // A default StartupArgs is the expected result for input that names nothing; each other
        // row copies it and changes only the fields it expects set.
        StartupArgs none;
        QTest::newRow("empty") << QStringList{} << none;
        QTest::newRow("lone quote names nothing") << QStringList{QStringLiteral("\"")} << none;
        QTest::newRow("/path with a lone quote") << QStringList{QStringLiteral("/path,\"")} << none;

        StartupArgs one = none;
        one.folders[0] = a;
        QTest::newRow("one folder") << QStringList{a} << one;
        // All of these rows must give the same absolute a. A trailing slash or quote is dropped, a
        // relative name is resolved against the m_tmp path given to the parser, and the /path, and
        // -PATH, prefixes match in either case.
        QTest::newRow("trailing slash") << QStringList{a + "/"} << one;
        QTest::newRow("trailing quote") << QStringList{a + "\""} << one;
        QTest::newRow("relative") << QStringList{QStringLiteral("alpha")} << one;
        QTest::newRow("/path switch") << QStringList{"/path," + a} << one;
        QTest::newRow("-PATH switch") << QStringList{"-PATH," + a} << one;

        StartupArgs two = none;
        two.folders = {a, b};
        // A comma splits one argument into the first and the second panel's folder.
        QTest::newRow("two folders in one argument") << QStringList{a + "," + b} << two;
        StartupArgs twoThree = two;
        // Only two panels are compared, so a third comma piece leaves the result equal to two.
        QTest::newRow("third piece ignored") << QStringList{a + "," + b + ",/etc"} << twoThree;

        StartupArgs second = none;
        second.folders[0] = b;
        // Each plain argument sets the first panel again: with a then b the last wins, and the
        // second panel stays empty.
        QTest::newRow("later plain argument replaces") << QStringList{a, b} << second;

        StartupArgs sel = none;
        sel.folders[0] = a;
        // A file path opens its parent folder and records the file's bare name in select[0].
        sel.select[0] = QStringLiteral("notes.txt");
        QTest::newRow("file argument selects the file") << QStringList{file} << sel;

        StartupArgs idl = none;
        // /idlist is taken only for some numbers: 12 and a non-number leave idlistAccepted false,
        // while 65536 in upper case sets it.
        QTest::newRow("/idlist,:12 ignored") << QStringList{QStringLiteral("/idlist,:12")} << idl;
        QTest::newRow("/idlist,:x ignored") << QStringList{QStringLiteral("/idlist,:x")} << idl;
        StartupArgs idlOk = none;
        idlOk.idlistAccepted = true;
        QTest::newRow("/IDLIST,:65536 taken") << QStringList{QStringLiteral("/IDLIST,:65536")} << idlOk;

        StartupArgs mini = none;
        mini.show = ShowState::Minimized;
        QTest::newRow("/minimize") << QStringList{QStringLiteral("/minimize")} << mini;
        StartupArgs maxi = none;
        maxi.show = ShowState::Maximized;
        QTest::newRow("/MAXIMIZE") << QStringList{QStringLiteral("/MAXIMIZE")} << maxi;
        StartupArgs icon = none;
        icon.show = ShowState::Iconized;
        icon.splash = false;
        icon.folders[0] = a;
        // Switches and a folder in one list apply independently of their order, and the dash form
        // -nosplash turns splash off.
        QTest::newRow("switches mixed with a folder")
            << QStringList{QStringLiteral("/Iconize"), a, QStringLiteral("-nosplash")} << icon;

        StartupArgs emb = none;
        emb.embedding = true;
        QTest::newRow("/Embedding") << QStringList{QStringLiteral("/Embedding")} << emb;

        // An absolute path starts with '/', like a switch: only the known words are switches.
        StartupArgs root = none;
        root.folders[0] = QStringLiteral("/");
        QTest::newRow("root folder is not a switch") << QStringList{QStringLiteral("/")} << root;
        StartupArgs etc = none;
        etc.folders[0] = QStringLiteral("/etc");
        // The trailing slash is dropped here as it is for a relative name.
        QTest::newRow("absolute path") << QStringList{QStringLiteral("/etc/")} << etc;

        // What a desktop entry's %U hands over: URLs, each taken whole, one per panel.
        const auto url = [](const QString &path) { return QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded()); };
        // A URL is taken whole, so the comma in this folder's name does not split it across two
        // panels.
        StartupArgs commaDir = none;
        commaDir.folders[0] = comma;
        QTest::newRow("URL with a comma is one folder") << QStringList{url(comma)} << commaDir;
        StartupArgs urlTwo = none;
        urlTwo.folders = {b, comma};
        // Unlike plain paths, URLs fill successive panels; the third URL has no panel left and is
        // dropped.
        QTest::newRow("two URLs, one per panel") << QStringList{url(b), url(comma), url(a)} << urlTwo;
        StartupArgs urlOne = none;
        urlOne.folders[0] = b;
        // The path is percent-encoded by hand with '/' kept literal, so the space in "beta dir"
        // arrives as %20 under a localhost host.
        QTest::newRow("localhost URL") << QStringList{QString::fromLatin1("file://localhost" + QUrl::toPercentEncoding(b, "/"))} << urlOne;
        StartupArgs urlFile = sel;
        QTest::newRow("URL of a file selects it") << QStringList{url(file)} << urlFile;
        // A file URL with another host and a non-file scheme both name nothing local and are
        // skipped.
        QTest::newRow("remote URL ignored") << QStringList{QStringLiteral("file://server/share"), QStringLiteral("sftp://host/x")} << none;
        // "--" is itself no folder; the plain path after it still sets the first panel.
        QTest::newRow("-- names no folder") << QStringList{QStringLiteral("--"), a} << one;
    }

    void parse()
    {
        QFETCH(QStringList, args);
        QFETCH(StartupArgs, expected);
        StartupArgs got;
        MyCSCmdLine(got, m_tmp.path()).Parse(args);
        // Fields are compared one by one so that a failure names the field; show is cast to int to
        // make it printable.
        QCOMPARE(got.folders[0], expected.folders[0]);
        QCOMPARE(got.folders[1], expected.folders[1]);
        QCOMPARE(got.select[0], expected.select[0]);
        QCOMPARE(got.select[1], expected.select[1]);
        QCOMPARE(got.idlistAccepted, expected.idlistAccepted);
        QCOMPARE(int(got.show), int(expected.show));
        QCOMPARE(got.splash, expected.splash);
        QCOMPARE(got.embedding, expected.embedding);

        // The same arguments forwarded to another instance as one text, from another directory.
        StartupArgs forwarded;
        // Absolutized rewrites relative arguments against m_tmp's path, and Join quotes the list
        // into the single text another instance would receive.
        const QString text = CSCmdLine::Join(MyCSCmdLine::Absolutized(args, m_tmp.path()));
        // A nonexistent base directory shows that nothing relative is left to resolve.
        MyCSCmdLine(forwarded, QStringLiteral("/nonexistent")).Parse(text);
        QVERIFY(forwarded == got);
    }

    void infoOptions_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<InfoRequest>("expected");
        // Only UnknownOption carries text, namely the offending option.
        const InfoRequest help{InfoRequest::Help, {}}, version{InfoRequest::Version, {}};
        QTest::newRow("none") << QStringList{} << InfoRequest{};
        // Folder and switch syntax holds no info option, so the request stays empty.
        QTest::newRow("folders and switches") << QStringList{"/tmp", "/nosplash", "-path,/x"} << InfoRequest{};
        QTest::newRow("--help") << QStringList{"/tmp", "--help"} << help;
        QTest::newRow("-h") << QStringList{"-h"} << help;
        QTest::newRow("--version") << QStringList{"--version"} << version;
        QTest::newRow("-v") << QStringList{"-v"} << version;
        // The first unknown long option wins over a later --help, and its text is kept for the
        // message.
        QTest::newRow("unknown") << QStringList{"--frobnicate", "--help"} << InfoRequest{InfoRequest::UnknownOption, "--frobnicate"};
        // Options the Qt toolkit consumes, together with their values, are not reported as
        // unknown.
        QTest::newRow("Qt's own options") << QStringList{"--platform", "xcb", "--style=fusion", "-session", "x"} << InfoRequest{};
        QTest::newRow("after --") << QStringList{"--", "--help", "--odd"} << InfoRequest{};
        // A single-dash word other than -h and -v is left to the switch parser.
        QTest::newRow("single dash is the switch table's") << QStringList{"-odd"} << InfoRequest{};
    }

    void infoOptions()
    {
        QFETCH(QStringList, args);
        QFETCH(InfoRequest, expected);
        QVERIFY(ScanInfoOptions(args) == expected);
    }

    // What main() prints and returns, through real streams.
    void infoAnswers()
    {
        // Runs AnswerInfoRequest on two temporary files that stand in for stdout and stderr. It
        // reads both back as "stdout|stderr|", so each comparison shows which stream got which
        // text. For example, the version request gives "Korvane <version>\n||".
        const auto answer = [](const InfoRequest &r, int &status) {
            std::FILE *out = std::tmpfile();
            std::FILE *err = std::tmpfile();
            status = AnswerInfoRequest(r, QStringLiteral("korvane"), out, err);
            QByteArray text;
            for (std::FILE *f : {out, err}) {
                // Rewinds before reading, since writing left the position at the end.
                std::rewind(f);
                char buf[4096];
                size_t n;
                while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
                    text.append(buf, qsizetype(n));
                std::fclose(f);
                text.append('|');
            }
            return text;
        };
        int status = 0;
        QCOMPARE(answer(InfoRequest{InfoRequest::Version, {}}, status), QByteArray("Korvane " KORVANE_VERSION "\n||"));
        QCOMPARE(status, 0);
        QVERIFY(answer(InfoRequest{InfoRequest::Help, {}}, status).startsWith("Usage: korvane "));
        QCOMPARE(status, 0);
        // An unknown option writes only to stderr and returns 2.
        QCOMPARE(answer(InfoRequest{InfoRequest::UnknownOption, "--odd"}, status),
                 QByteArray("|korvane: unknown option '--odd'\nTry 'korvane --help' for more information.\n|"));
        QCOMPARE(status, 2);
        // An empty request prints nothing and returns -1, which is distinct from the 0 and 2
        // statuses.
        QCOMPARE(answer(InfoRequest{}, status), QByteArray("||"));
        QCOMPARE(status, -1);
    }

    // Beside the program (a build tree) first, then the installed data folder.
    void defaultOptionsFile()
    {
        QTemporaryDir root;
        const QString bin = root.filePath(QStringLiteral("bin"));
        // cleanPath folds the relative part after bin/ so that data compares equal to the path
        // DefaultOptionsFile returns.
        const QString data = QDir::cleanPath(bin + QStringLiteral("/" KORVANE_DATA_FROM_BIN));
        QVERIFY(QDir().mkpath(bin) && QDir().mkpath(data));
        // With neither file present the result is empty.
        QCOMPARE(DefaultOptionsFile(bin), QString());
        const auto touch = [](const QString &path) { QFile f(path); return f.open(QIODevice::WriteOnly); };
        QVERIFY(touch(data + QStringLiteral("/Default.opt")));
        QCOMPARE(DefaultOptionsFile(bin), data + QStringLiteral("/Default.opt"));
        QVERIFY(touch(bin + QStringLiteral("/Default.opt")));
        QCOMPARE(DefaultOptionsFile(bin), bin + QStringLiteral("/Default.opt"));
    }

    void zipSwitches_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("expected");
        QTest::newRow("enable") << QStringList{QStringLiteral("/mzhz97xp")} << int(MyCSCmdLine::ZipSwitch::Enable);
        // The switch word matches in either case.
        QTest::newRow("enable upper") << QStringList{QStringLiteral("/MZHZ97XP")} << int(MyCSCmdLine::ZipSwitch::Enable);
        QTest::newRow("disable") << QStringList{QStringLiteral("/pttb67z5")} << int(MyCSCmdLine::ZipSwitch::Disable);
        // A zip switch counts only as the sole argument.
        QTest::newRow("with another argument")
            << QStringList{QStringLiteral("/MZHZ97XP"), QStringLiteral("/tmp")} << int(MyCSCmdLine::ZipSwitch::None);
        QTest::newRow("none") << QStringList{} << int(MyCSCmdLine::ZipSwitch::None);
    }

    void zipSwitches()
    {
        QFETCH(QStringList, args);
        QFETCH(int, expected);
        QCOMPARE(int(MyCSCmdLine::ZipFolderSwitch(args)), expected);
    }

    void splitJoinRoundTrip_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("plain") << QStringList{"a", "b"};
        // Embedded quotes and trailing backslashes must be escaped by Join to survive Split.
        QTest::newRow("spaces and quotes") << QStringList{"a b", "say \"hi\"", "back\\slash\\"};
        // An empty argument must come back as an empty entry rather than vanish.
        QTest::newRow("empty argument") << QStringList{"", "x"};
        QTest::newRow("unicode") << QStringList{QStringLiteral("Grüße/日本")};
    }

    void splitJoinRoundTrip()
    {
        QFETCH(QStringList, args);
        QCOMPARE(CSCmdLine::Split(CSCmdLine::Join(args)), args);
    }
};

KORV_TEST_MAIN(TestCmdLine)
#include "test_cmdline.moc"
