// The progress window of an operation never comes up over a question the operation asked.
#include "companion/progress.h"

#include <QApplication>
#include <QDialog>
#include <QTest>

using namespace korv;

class TestProgressQuestion : public QObject
{
    Q_OBJECT

private Q_SLOTS:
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

QTEST_MAIN(TestProgressQuestion)
#include "test_progressquestion.moc"
