// Copy to Clipboard: names and paths of one and several objects, times in both seasons of local
// time, objects that are gone, virtual folders, and the columns of the list.
#include "panelfixture.h"

#include "mainframe/commands.h"
#include "mainframe/dynranges.h"
#include "panel/clipboardpart.h"
#include "panel/cliptext.h"
#include "testmain.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>

#include <fcntl.h>
#include <sys/stat.h>
#include <ctime>

using namespace korv;
using namespace korv::test;

namespace {

// 2024-01-15 12:00 and 2024-07-01 12:00 UTC: 13:00 and 14:00 in Berlin.
constexpr qint64 kWinter = 1705320000;
constexpr qint64 kSummer = 1719835200;

void setTimes(const QString &path, qint64 accessed, qint64 modified)
{
    const struct timespec times[2] = {{accessed, 0}, {modified, 0}};
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0);
}

} // namespace

class TestClipboard : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TempStore> m_store;
    std::unique_ptr<PanelApp> m_app;
    std::unique_ptr<Tree> m_tree;
    std::unique_ptr<ViewFrame> m_panel;

    ClipboardPart &part() { return *m_panel->FindPart<ClipboardPart>(); }
    void open(const QString &folder, const QStringList &selected)
    {
        m_panel = openPanel(*m_app, 0, folder);
        QVERIFY(waitListed(*m_panel));
        // A new view selects its first item: only the named ones are wanted.
        m_panel->ClearSelection();
        for (const QString &n : selected)
            QVERIFY(m_panel->View().markItemByName(true, n));
    }

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void init()
    {
        m_store = std::make_unique<TempStore>();
        m_app = std::make_unique<PanelApp>(*m_store);
        m_tree = std::make_unique<Tree>();
        m_tree->dirs({"dir"});
        for (const char *n : {"a.txt", "b.txt", "c.txt"})
            m_tree->file(QLatin1String(n));
        QApplication::clipboard()->setText(QStringLiteral("untouched"));
    }
    void cleanup()
    {
        m_panel.reset();
        m_tree.reset();
        m_app.reset();
        m_store.reset();
    }

    void namesAndPaths_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("expected"); // "@" stands for the folder
        QTest::newRow("one path, bare") << int(cmd::ClipPath) << QStringList{"a.txt"} << "@/a.txt";
        QTest::newRow("three paths, a line each") << int(cmd::ClipPath) << QStringList{"a.txt", "b.txt", "dir"}
                                                  << "@/dir\n@/a.txt\n@/b.txt\n";
        QTest::newRow("one name") << int(cmd::ClipName) << QStringList{"c.txt"} << "c.txt";
        QTest::newRow("name alias is the name") << int(cmd::ClipNameAlias) << QStringList{"b.txt"} << "b.txt";
        QTest::newRow("path alias is the path") << int(cmd::ClipPathAlias) << QStringList{"a.txt", "c.txt"}
                                                << "@/a.txt\n@/c.txt\n";
    }
    void namesAndPaths()
    {
        QFETCH(int, command);
        QFETCH(QStringList, selected);
        QFETCH(QString, expected);
        open(m_tree->path(), selected);
        QVERIFY(m_panel->OnCommand(command));
        QCOMPARE(QApplication::clipboard()->text(), expected.replace(QLatin1Char('@'), m_tree->path()));
    }

    // Objects gone since they were listed are left out; with none left the clipboard stays.
    void goneObjects()
    {
        open(m_tree->path(), {"a.txt", "b.txt"});
        QVERIFY(QFile::remove(m_tree->path("a.txt")));
        QVERIFY(m_panel->OnCommand(cmd::ClipName));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("b.txt\n"));
        QApplication::clipboard()->setText(QStringLiteral("untouched"));
        QVERIFY(QFile::remove(m_tree->path("b.txt")));
        QVERIFY(m_panel->OnCommand(cmd::ClipPath));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("untouched"));
    }

    void virtualFolder()
    {
        open(m_tree->path(), {});
        QVERIFY(m_panel->BrowseTo(PIDL::computer()));
        QVERIFY(waitListed(*m_panel));
        m_panel->View().selectAll();
        CmdState state;
        QVERIFY(m_panel->OnUpdateCommand(cmd::ClipPath, state));
        QVERIFY(!state.enabled);
        QVERIFY(m_panel->OnCommand(cmd::ClipPath));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("untouched"));
    }

    // Each time in the offset local time had then: winter and summer differ by the saving hour.
    void timesInBothSeasons()
    {
        setTimes(m_tree->path("a.txt"), kSummer, kWinter);
        open(m_tree->path(), {"a.txt"});
        const QLocale c = QLocale::c();
        const auto expected = [&](int y, int m, int d, const char *time, bool longForm) -> QString {
            return c.toString(QDate(y, m, d), longForm ? QLocale::LongFormat : QLocale::ShortFormat)
                + QLatin1Char(' ') + QLatin1String(time);
        };
        QVERIFY(m_panel->OnCommand(cmd::ClipTimeShortModified));
        QCOMPARE(QApplication::clipboard()->text(), expected(2024, 1, 15, "13:00:00", false));
        QVERIFY(m_panel->OnCommand(cmd::ClipTimeLongAccessed));
        QCOMPARE(QApplication::clipboard()->text(), expected(2024, 7, 1, "14:00:00", true));
        QVERIFY(m_panel->OnCommand(cmd::ClipTimeLongModified));
        QCOMPARE(QApplication::clipboard()->text(), expected(2024, 1, 15, "13:00:00", true));
    }

    // A birth time is copied where the file system keeps one; where it does not, the object is
    // left out and the clipboard stays as it was.
    void birthTime()
    {
        open(m_tree->path(), {"a.txt"});
        const std::optional<FileTimes> times = ReadFileTimes(QFile::encodeName(m_tree->path("a.txt")));
        QVERIFY(times);
        QVERIFY(m_panel->OnCommand(cmd::ClipTimeShortCreated));
        const QString text = QApplication::clipboard()->text();
        if (times->created)
            QCOMPARE(text, ClipTimeText(*times->created, false, QLocale()));
        else
            QCOMPARE(text, QStringLiteral("untouched"));
    }

    // The Column items follow the header as the user arranged it.
    void columns()
    {
        open(m_tree->path(), {"a.txt", "c.txt"});
        m_panel->View().setViewMode(FolderView::Details);
        const QStringList names = part().ColumnNames();
        QVERIFY(names.size() >= 2);
        CmdState state;
        QVERIFY(m_panel->OnUpdateCommand(dyn::kColumnItems.first, state));
        QCOMPARE(state.entries.value_or(QStringList()), names);
        QVERIFY(state.enabled);

        QVERIFY(m_panel->OnCommand(dyn::kColumnItems.first));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("a.txt\nc.txt\n"));

        // The second visual column moved to the front becomes the first item.
        QHeaderView *header = m_panel->View().header();
        header->moveSection(header->visualIndex(header->logicalIndex(1)), 0);
        QCOMPARE(part().ColumnNames().value(0), names.value(1));
        QCOMPARE(part().ColumnNames().value(1), names.value(0));
        QVERIFY(m_panel->OnCommand(dyn::kColumnItems.first + 1));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("a.txt\nc.txt\n"));

        // Past the columns there is nothing to copy; without a selection nothing is enabled.
        QApplication::clipboard()->setText(QStringLiteral("untouched"));
        QVERIFY(m_panel->OnCommand(dyn::kColumnItems.first + names.size()));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("untouched"));
        m_panel->ClearSelection();
        CmdState none;
        QVERIFY(m_panel->OnUpdateCommand(dyn::kColumnItems.first, none));
        QVERIFY(!none.enabled);
    }

    void policyRefuses()
    {
        m_app->SetPolicies({QStringLiteral("DisableMenuCommandCopyToClipboard")});
        open(m_tree->path(), {"a.txt"});
        QVERIFY(m_panel->OnCommand(cmd::ClipName));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("untouched"));
    }
};

static int clipboardMain(int argc, char **argv)
{
    // Berlin keeps a summer time, so a winter and a summer time show different offsets.
    qputenv("TZ", "Europe/Berlin");
    ::tzset();
    QApplication app(argc, argv);
    TestClipboard test;
    return QTest::qExec(&test, argc, argv);
}

KORV_TEST_ENTRY(clipboardMain)
#include "test_clipboard.moc"
