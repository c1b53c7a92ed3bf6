/*
 * Tests the user-facing side of file operations: the delayed Progress window and cancelling it
 * from a worker thread, the yes/no/all dialog, the text of the replace question, questions raised
 * on a worker reaching the UI thread, the buttons of the error question, and the message texts.
 * setMsgResponder swaps each message box for a callback that sees the MsgRequest and returns a
 * reply, so no dialog waits for input.
 */
#include "test_fileop_fixture.h"

#include "companion/fileop/job.h"
#include "companion/fileop/uiquestions.h"
#include "companion/msgbox.h"
#include "companion/progress.h"
#include "companion/yesnoall.h"
#include "testmain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QWidget>

#include <atomic>

using namespace korv;
using namespace fixture;

class TestFileOpUi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The responder captures locals of the test that set it, so it is reset after every test so no
    // later message box calls into a finished test's stack.
    void cleanup() { setMsgResponder({}); }

    void progressAppearsAfterItsDelay()
    {
        Progress p;
        QElapsedTimer t;
        t.start();
        // The window is created at once but stays hidden until the 300 ms delay has passed.
        p.open(nullptr, QStringLiteral("Copying..."), 300);
        p.setLine(1, QStringLiteral("/some/file"));
        QVERIFY(p.window());
        QVERIFY(!p.window()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(p.window()->isVisible(), 3000);
        QVERIFY(t.elapsed() >= 300);
        QCOMPARE(p.window()->windowTitle(), QStringLiteral("Copying..."));
        const QList<QLabel *> labels = p.window()->findChildren<QLabel *>();
        QVERIFY(std::any_of(labels.begin(), labels.end(),
                            [](QLabel *l) { return l->text() == QLatin1String("/some/file"); }));
        p.close();
        // The window goes away after close, though not necessarily at once, hence the retrying
        // check.
        QTRY_VERIFY(!p.window());
    }

    void progressClosedEarlyNeverShows()
    {
        Progress p;
        p.open(nullptr, QStringLiteral("Quick"), 200);
        // QPointer turns null if the window is deleted, so the check below accepts either a
        // deleted window or one that was never shown.
        QPointer<QWidget> w = p.window();
        p.close();
        QTest::qWait(400);
        QVERIFY(!w || !w->isVisible());
    }

    void workerUpdatesAndIsCancelledFromTheWindow()
    {
        Progress p;
        std::atomic_bool sawCancel{false};
        // The worker opens with no delay and steps up to 100000 times, 1 ms apart, until the
        // progress reports cancelled.
        QThread *worker = QThread::create([&] {
            // Everything here runs off the UI thread: only values are stored.
            p.open(nullptr, QStringLiteral("Working"), 0);
            p.setRange(0, 1000);
            p.setStep(1);
            for (int i = 0; i < 100000 && !p.isCancelled(); ++i) {
                p.setLine(0, QStringLiteral("item %1").arg(i));
                p.step();
                QThread::msleep(1);
            }
            sawCancel = p.isCancelled();
        });
        worker->start();
        QTRY_VERIFY_WITH_TIMEOUT(p.window() && p.window()->isVisible(), 5000);
        // A position past 5 shows the worker's steps reach the snapshot before Cancel is pressed.
        QTRY_VERIFY(p.snapshot().pos > 5);
        // The window's only push button is taken to be Cancel.
        auto *cancel = p.window()->findChild<QPushButton *>();
        QVERIFY(cancel);
        QTest::mouseClick(cancel, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 5000);
        delete worker;
        QVERIFY(sawCancel);
        QVERIFY(p.snapshot().cancelled);
        QVERIFY(p.snapshot().lines[0].startsWith(QLatin1String("item ")));
    }

    void yesNoAllAnswers_data()
    {
        QTest::addColumn<int>("reply");
        QTest::addColumn<YesNoAll>("answer");
        QTest::newRow("Yes") << int(YesNoAll::Yes) << YesNoAll::Yes;
        QTest::newRow("Yes to All") << int(YesNoAll::YesToAll) << YesNoAll::YesToAll;
        QTest::newRow("No to All") << int(YesNoAll::NoToAll) << YesNoAll::NoToAll;
        // A reply that matches no YesNoAll value is treated as Cancel.
        QTest::newRow("stray value is Cancel") << 99 << YesNoAll::Cancel;
    }

    void yesNoAllAnswers()
    {
        QFETCH(int, reply);
        QFETCH(YesNoAll, answer);
        MsgRequest seen;
        setMsgResponder([&](const MsgRequest &r) {
            seen = r;
            return reply;
        });
        QCOMPARE(DoDlgYesNoAll(nullptr, QStringLiteral("Overwrite?")), answer);
        QCOMPARE(seen.text, QStringLiteral("Overwrite?"));
        // The dialog offers five custom buttons.
        QCOMPARE(seen.customButtons.size(), 5);
    }

    void replaceQuestionShowsBothObjects()
    {
        ObjectFacts existing{"/dst/report.txt", 1234567, QDateTime(QDate(2020, 1, 2), QTime(3, 4)), false};
        ObjectFacts incoming{"/src/report.txt", 89, QDateTime(QDate(2024, 5, 6), QTime(7, 8)), false};
        const QString text = replaceQuestionText(existing, incoming);
        const QLocale l;
        QVERIFY(text.contains(QStringLiteral("report.txt")));
        QVERIFY(text.contains(l.toString(qint64(1234567))));
        QVERIFY(text.contains(l.toString(qint64(89))));
        QVERIFY(text.contains(l.toString(existing.modified, QLocale::ShortFormat)));
        QVERIFY(text.contains(l.toString(incoming.modified, QLocale::ShortFormat)));
        // The existing object's size is listed before the incoming one's.
        QVERIFY(text.indexOf(l.toString(qint64(1234567))) < text.indexOf(l.toString(qint64(89))));
    }

    void workerAsksOnTheUiThread()
    {
        // A copy on a worker with an owner window and no question object of its own: its replace
        // question reaches the UI thread through a blocking call, and Yes to All is remembered
        // by the operation.
        WorkDir work;
        const QByteArray base = work.path();
        ::mkdir(QByteArray(base + "/dst").constData(), 0755);
        QList<QByteArray> sources;
        for (const char *n : {"a", "b", "c"}) {
            writeFile(base + '/' + n, "new");
            writeFile(base + "/dst/" + n, "old");
            sources << base + '/' + n;
        }
        QWidget owner;
        int asked = 0;
        bool onUiThread = true;
        setMsgResponder([&](const MsgRequest &) {
            ++asked;
            // onUiThread stays true only if every call ran on the application's thread.
            onUiThread = onUiThread && QThread::currentThread() == qApp->thread();
            // Answering Yes to All the first time covers all three conflicts, so the question is
            // asked only once.
            return int(YesNoAll::YesToAll);
        });
        const ID_List ids = items(sources);
        FileOpSrcData src;
        src.items = &ids;
        // Atomic because the worker's end is seen through Qt's own locks, which thread checkers cannot see.
        std::atomic_int ok{-1};
        QThread *worker = QThread::create([&] {
            ok = FileOp_DoWork(&owner, FileOp::Copy, kFileOpDefaultFlags | FOF_SILENT, FileOpSrcType::DataObject,
                               &src, base + "/dst", {}, {}, nullptr, nullptr, nullptr, nullptr);
        });
        worker->start();
        QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 10000);
        delete worker;
        QCOMPARE(ok.load(), 1);
        QCOMPARE(asked, 1);
        QVERIFY(onUiThread);
        for (const char *n : {"a", "b", "c"})
            QCOMPARE(readAll(base + "/dst/" + n), QByteArray("new"));
    }

    void errorQuestionOffersRetryOnlyWhereItCanHelp()
    {
        QStringList buttons;
        QString text;
        setMsgResponder([&](const MsgRequest &r) {
            buttons = r.customButtons;
            text = r.text;
            return int(ErrorChoice::Skip);
        });
        UiQuestions q(nullptr);
        // An errno of -1 with retry not offered gives only Skip and Cancel, and the text explains
        // why a special file is not copied.
        QCOMPARE(q.askError(fileOpVerb(FileOp::Copy), "/x/pipe", -1, false), ErrorChoice::Skip);
        QCOMPARE(buttons, QStringList({QStringLiteral("&Skip"), QStringLiteral("Cancel")}));
        QCOMPARE(text, QStringLiteral("Cannot copy '/x/pipe'.\n\nIt is a device, a pipe or a socket, which is not copied."));
        // With EIO and retry offered, "&Retry" comes first among three buttons.
        QCOMPARE(q.askError(fileOpVerb(FileOp::Move), "/x/file", EIO, true), ErrorChoice::Skip);
        QCOMPARE(buttons.size(), 3);
        QCOMPARE(buttons.first(), QStringLiteral("&Retry"));
        QVERIFY(text.startsWith(QStringLiteral("Cannot move '/x/file'.")));
    }

    // The texts come from the string table: an operation that ends without asking describes its
    // failure in a full sentence, and every question names its object.
    void textsComeFromTheTable()
    {
        WorkDir work;
        // With FOF_NOERRORUI the failure is not asked about but kept, and its text combines the
        // path with strerror(ENOENT).
        const Result r = run(FileOp::Copy, {work.path() + "/missing"}, work.path() + "/dst", {},
                             kFileOpDefaultFlags | FOF_NOERRORUI);
        QCOMPARE(r.error, FileOpErr::ShellError);
        QCOMPARE(GetSHFileOperationErrorText(GetSHFileOperationError()),
                 QStringLiteral("Cannot copy '%1'. %2").arg(QString::fromUtf8(work.path() + "/missing"),
                                                             QString::fromLocal8Bit(strerror(ENOENT))));
        QString text;
        setMsgResponder([&](const MsgRequest &r) {
            text = r.text;
            // Answering IDNO makes every confirmDelete call below return false.
            return IDNO;
        });
        UiQuestions q(nullptr);
        const struct {
            DeleteKind kind;
            int count;
            const char *expected;
        } cases[] = {
            {DeleteKind::ToTrash, 1, "Are you sure you want to move 'f' to the Trash?"},
            {DeleteKind::ToTrash, 3, "Are you sure you want to move these 3 objects to the Trash?"},
            {DeleteKind::ForGood, 1, "Are you sure you want to delete 'f' for good?"},
            {DeleteKind::ForGood, 2, "Are you sure you want to delete these 2 objects for good?"},
            {DeleteKind::Wipe, 1, "Are you sure you want to wipe 'f'?"},
            {DeleteKind::Wipe, 4, "Are you sure you want to wipe these 4 objects?"},
        };
        for (const auto &c : cases) {
            // A single object is named by the last part of its path, "f"; larger counts give the
            // number of objects instead.
            QVERIFY(!q.confirmDelete(c.kind, c.count, "/x/f"));
            QCOMPARE(text, QString::fromLatin1(c.expected));
        }
    }
};

KORV_TEST_MAIN(TestFileOpUi)
#include "test_fileop_ui.moc"
