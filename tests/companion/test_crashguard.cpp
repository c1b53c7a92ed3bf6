/*
 * Checks CrashGuard's records of running processes: files named running-<pid> holding the pid, the
 * boot id and the process start time. A record is stale, and its run counted as crashed, when its
 * process has ended, its start time differs or its boot id is not the current one;
 * claimStaleRecords reports stale records once and clearStaleRecords deletes them, returning how
 * many. Further tests cover the free functions working in the default folder under XDG_STATE_HOME,
 * and the crash question, answered through its window or through a message responder.
 */
#include "companion/crashguard.h"
#include "companion/msgbox.h"
#include "testmain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <unistd.h>

using namespace korv;

namespace {

QByteArray readProc(const QString &path)
{
    QFile f(path);
    // Reads at most 4096 bytes in one call; a file that cannot be opened gives an empty array.
    return f.open(QIODevice::ReadOnly | QIODevice::Unbuffered) ? f.read(4096) : QByteArray();
}

QByteArray currentBootId()
{
    return readProc(QStringLiteral("/proc/sys/kernel/random/boot_id")).trimmed();
}

// Field 22 of /proc/<pid>/stat, counted after the command name in parentheses.
QByteArray startTimeOf(qint64 pid)
{
    const QByteArray stat = readProc(QStringLiteral("/proc/%1/stat").arg(pid));
    // The command name may hold spaces or ')', so counting starts after the last ')': skipping ")
    // " lands on field 3, the state, and index 19 of the split is field 22.
    return stat.mid(stat.lastIndexOf(')') + 2).split(' ').value(19);
}

} // namespace

class TestCrashGuard : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void nothingRecorded();
    void ownRunIsAlive();
    void records_data();
    void records();
    void askedOnlyOnce();
    void freeFunctionsUseStateHome();
    void errorDialog_data();
    void errorDialog();

private:
    void writeRecord(qint64 pid, const QByteArray &boot, const QByteArray &start);
    QString recordPath(const QString &name) const { return m_dir->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_dir;
    // Shared by the tests that start a child; cleanup kills one still running.
    QProcess m_child;
};

void TestCrashGuard::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestCrashGuard::cleanup()
{
    if (m_child.state() != QProcess::NotRunning) {
        m_child.kill();
        m_child.waitForFinished();
    }
    setMsgResponder({});
}

void TestCrashGuard::writeRecord(qint64 pid, const QByteArray &boot, const QByteArray &start)
{
    QFile f(recordPath(QStringLiteral("running-%1").arg(pid)));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("pid " + QByteArray::number(pid) + "\nboot " + boot + "\nstart " + start + "\n");
}

void TestCrashGuard::nothingRecorded()
{
    CrashGuard g(m_dir->path() + QStringLiteral("/missing"));
    QVERIFY(!g.claimStaleRecords());
    QCOMPARE(g.clearStaleRecords(), 0);
}

void TestCrashGuard::ownRunIsAlive()
{
    CrashGuard g(m_dir->path());
    // markRunning writes this process's own record, which stays until markCleanExit removes it.
    QVERIFY(g.markRunning());
    const QString own = recordPath(QStringLiteral("running-%1").arg(::getpid()));
    QVERIFY(QFile::exists(own));
    QVERIFY(!g.claimStaleRecords());
    QCOMPARE(g.clearStaleRecords(), 0);
    QVERIFY(QFile::exists(own));
    g.markCleanExit();
    QVERIFY(!QFile::exists(own));
}

void TestCrashGuard::records_data()
{
    QTest::addColumn<QString>("who");   // "dead", "child" (a live child process)
    QTest::addColumn<bool>("sameBoot");
    QTest::addColumn<bool>("sameStart");
    QTest::addColumn<bool>("crashed");

    // Only the live child whose record matches its boot and its start time is not a crash; a dead
    // pid, a changed start time or another boot each count as one.
    QTest::newRow("process gone") << "dead" << true << true << true;
    QTest::newRow("live process") << "child" << true << true << false;
    QTest::newRow("pid reused by another process") << "child" << true << false << true;
    QTest::newRow("record of an earlier boot") << "child" << false << true << true;
}

void TestCrashGuard::records()
{
    QFETCH(QString, who);
    QFETCH(bool, sameBoot);
    QFETCH(bool, sameStart);
    QFETCH(bool, crashed);

    qint64 pid = 0;
    if (who == QLatin1String("dead")) {
        // A pid that certainly belonged to a process that has ended: the child's, after reaping.
        m_child.start(QStringLiteral("/bin/true"), {});
        QVERIFY(m_child.waitForStarted());
        pid = m_child.processId();
        QVERIFY(m_child.waitForFinished());
    } else {
        m_child.start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
        QVERIFY(m_child.waitForStarted());
        pid = m_child.processId();
    }
    QVERIFY(pid > 0);
    // A dead process has no /proc entry to read, so its start time is any fixed value.
    const QByteArray start = who == QLatin1String("dead") ? QByteArray("12345") : startTimeOf(pid);
    QVERIFY(!start.isEmpty());
    // A sameStart of false appends a digit so the recorded start time differs from the real one,
    // for example 12345 becomes 123450.
    writeRecord(pid, sameBoot ? currentBootId() : QByteArray("00000000-0000-0000-0000-000000000000"),
                sameStart ? start : start + "0");

    CrashGuard g(m_dir->path());
    QVERIFY(g.markRunning()); // this process's own live record must never count or be cleared
    const QString record = recordPath(QStringLiteral("running-%1").arg(pid));

    // A stale record is claimed once and then deleted while the guard's own record is kept,
    // leaving one file after a crash and two when the child is alive; a second claim finds
    // nothing.
    QCOMPARE(g.claimStaleRecords(), crashed);
    QCOMPARE(g.clearStaleRecords(), crashed ? 1 : 0);
    QCOMPARE(QFile::exists(record), !crashed);
    QVERIFY(QFile::exists(recordPath(QStringLiteral("running-%1").arg(::getpid()))));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files).size(), crashed ? 1 : 2);
    QVERIFY(!g.claimStaleRecords());
}

void TestCrashGuard::askedOnlyOnce()
{
    m_child.start(QStringLiteral("/bin/true"), {});
    QVERIFY(m_child.waitForStarted());
    const qint64 pid = m_child.processId();
    QVERIFY(m_child.waitForFinished());
    // The pid's process has ended, so the record is stale whatever start time it names.
    writeRecord(pid, currentBootId(), "1");

    // Two guards stand for two instances starting together: only the first one asks.
    CrashGuard first(m_dir->path());
    CrashGuard second(m_dir->path());
    QVERIFY(first.claimStaleRecords());
    // The first guard has claimed the record, so the second one reports nothing.
    QVERIFY(!second.claimStaleRecords());
    // The asked record stays until cleared, and is cleared even by an instance that did not ask.
    QCOMPARE(second.clearStaleRecords(), 1);
    // Neither guard called markRunning, so clearing the one record leaves the folder empty.
    QVERIFY(QDir(m_dir->path()).isEmpty());
}

void TestCrashGuard::freeFunctionsUseStateHome()
{
    const QByteArray oldState = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", QFile::encodeName(m_dir->path()));
    const QString dir = m_dir->path() + QStringLiteral("/Korvane");
    QCOMPARE(CrashGuard::defaultDir(), dir);

    SetupUnhandledExceptions();
    QVERIFY(QFile::exists(dir + QStringLiteral("/running-%1").arg(::getpid())));
    QCOMPARE(UnhandledExceptionEvent(0), 0);

    // A record left behind by a run that was killed.
    m_child.start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
    QVERIFY(m_child.waitForStarted());
    const qint64 pid = m_child.processId();
    QFile f(dir + QStringLiteral("/running-%1").arg(pid));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("pid " + QByteArray::number(pid) + "\nboot " + currentBootId() + "\nstart " + startTimeOf(pid) + "\n");
    f.close();
    // The child is still alive, so its record is not stale yet.
    QCOMPARE(UnhandledExceptionEvent(0), 0);
    m_child.kill();
    QVERIFY(m_child.waitForFinished());
    // Once the child is killed its record turns stale: the first call with 0 reports it, a repeat
    // with 0 does not, and a call with 1 still reports it.
    QCOMPARE(UnhandledExceptionEvent(0), 1);
    QCOMPARE(UnhandledExceptionEvent(0), 0);
    QCOMPARE(UnhandledExceptionEvent(1), 1);

    // A default-made guard uses the same folder; after its clean exit no record is left there, the
    // killed run's included.
    CrashGuard().markCleanExit();
    QVERIFY(QDir(dir).isEmpty());
    qputenv("XDG_STATE_HOME", oldState);
}

void TestCrashGuard::errorDialog_data()
{
    QTest::addColumn<int>("button"); // index of the button to press, -1 for Escape
    QTest::addColumn<int>("answer");

    QTest::newRow("start normally") << 0 << int(ErrorDlgStartNormally);
    QTest::newRow("default settings") << 1 << int(ErrorDlgStartWithDefaults);
    QTest::newRow("exit") << 2 << int(ErrorDlgExit);
    QTest::newRow("escape exits") << -1 << int(ErrorDlgExit);
}

void TestCrashGuard::errorDialog()
{
    QFETCH(int, button);
    QFETCH(int, answer);

    const QStringList labels{ResStr(IDS_CRASH_START_NORMALLY), ResStr(IDS_CRASH_START_DEFAULTS),
                             ResStr(IDS_CRASH_EXIT)};
    bool seen = false;
    // A zero-delay timer fires once DoErrorDlg's modal loop processes events, so the lambda finds
    // the open box and answers it; seen proves it ran.
    QTimer::singleShot(0, qApp, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        seen = true;
        QCOMPARE(box->text(), ResStr(IDS_CRASH_QUESTION));
        // The first label, start normally, is the default button.
        QCOMPARE(box->defaultButton()->text(), labels[0]);
        if (button < 0) {
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        // The button is found by its label, which the row's index picks from labels.
        for (QAbstractButton *b : box->buttons()) {
            if (b->text() == labels[button])
                b->click();
        }
    });
    QCOMPARE(DoErrorDlg(nullptr), answer);
    QVERIFY(seen);

    // The same question reaches a responder, which answers in place of the window.
    QStringList offered;
    // With a responder set, DoErrorDlg shows no window; the responder gets the same three labels
    // as custom buttons and its return value becomes the answer.
    setMsgResponder([&](const MsgRequest &req) {
        offered = req.customButtons;
        return answer;
    });
    QCOMPARE(DoErrorDlg(nullptr), answer);
    QCOMPARE(offered, labels);
}

KORV_TEST_MAIN(TestCrashGuard)
#include "test_crashguard.moc"
