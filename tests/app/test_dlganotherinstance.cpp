/*
 * Tests the dialog offered when another instance is running: its title, its control texts and its
 * default button. It also checks how the preselection, the radio buttons, the check box and OK or
 * Cancel map to useExisting() and dontAskAgain(). Controls are found through controlName of
 * numeric ids, and the texts checked below tie 1365 to the new-window radio, 1366 to the
 * existing-window radio and 1364 to the check box.
 */
#include "app/dlganotherinstance.h"
#include "testmain.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

using namespace korv;

class TestDlgAnotherInstance : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void looksAsDesigned();
    void answers_data();
    void answers();
};

void TestDlgAnotherInstance::looksAsDesigned()
{
    // With the flag false, the constructor preselects a new window.
    DlgAnotherInstance dlg(false);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Korvane"));
    const auto *newWindow = dlg.findChild<QRadioButton *>(DlgAnotherInstance::controlName(1365));
    const auto *existing = dlg.findChild<QRadioButton *>(DlgAnotherInstance::controlName(1366));
    const auto *dontAsk = dlg.findChild<QCheckBox *>(DlgAnotherInstance::controlName(1364));
    QVERIFY(newWindow && existing && dontAsk);
    QCOMPARE(newWindow->text(), QStringLiteral("Create a &new window"));
    QCOMPARE(existing->text(), QStringLiteral("Switch to the existing window"));
    QCOMPARE(dontAsk->text(), QStringLiteral("In the future, always perform this action without asking me"));
    const auto *box = dlg.findChild<QDialogButtonBox *>();
    QVERIFY(box);
    QCOMPARE(box->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("&Cancel"));
    // OK is the default button, so answers() can accept with Return.
    QVERIFY(box->button(QDialogButtonBox::Ok)->isDefault());
}

void TestDlgAnotherInstance::answers_data()
{
    QTest::addColumn<bool>("flag");
    QTest::addColumn<int>("choose");   // radio to click, 0 = leave the preselection
    QTest::addColumn<bool>("tick");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("useExisting");

    // Each row gives the constructor flag, the radio id to click, whether to tick the box, whether
    // to accept, and the useExisting answer expected after OK.
    QTest::newRow("flag off preselects new window") << false << 0 << false << true << false;
    QTest::newRow("flag on preselects existing") << true << 0 << false << true << true;
    QTest::newRow("switch to existing, don't ask") << false << 1366 << true << true << true;
    QTest::newRow("switch to new window") << true << 1365 << false << true << false;
    // Cancel rejects, so the answers are not checked for this row.
    QTest::newRow("cancel") << true << 1365 << true << false << false;
}

void TestDlgAnotherInstance::answers()
{
    QFETCH(bool, flag);
    QFETCH(int, choose);
    QFETCH(bool, tick);
    QFETCH(bool, ok);
    QFETCH(bool, useExisting);

    DlgAnotherInstance dlg(flag);
    // Before exec the box is clear and the answer equals the flag.
    QVERIFY(!dlg.dontAskAgain());
    QCOMPARE(dlg.useExisting(), flag);
    // exec blocks in its own event loop, so the clicks go through a zero-delay timer that fires
    // once that loop runs.
    QTimer::singleShot(0, &dlg, [&] {
        if (choose)
            dlg.findChild<QRadioButton *>(DlgAnotherInstance::controlName(choose))->click();
        if (tick)
            dlg.findChild<QCheckBox *>(DlgAnotherInstance::controlName(1364))->click();
        if (ok)
            QTest::keyClick(&dlg, Qt::Key_Return); // the default button
        else
            dlg.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    });
    QCOMPARE(dlg.exec(), ok ? int(QDialog::Accepted) : int(QDialog::Rejected));
    if (ok) {
        QCOMPARE(dlg.useExisting(), useExisting);
        QCOMPARE(dlg.dontAskAgain(), tick);
    }
}

KORV_TEST_MAIN(TestDlgAnotherInstance)
#include "test_dlganotherinstance.moc"
