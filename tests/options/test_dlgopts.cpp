/*
 * Tests the options dialog and the Drag and Drop dialog through Qt Test, acting on child widgets
 * found by object name. Each options test builds a DlgOpts over a temporary store and a reset
 * FrameOpts. It then checks the current page, how many pages were built and the OptsData that
 * Edited returns. init installs a message responder that records each message's text and answers
 * with m_answer, so no message box blocks a test and the count of messages can be checked. cleanup
 * removes the responder again.
 */
#include "companion/msgbox.h"
#include "mainframe/histcombo.h"
#include "options/dlgdnd.h"
#include "options/dlgopts.h"
#include "options/optswidgets.h"
#include "settings/frameopts.h"
#include "testenv.h"
#include "testmain.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QGroupBox>
#include <QListWidget>
#include <QSpinBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

using namespace korv;

namespace {

// Both records are reset, so every test starts from the same values whatever the store holds.
OptsData defaults()
{
    OptsData d;
    d.opts.Reset();
    d.hotKey.Reset();
    return d;
}

// Pages are built only when shown, so the count of OptsPageWidget children tells how many pages
// exist so far.
int builtPages(const DlgOpts &dlg)
{
    return int(dlg.findChildren<OptsPageWidget *>().size());
}

} // namespace

class TestDlgOpts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { m_messages.clear(); setMsgResponder([this](const MsgRequest &r) {
        m_messages.append(r.text);
        // Every message gets m_answer, which stays IDOK unless a test sets it.
        return m_answer;
    }); }
    // An empty responder removes the hook, so no later test reaches a lambda that captures this
    // object.
    void cleanup() { setMsgResponder({}); }

    // Only the pages shown are built; the others keep their values through OK.
    void buildsOnlyShownPages()
    {
        test::TempStore store;
        FrameOpts frame;
        frame.Reset();
        OptsData d = defaults();
        // Set on a page that is never shown, so Edited must carry it through without that page's
        // widgets.
        d.opts.SetNum(AppOpts::MRVF_HistSize, 42);
        DlgOpts dlg(d, frame, 2);
        QCOMPARE(dlg.CurrentPage(), 2);
        QCOMPARE(builtPages(dlg), 1);
        QVERIFY(dlg.PageWidget(2));
        QCOMPARE(dlg.HelpId(), 907);
        // Moving to page 4 builds that page, giving two in all.
        QVERIFY(dlg.SetCurrentPage(4));
        QCOMPARE(builtPages(dlg), 2);
        QCOMPARE(dlg.HelpId(), 933);
        // Page 0 was never shown, so no widget exists for it.
        QVERIFY(!dlg.PageWidget(0));
        QCOMPARE(dlg.Edited().opts.Num(AppOpts::MRVF_HistSize), 42u);
        QVERIFY(!dlg.Edited().opts.IsDifferent(d.opts));
    }

    void firstPageOutOfRangeShowsGeneral()
    {
        test::TempStore store;
        FrameOpts frame;
        frame.Reset();
        // Page 5 is the last page, so 6 is out of range and the dialog falls back to page 0.
        DlgOpts dlg(defaults(), frame, 6);
        QCOMPARE(dlg.CurrentPage(), 0);
    }

    // Ctrl+Tab, Ctrl+Page Down and their reverses wrap at both ends.
    void keysStepAndWrap()
    {
        test::TempStore store;
        FrameOpts frame;
        frame.Reset();
        // Starting on the last page makes Ctrl+Tab wrap forward to 0 and Ctrl+Page Up wrap back to
        // 5.
        DlgOpts dlg(defaults(), frame, 5);
        QTest::keyClick(&dlg, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(dlg.CurrentPage(), 0);
        QTest::keyClick(&dlg, Qt::Key_PageUp, Qt::ControlModifier);
        QCOMPARE(dlg.CurrentPage(), 5);
        QTest::keyClick(&dlg, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(dlg.CurrentPage(), 4);
        QTest::keyClick(&dlg, Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(dlg.CurrentPage(), 5);
        // The tab bar's index follows the dialog's current page.
        QCOMPARE(dlg.findChild<QTabBar *>(QStringLiteral("1013"))->currentIndex(), 5);
    }

    // A startup folder that does not exist keeps the dialog on the page, with 2043 and the focus on
    // the box; OK does nothing until it is put right.
    void invalidFolderKeepsThePage()
    {
        test::TempStore store;
        QTemporaryDir good;
        FrameOpts frame;
        frame.Reset();
        OptsData d = defaults();
        // Startup folders are switched on, so the folder boxes are checked when the page is left.
        d.opts.Set(BoolOpts::Mask(AppOpts::OpenStartupFolders), true);
        DlgOpts dlg(d, frame, 1);
        auto *box = dlg.findChild<CHistComboBox *>(QStringLiteral("1372"));
        QVERIFY(box);
        box->setEditText(good.path() + QStringLiteral("/nowhere"));
        // SetCurrentPage returns false when the page being left fails its check.
        QVERIFY(!dlg.SetCurrentPage(3));
        QCOMPARE(dlg.CurrentPage(), 1);
        QCOMPARE(dlg.findChild<QTabBar *>(QStringLiteral("1013"))->currentIndex(), 1);
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(m_messages[0].contains(QStringLiteral("nowhere")));
        QCOMPARE(dlg.focusWidget(), static_cast<QWidget *>(box));
        // accept runs the same check, so the result stays Rejected and a second message is
        // recorded.
        dlg.accept();
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QVERIFY(dlg.isVisible() == false && m_messages.size() == 2);
        box->setEditText(good.path());
        dlg.accept();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.Edited().opts.Str(AppOpts::StartupFolder2), good.path());
        // OK also puts the accepted folder at the front of the StartupFolder2MRU history.
        CSHistList history;
        QVERIFY(history.Load(QStringLiteral("StartupFolder2MRU")));
        QCOMPARE(history.at(0), good.path());
    }

    // The values entered for one tool survive switching to another tool and back.
    void toolsKeepValuesWhileSwitching()
    {
        test::TempStore store;
        FrameOpts frame;
        frame.Reset();
        DlgOpts dlg(defaults(), frame, 3);
        auto *list = dlg.findChild<QListWidget *>(QStringLiteral("1453"));
        auto *many = dlg.findChild<QSpinBox *>(QStringLiteral("1192"));
        auto *askMany = dlg.findChild<QCheckBox *>(QStringLiteral("1193"));
        auto *confirm = dlg.findChild<QGroupBox *>(QStringLiteral("1455"));
        // The dialog is shown so that isVisible reports whether the confirmation group belongs to
        // the selected tool.
        dlg.show();
        list->setCurrentRow(0);
        askMany->setChecked(true);
        many->setValue(7);
        // Row 3 hides the confirmation group and renames group 1454, which proves the page swapped
        // tools.
        list->setCurrentRow(3);
        QVERIFY(!confirm->isVisible());
        QCOMPARE(dlg.findChild<QGroupBox *>(QStringLiteral("1454"))->title(), QStringLiteral("Preferred File Comparer"));
        list->setCurrentRow(0);
        QVERIFY(confirm->isVisible());
        QCOMPARE(many->value(), 7);
        QVERIFY(askMany->isChecked());
        // Row 1 is selected last, so SelTool must record it while row 0's entered values remain in
        // Edited.
        list->setCurrentRow(1);
        const OptsData out = dlg.Edited();
        QVERIFY(out.opts.IsOn(AppOpts::QEAskManyFiles));
        QCOMPARE(out.opts.Num(AppOpts::QEConfirmManyFiles), 7u);
        QCOMPARE(out.opts.Num(AppOpts::SelTool), 1u);
    }

    // Checking an underline box without single-click activation asks 2041.
    void underlineAsks_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("singleClick");
        QTest::addColumn<bool>("underline");
        // Yes turns single-click on and keeps the underline box checked, and No leaves both off.
        QTest::newRow("yes") << IDYES << true << true;
        QTest::newRow("no") << IDNO << false << false;
    }
    void underlineAsks()
    {
        QFETCH(int, answer);
        test::TempStore store;
        FrameOpts frame;
        frame.Reset();
        OptsData d = defaults();
        // Both off, so clicking the underline box must ask about single-click.
        d.opts.pane().Set(BoolOpts::Mask(PaneOpts::OneClickActivate), false);
        d.opts.pane().Set(BoolOpts::Mask(PaneOpts::UnderlineHot), false);
        DlgOpts dlg(d, frame, 2);
        m_answer = answer;
        dlg.findChild<QCheckBox *>(QStringLiteral("1074"))->click();
        QCOMPARE(m_messages.size(), 1);
        QTEST(dlg.findChild<QCheckBox *>(QStringLiteral("1073"))->isChecked(), "singleClick");
        QTEST(dlg.findChild<QCheckBox *>(QStringLiteral("1074"))->isChecked(), "underline");
        QTEST(dlg.Edited().opts.pane().IsOn(PaneOpts::UnderlineHot), "underline");
        // m_answer is not reset by init, so it goes back to IDOK for the tests that follow.
        m_answer = IDOK;
    }

    // The Drag and Drop dialog works on the page's copy: Cancel leaves it, OK takes it.
    void dragAndDropOptions()
    {
        // With protocol 0 all three check boxes start disabled, and choosing protocol2 enables
        // them.
        DnDValues v;
        v.protocol = 0;
        DlgDnD dlg(v, nullptr);
        auto boxes = dlg.findChildren<QCheckBox *>();
        QCOMPARE(boxes.size(), 3);
        for (QCheckBox *b : boxes)
            QVERIFY(!b->isEnabled());
        dlg.findChild<QWidget *>(QStringLiteral("protocol2"))->setProperty("checked", true);
        for (QCheckBox *b : boxes)
            QVERIFY(b->isEnabled());
        // As Values shows, the third box maps to moveAcrossDrives.
        boxes[2]->setChecked(true);
        QCOMPARE(dlg.Values().protocol, 2);
        QVERIFY(dlg.Values().moveAcrossDrives);
    }

private:
    // Text of each message shown since init, in order.
    QStringList m_messages;
    int m_answer = IDOK;
};

KORV_TEST_MAIN(TestDlgOpts)
#include "test_dlgopts.moc"
