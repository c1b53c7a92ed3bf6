// The progress window of an operation never comes up over a question the operation asked.
#include "companion/progress.h"
#include "testmain.h"

#include <QApplication>
#include <QLocale>
#include <QDialog>
#include <QTest>

using namespace korv;

class TestProgressQuestion : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The amounts line under the bar: bytes only when there are any, the speed and time left
    // only once the speed is known; never more done than there is.
    void amountsText_data()
    {
        QTest::addColumn<qint64>("objectsDone");
        QTest::addColumn<qint64>("objectsTotal");
        QTest::addColumn<qint64>("bytesDone");
        QTest::addColumn<qint64>("bytesTotal");
        QTest::addColumn<double>("speed");
        QTest::addColumn<QString>("text");
        const qint64 MB = 1 << 20;
        QTest::newRow("start") << qint64(0) << qint64(40) << qint64(0) << 8 * MB << -1.0
                               << QString("0 of 40 objects, 0 bytes of 8.0 MB");
        QTest::newRow("running") << qint64(12) << qint64(40) << 2 * MB << 8 * MB << 2.0 * MB
                                 << QString("12 of 40 objects, 2.0 MB of 8.0 MB \u2013 2.0 MB/s \u2013 0:03 left");
        QTest::newRow("hours") << qint64(1) << qint64(2) << 0LL << 7200 * MB << 1.0 * MB
                               << QString("1 of 2 objects, 0 bytes of 7.0 GB \u2013 1.0 MB/s \u2013 2:00:00 left");
        QTest::newRow("stalled") << qint64(1) << qint64(2) << MB << 2 * MB << 0.0
                                 << QString("1 of 2 objects, 1.0 MB of 2.0 MB \u2013 0 bytes/s");
        QTest::newRow("renames only") << qint64(3) << qint64(3) << 0LL << 0LL << 0.0 << QString("3 of 3 objects");
        QTest::newRow("more than counted") << qint64(5) << qint64(4) << 0LL << 0LL << -1.0 << QString("5 of 5 objects");
    }
    void amountsText()
    {
        QFETCH(qint64, objectsDone);
        QFETCH(qint64, objectsTotal);
        QFETCH(qint64, bytesDone);
        QFETCH(qint64, bytesTotal);
        QFETCH(double, speed);
        QLocale::setDefault(QLocale::c());
        QTEST(ProgressAmountsText(objectsDone, objectsTotal, bytesDone, bytesTotal, speed), "text");
    }

    void waitsForTheQuestion()
    {
        QWidget owner;
        owner.show();
        Progress progress;
        progress.open(&owner, QStringLiteral("Deleting..."), 50);
        QTRY_VERIFY(progress.window());
        QDialog question(&owner);
        question.setModal(true);
        question.show();
        QTest::qWait(400);
        QVERIFY(!progress.window()->isVisible());
        question.accept();
        QTRY_VERIFY(progress.window()->isVisible());
        progress.close();
    }

    // A dialog that was already up when the work began (the dialog running it) does not hold
    // the window back.
    void earlierDialogDoesNotHoldItBack()
    {
        QWidget owner;
        owner.show();
        QDialog running(&owner);
        running.setModal(true);
        running.show();
        Progress progress;
        progress.open(&owner, QStringLiteral("Renaming..."), 50);
        QTRY_VERIFY(progress.window() && progress.window()->isVisible());
        progress.close();
    }
};

KORV_TEST_MAIN(TestProgressQuestion)
#include "test_progressquestion.moc"
