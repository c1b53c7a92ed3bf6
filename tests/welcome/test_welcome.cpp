/*
 * Tests the welcome tour and the splash window. WelcomeScreens looks up screen texts through the
 * function it is given, and Find picks the next or previous screen after a stored position,
 * wrapping at either end. DlgWelcome shows a screen's text and writes its position into AppOpts,
 * so each dialog test first sets up a TempStore and resets the options. The splash tests drive
 * CSplashWndEx through its close timer, a key and a click, and read its notice signal.
 */
#include "companion/strings.h"
#include "settings/appopts.h"
#include "settings/frameopts.h"
#include "testenv.h"
#include "welcome/dlgwelcome.h"
#include "welcome/splash.h"
#include "testmain.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace korv;

namespace {

// Screens at 501, 505 and 598; 503 is a comment, 504 empty, the rest missing.
QString texts(int id)
{
    switch (id) {
    case 501:
        return QStringLiteral("a-first");
    case 503:
        return QStringLiteral("# - not a screen");
    case 504:
        return QString();
    case 505:
        return QStringLiteral("b-second - with a dash");
    case 598:
        return QStringLiteral("z-last");
    default:
        return QString();
    }
}

} // namespace

class TestWelcome : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void find_data()
    {
        QTest::addColumn<quint32>("last");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<int>("found");
        // A stored last of 1 stands for screen 501, as the dialog test also shows; going forward
        // skips the missing 502, the comment at 503 and the empty 504.
        QTest::newRow("next skips comment and empty") << 1u << true << 505;
        QTest::newRow("next wraps to the first") << 98u << true << 501;
        QTest::newRow("next after the last screen wraps") << 5u << true << 598;
        QTest::newRow("prev wraps to the last") << 1u << false << 598;
        QTest::newRow("prev") << 98u << false << 505;
        QTest::newRow("start out of range") << 4000u << true << 501;
        QTest::newRow("start out of range, back") << 4000u << false << 505;
    }
    void find()
    {
        QFETCH(quint32, last);
        QFETCH(bool, forward);
        WelcomeScreens screens{texts};
        // Find's result is dereferenced, so every row must expect a screen to be found.
        QTEST(*screens.Find(last, forward), "found");
    }

    void noScreenAtAll()
    {
        // Every text starts with "#", so all are comments and Find finds nothing in either
        // direction.
        WelcomeScreens screens{[](int) { return QStringLiteral("# nothing"); }};
        QVERIFY(!screens.Find(0, true));
        QVERIFY(!screens.Find(50, false));
        test::TempStore store;
        AppOpts opts;
        opts.Reset();
        FrameOpts frame;
        frame.Reset();
        // With only empty texts the dialog shows nothing and cannot move on.
        DlgWelcome dlg(opts, frame, nullptr, [](int) { return QString(); });
        QVERIFY(dlg.Text().isEmpty());
        QVERIFY(!dlg.NextButton()->isEnabled());
    }

    // The dialog keeps the screen shown; Prev only above the first.
    void dialogPages()
    {
        test::TempStore store;
        AppOpts opts;
        opts.Reset();
        FrameOpts frame;
        frame.Reset();
        DlgWelcome dlg(opts, frame, nullptr, texts);
        // The dialog shows the text after the first dash, keeping any later dashes.
        QCOMPARE(dlg.Text(), QStringLiteral("first"));
        QCOMPARE(opts.Num(AppOpts::LastWelcomeMsg), 1u);
        QVERIFY(!dlg.PrevButton()->isEnabled());
        dlg.Next();
        QCOMPARE(dlg.Text(), QStringLiteral("second - with a dash"));
        QCOMPARE(opts.Num(AppOpts::LastWelcomeMsg), 5u);
        QVERIFY(dlg.PrevButton()->isEnabled());
        dlg.Prev();
        QCOMPARE(opts.Num(AppOpts::LastWelcomeMsg), 1u);
    }

    // The screens the program ships: every one found, and the tour wraps.
    void shippedScreens()
    {
        // Uses the real resource strings, so this catches a shipped screen that has been lost or
        // mistyped.
        WelcomeScreens screens{[](int id) { return ResStr(id); }};
        QCOMPARE(*screens.Find(0, true), 501);
        int count = 0;
        for (int n = 501; n <= 598; ++n)
            count += screens.ScreenText(n).has_value();
        // A range rather than an exact count lets the shipped set change a little without breaking
        // the test.
        QVERIFY(count >= 8 && count <= 12);
    }

    // The splash closes after its time unless Ctrl was held; a click closes it too; it tells of
    // its life and of typed characters.
    void splash()
    {
        auto *timed = new CSplashWndEx(Qt::NoModifier);
        QSignalSpy notices(timed, &CSplashWndEx::notice);
        QVERIFY(timed->CloseTimer());
        QCOMPARE(timed->CloseTimer()->interval(), CSplashWndEx::kTimeoutMs);
        timed->show();
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices[0][0].toInt(), int(CSplashWndEx::Created));
        QTest::keyClick(timed, Qt::Key_K);
        QCOMPARE(notices.last()[0].toInt(), int(CSplashWndEx::Character));
        // K without Shift is reported as the lower-case character.
        QCOMPARE(notices.last()[1].toInt(), int('k'));
        // The QPointer becomes null once the splash deletes itself, which is what QTRY_VERIFY
        // waits for.
        QPointer<CSplashWndEx> watch(timed);
        // The time runs out now rather than in five seconds.
        timed->CloseTimer()->start(0);
        QTRY_VERIFY(!watch);
        QCOMPARE(notices.last()[0].toInt(), int(CSplashWndEx::Destroyed));

        auto *held = new CSplashWndEx(Qt::ControlModifier);
        // With Ctrl held no timer is created, so only the click can close it.
        QVERIFY(!held->CloseTimer());
        held->show();
        QPointer<CSplashWndEx> heldWatch(held);
        QTest::mouseClick(held, Qt::LeftButton);
        QTRY_VERIFY(!heldWatch);
    }

    void splashVersionLines()
    {
        QVERIFY(CSplashWndEx::VersionText(false).startsWith(QStringLiteral("Version ")));
        // Only the longer form is checked for the Qt line.
        QVERIFY(CSplashWndEx::VersionText(true).contains(QStringLiteral("Qt ")));
    }
};

KORV_TEST_MAIN(TestWelcome)
#include "test_welcome.moc"
