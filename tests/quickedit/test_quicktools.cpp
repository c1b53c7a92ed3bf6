/*
 * Tests the quick tools (Quick Edit, Quick View and the size text) against a fake environment that
 * logs each call instead of opening windows or programs. Each data row names items in a temporary
 * folder that makeFiles fills with two small files, a 300 KB file, a folder, a FIFO and a link.
 * The run goes through RunQuickEdit, RunQuickViewInternal or RunQuickViewPath, and the test
 * compares the whole log in order. Questions are answered from a queue, so one row can decline and
 * another accept. Options are reset before every test function.
 */
#include "quickedit/quicktools.h"

#include "companion/fileop/fileservices.h"
#include "settings/appopts.h"
#include "testenv.h"
#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QVariant>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace korv;

namespace {

// Records what a run does; answers questions from a queue (then OK).
class FakeEnv : public QuickToolEnv
{
public:
    // Every call adds one line here in call order; the tests compare the whole list, so an extra
    // or missing call fails.
    QStringList log;
    // Consumed front first by Ask; once it is empty every question gets IDOK.
    QList<int> answers;
    // File names, not paths, that IsOpenInEditor reports as already open.
    QStringList open;
    // When false, StartExternal fails and fills the error text, as the failed-start rows need.
    bool startWorks = true;

    // Logs the text id followed by each argument turned into a string through QVariant, all joined
    // by single spaces. For example, id 2015 with one argument 2 gives "2015 2". The flags
    // argument is ignored.
    int Ask(int textId, quint32, const QList<MsgArg> &args) override
    {
        QStringList parts{QString::number(textId)};
        for (const MsgArg &a : args)
            parts << std::visit([](const auto &v) { return QVariant::fromValue(v).toString(); }, a.value());
        log << parts.join(u' ');
        return answers.isEmpty() ? IDOK : answers.takeFirst();
    }
    // Logs only the file name plus " find <text>" when a search is handed over; an empty path
    // gives "edit " with a trailing space, which the folder and FIFO rows expect.
    void OpenEditor(const QString &path, std::optional<AutoFind> find) override
    {
        log << QStringLiteral("edit %1%2").arg(QFileInfo(path).fileName(), find ? u" find " + find->text : QString());
    }
    // Compares by file name only, so the rows can list "big.txt" without the temporary folder.
    bool IsOpenInEditor(const QString &path) const override { return open.contains(QFileInfo(path).fileName()); }
    // An empty path is logged apart so the row with nothing selected can be checked. The error is
    // written only on failure, and the return value alone tells the caller which case it is.
    bool StartExternal(const QString &path, QString *error) override
    {
        log << (path.isEmpty() ? QStringLiteral("start without arguments") : u"start " + QFileInfo(path).fileName());
        if (!startWorks)
            *error = QStringLiteral("no such program");
        return startWorks;
    }
    bool OpenViewer(const QString &path) override
    {
        log << u"view " + QFileInfo(path).fileName();
        return true;
    }
    // Logs "show", unlike OpenViewer's "view", so the path mode of Quick View can be told apart
    // from the panel viewer.
    bool ShowInViewer(const QString &path) override
    {
        log << u"show " + QFileInfo(path).fileName();
        return true;
    }
};

} // namespace

class TestQuickTools : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function and each data row, so options changed by one test, such as
    // QVConfirmLargeFile or QEAskLargeFile, never reach the next.
    void init()
    {
        m_opts.Reset();
        QVERIFY(m_dir.isValid());
    }

    // The rows imply rounding to the nearest unit: 511 bytes is 0.499 KB and gives 0 KB, while
    // 1536 KB is 1.5 MB and gives 2 MB.
    void sizeText_data()
    {
        QTest::addColumn<quint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("300 KB") << quint64(300 * 1024) << "300 KB";
        QTest::newRow("1536 KB is 2 MB") << quint64(1536 * 1024) << "2 MB";
        QTest::newRow("rounding down") << quint64(511) << "0 KB";
        QTest::newRow("5 GB") << quint64(5) * 1024 * 1024 * 1024 << "5 GB";
    }
    void sizeText()
    {
        QFETCH(quint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(QuickSizeText(bytes), text);
    }

    // For each row, the log column holds every line FakeEnv must record, in order; a question line
    // is its text id followed by its arguments.
    void plans_data()
    {
        QTest::addColumn<QStringList>("items");   // names in the folder; "folder/" is a folder
        QTest::addColumn<bool>("external");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QStringList>("open");    // already open in an editor
        QTest::addColumn<bool>("startWorks");
        QTest::addColumn<QStringList>("log");

        // The single question carries the item count 2; Cancel ends the run before any editor
        // opens.
        QTest::newRow("two files ask once, Cancel opens nothing")
            << QStringList{"a.txt", "b.txt"} << false << QList<int>{IDCANCEL} << QStringList{} << true
            << QStringList{"2015 2"};
        QTest::newRow("two files, OK")
            << QStringList{"a.txt", "b.txt"} << false << QList<int>{} << QStringList{} << true
            << QStringList{"2015 2", "edit a.txt", "edit b.txt"};
        // The question's arguments are the file name and the size text, here 300 KB from big.txt.
        QTest::newRow("large file asks with its size")
            << QStringList{"big.txt"} << false << QList<int>{IDCANCEL} << QStringList{} << true
            << QStringList{"2017 big.txt 300 KB"};
        QTest::newRow("large file already open does not ask")
            << QStringList{"big.txt"} << false << QList<int>{} << QStringList{"big.txt"} << true
            << QStringList{"edit big.txt"};
        QTest::newRow("one folder: an empty internal editor even when external is preferred")
            << QStringList{"folder/"} << true << QList<int>{} << QStringList{} << true << QStringList{"edit "};
        // The order of calls matters: a.txt, which comes before the folder, still starts
        // externally, while b.txt, which comes after it, goes to the internal editor, and the
        // folder itself opens nothing.
        QTest::newRow("a folder turns the rest to the internal editor")
            << QStringList{"a.txt", "folder/", "b.txt"} << true << QList<int>{} << QStringList{} << true
            << QStringList{"2015 3", "start a.txt", "edit b.txt"};
        QTest::newRow("FIFOs are never opened")
            << QStringList{"fifo"} << false << QList<int>{} << QStringList{} << true << QStringList{"edit "};
        // The link made by makeFiles points at a.txt, so the log names the target, not "link".
        QTest::newRow("a link opens its target")
            << QStringList{"link"} << false << QList<int>{} << QStringList{} << true << QStringList{"edit a.txt"};
        QTest::newRow("nothing selected, external: the program without arguments")
            << QStringList{} << true << QList<int>{} << QStringList{} << true << QStringList{"start without arguments"};
        // Only one start attempt is logged, followed by the error question whose argument is the
        // text set by StartExternal.
        QTest::newRow("failed start is reported, not retried")
            << QStringList{"a.txt"} << true << QList<int>{} << QStringList{} << false
            << QStringList{"start a.txt", "9721 no such program"};
    }
    void plans()
    {
        QFETCH(QStringList, items);
        QFETCH(bool, external);
        QFETCH(QList<int>, answers);
        QFETCH(QStringList, open);
        QFETCH(bool, startWorks);
        QFETCH(QStringList, log);
        // The temporary folder lives as long as the test object, so makeFiles runs again for each
        // row and must cope with items left by earlier rows.
        makeFiles();
        FakeEnv env;
        env.answers = answers;
        env.open = open;
        env.startWorks = startWorks;
        QStringList paths;
        for (const QString &i : items)
            paths << m_dir.filePath(i);
        RunQuickEdit(paths, external, m_opts, env);
        QCOMPARE(env.log, log);
    }

    // Too large for the internal editor: refused whether or not the size question is on, and it
    // counts as handled.
    void tooLarge()
    {
        // Resizing past kMaxTextFileSize leaves a sparse file on most filesystems; where resizing
        // fails, the test is skipped instead of failing.
        makeFiles();
        const QString huge = m_dir.filePath(QStringLiteral("huge.txt"));
        QFile f(huge);
        QVERIFY(f.open(QIODevice::WriteOnly));
        if (!f.resize(qint64(CSFile::kMaxTextFileSize) + 1))
            QSKIP("no sparse file of 4 GiB possible here");
        f.close();
        // The large-file question is switched off so the refusal is shown to come from the size
        // limit alone; the only log line is the refusal with the full path, and no editor is
        // opened.
        m_opts.Set(BoolOpts::Mask(AppOpts::QEAskLargeFile), false);
        FakeEnv env;
        RunQuickEdit({huge}, false, m_opts, env);
        QCOMPARE(env.log, QStringList{u"2099 " + huge});
    }

    // The search Quick Find hands over goes with its own file and is gone after the run.
    void handOver()
    {
        makeFiles();
        FakeEnv env;
        const QString a = m_dir.filePath(QStringLiteral("a.txt"));
        // The hand-over pairs the search with a.txt, so the editor log line carries " find x".
        RunQuickEdit({a}, false, m_opts, env, qMakePair(a, AutoFind{QStringLiteral("x"), 2, false}));
        QCOMPARE(env.log, QStringList{QStringLiteral("edit a.txt find x")});
        env.log.clear();
        // With the external program preferred, the same hand-over is dropped: the start line has
        // no search in it.
        RunQuickEdit({a}, true, m_opts, env, qMakePair(a, AutoFind{QStringLiteral("x"), 2, false}));
        QCOMPARE(env.log, QStringList{QStringLiteral("start a.txt")});
    }

    // The internal viewer takes one file; it is never offered a folder or a FIFO.
    void internalViewer_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QStringList>("log");
        QTest::newRow("one file") << QStringList{"a.txt"} << QList<int>{} << QStringList{"view a.txt"};
        // More than one item gives only a question with no arguments; the internal viewer opens
        // nothing.
        QTest::newRow("two files: one only") << QStringList{"a.txt", "b.txt"} << QList<int>{} << QStringList{"2073"};
        QTest::newRow("a folder: nothing to view") << QStringList{"folder/"} << QList<int>{} << QStringList{"2085"};
        QTest::newRow("a FIFO: nothing to view") << QStringList{"fifo"} << QList<int>{} << QStringList{"2085"};
        QTest::newRow("a link: its target") << QStringList{"link"} << QList<int>{} << QStringList{"view a.txt"};
        // No items means no call at all, so the log stays empty.
        QTest::newRow("nothing selected") << QStringList{} << QList<int>{} << QStringList{};
    }
    void internalViewer()
    {
        QFETCH(QStringList, items);
        QFETCH(QList<int>, answers);
        QFETCH(QStringList, log);
        makeFiles();
        FakeEnv env;
        env.answers = answers;
        QStringList paths;
        for (const QString &i : items)
            paths << m_dir.filePath(i);
        RunQuickViewInternal(paths, m_opts, env);
        QCOMPARE(env.log, log);
    }

    // Quick View by path (the synchronization preview's files): the panel's checks for one file,
    // then the viewer's path mode or the external viewer.
    void viewPath_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("external");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<bool>("startWorks");
        QTest::addColumn<QStringList>("log"); // %1: the folder
        QTest::newRow("internal: path mode") << "a.txt" << false << QList<int>{} << true << QStringList{"show a.txt"};
        QTest::newRow("external") << "a.txt" << true << QList<int>{} << true << QStringList{"start a.txt"};
        QTest::newRow("a link: its target") << "link" << false << QList<int>{} << true << QStringList{"show a.txt"};
        QTest::newRow("a FIFO is never opened") << "fifo" << true << QList<int>{} << true << QStringList{"2085"};
        QTest::newRow("a folder: nothing to view") << "folder" << false << QList<int>{} << true << QStringList{"2085"};
        QTest::newRow("a large file declined")
            << "big.txt" << false << QList<int>{IDCANCEL} << true << QStringList{"2072 %1/big.txt 300 KB", "2085"};
        QTest::newRow("a large file accepted")
            << "big.txt" << true << QList<int>{IDOK} << true << QStringList{"2072 %1/big.txt 300 KB", "start big.txt"};
        QTest::newRow("a failed start is reported once")
            << "a.txt" << true << QList<int>{} << false << QStringList{"start a.txt", "9722 no such program"};
    }
    void viewPath()
    {
        QFETCH(QString, item);
        QFETCH(bool, external);
        QFETCH(QList<int>, answers);
        QFETCH(bool, startWorks);
        QFETCH(QStringList, log);
        makeFiles();
        // The threshold is lowered to 100 so that the 300 KB big.txt triggers the question while
        // the one-byte a.txt does not.
        m_opts.SetNum(AppOpts::QVConfirmLargeFile, 100);
        FakeEnv env;
        env.answers = answers;
        env.startWorks = startWorks;
        RunQuickViewPath(m_dir.filePath(item), external, m_opts, env);
        // The large-file question logs the full path, so %1 in the expected lines is replaced with
        // the temporary folder before comparing.
        for (QString &line : log)
            line = line.arg(m_dir.path());
        QCOMPARE(env.log, log);
    }

private:
    // QFile truncates the files on each call; mkdir, mkfifo and link fail without effect when the
    // item already exists, so repeated calls leave the same set of items.
    void makeFiles()
    {
        for (const char *name : {"a.txt", "b.txt"}) {
            QFile f(m_dir.filePath(QLatin1String(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        QFile big(m_dir.filePath(QStringLiteral("big.txt")));
        QVERIFY(big.open(QIODevice::WriteOnly));
        big.write(QByteArray(300 * 1024, 'x'));
        big.close();
        QDir(m_dir.path()).mkdir(QStringLiteral("folder"));
        ::mkfifo(QFile::encodeName(m_dir.filePath(QStringLiteral("fifo"))).constData(), 0600);
        QFile::link(m_dir.filePath(QStringLiteral("a.txt")), m_dir.filePath(QStringLiteral("link")));
    }

    // Declared before m_opts, so it is constructed before the options object and destroyed after
    // it.
    test::TempStore m_store;
    AppOpts m_opts;
    QTemporaryDir m_dir;
};

KORV_TEST_GUILESS_MAIN(TestQuickTools)
#include "test_quicktools.moc"
