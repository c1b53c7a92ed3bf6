#include "app/startupargs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace korv;

Q_DECLARE_METATYPE(korv::StartupArgs)

class TestCmdLine : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    QString a, b, file;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        a = m_tmp.filePath(QStringLiteral("alpha"));
        b = m_tmp.filePath(QStringLiteral("beta dir"));
        file = m_tmp.filePath(QStringLiteral("alpha/notes.txt"));
        QVERIFY(QDir().mkpath(a));
        QVERIFY(QDir().mkpath(b));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

    void parse_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<StartupArgs>("expected");

        StartupArgs none;
        QTest::newRow("empty") << QStringList{} << none;
        QTest::newRow("lone quote names nothing") << QStringList{QStringLiteral("\"")} << none;
        QTest::newRow("/path with a lone quote") << QStringList{QStringLiteral("/path,\"")} << none;

        StartupArgs one = none;
        one.folders[0] = a;
        QTest::newRow("one folder") << QStringList{a} << one;
        QTest::newRow("trailing slash") << QStringList{a + "/"} << one;
        QTest::newRow("trailing quote") << QStringList{a + "\""} << one;
        QTest::newRow("relative") << QStringList{QStringLiteral("alpha")} << one;
        QTest::newRow("/path switch") << QStringList{"/path," + a} << one;
        QTest::newRow("-PATH switch") << QStringList{"-PATH," + a} << one;

        StartupArgs two = none;
        two.folders = {a, b};
        QTest::newRow("two folders in one argument") << QStringList{a + "," + b} << two;
        StartupArgs twoThree = two;
        QTest::newRow("third piece ignored") << QStringList{a + "," + b + ",/etc"} << twoThree;

        StartupArgs second = none;
        second.folders[0] = b;
        QTest::newRow("later plain argument replaces") << QStringList{a, b} << second;

        StartupArgs sel = none;
        sel.folders[0] = a;
        sel.select[0] = QStringLiteral("notes.txt");
        QTest::newRow("file argument selects the file") << QStringList{file} << sel;

        StartupArgs idl = none;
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
        QTest::newRow("absolute path") << QStringList{QStringLiteral("/etc/")} << etc;
    }

    void parse()
    {
        QFETCH(QStringList, args);
        QFETCH(StartupArgs, expected);
        StartupArgs got;
        MyCSCmdLine(got, m_tmp.path()).Parse(args);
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
        const QString text = CSCmdLine::Join(MyCSCmdLine::Absolutized(args, m_tmp.path()));
        MyCSCmdLine(forwarded, QStringLiteral("/nonexistent")).Parse(text);
        QVERIFY(forwarded == got);
    }

    void zipSwitches_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("expected");
        QTest::newRow("enable") << QStringList{QStringLiteral("/mzhz97xp")} << int(MyCSCmdLine::ZipSwitch::Enable);
        QTest::newRow("enable upper") << QStringList{QStringLiteral("/MZHZ97XP")} << int(MyCSCmdLine::ZipSwitch::Enable);
        QTest::newRow("disable") << QStringList{QStringLiteral("/pttb67z5")} << int(MyCSCmdLine::ZipSwitch::Disable);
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
        QTest::newRow("spaces and quotes") << QStringList{"a b", "say \"hi\"", "back\\slash\\"};
        QTest::newRow("empty argument") << QStringList{"", "x"};
        QTest::newRow("unicode") << QStringList{QStringLiteral("Grüße/日本")};
    }

    void splitJoinRoundTrip()
    {
        QFETCH(QStringList, args);
        QCOMPARE(CSCmdLine::Split(CSCmdLine::Join(args)), args);
    }
};

QTEST_MAIN(TestCmdLine)
#include "test_cmdline.moc"
