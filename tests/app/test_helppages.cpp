/*
 * Checks which help page a request id leads to, and the help window that shows it. HelpPageFor
 * takes the id plus two caller-owned ints, an override and a memory, and updates them. As a
 * result, a generic request (100) after a specific one repeats that page once and then falls back
 * to the welcome page. Every page HelpPageOf returns must exist, and the window follows only links
 * to other guide pages.
 */
#include "app/helppages.h"
#include "app/helpwnd.h"
#include "testmain.h"

#include <QTest>
#include <QTextBrowser>

using namespace korv;

class TestHelpPages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Requests in order and the page each one shows.
    void resolver_data()
    {
        // Each row feeds its ids in order through one pair of counters, so earlier requests shape
        // later answers.
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<QStringList>("pages");
        const QString editor = QStringLiteral("users-guide_wnd-quick-editor.htm");
        const QString preview = QStringLiteral("users-guide_wnd-image-preview.htm");
        const QString welcome = QLatin1String(kHelpWelcomePage);
        const QString go = QStringLiteral("users-guide_dlg-go-to-folder.htm");
        QTest::newRow("editor then generic") << QList<int>{924, 100} << QStringList{editor, editor};
        QTest::newRow("preview then generic") << QList<int>{931, 100} << QStringList{preview, preview};
        // The memory is spent after one use: the first 100 repeats the editor page and the second
        // falls back to welcome.
        QTest::newRow("generic repeats once") << QList<int>{924, 100, 100} << QStringList{editor, editor, welcome};
        // A request in between clears the memory: after 902, a 100 shows welcome, not 902's page.
        QTest::newRow("another request between") << QList<int>{924, 902, 100} << QStringList{editor, go, welcome};
        QTest::newRow("generic twice") << QList<int>{100, 100} << QStringList{welcome, welcome};
        // An id without a page of its own falls back to welcome.
        QTest::newRow("unknown id") << QList<int>{4242} << QStringList{welcome};
        QTest::newRow("companion dialog") << QList<int>{940} << QStringList{QStringLiteral("users-guide_dlg-another-instance.htm")};
        QTest::newRow("file operation") << QList<int>{39404} << QStringList{QStringLiteral("users-guide_dlg-delete.htm")};
    }
    void resolver()
    {
        QFETCH(QList<int>, ids);
        QFETCH(QStringList, pages);
        // Both counters start at zero, meaning no override and nothing remembered.
        int override = 0;
        int memory = 0;
        QStringList shown;
        for (int id : ids)
            shown << HelpPageFor(id, override, memory);
        QCOMPARE(shown, pages);
    }

    // The override stands in for the next request only.
    void overrideOnce()
    {
        int override = 933;
        int memory = 0;
        // A nonzero override answers with its own page and is reset to zero.
        QCOMPARE(HelpPageFor(100, override, memory), QStringLiteral("users-guide_dlg-options-hot-key.htm"));
        QCOMPARE(override, 0);
        QCOMPARE(HelpPageFor(100, override, memory), QLatin1String(kHelpWelcomePage));
        override = 924;
        // The override is spent on 905, yet it is the page the following 100 repeats.
        HelpPageFor(905, override, memory);
        QCOMPARE(HelpPageFor(100, override, memory), QStringLiteral("users-guide_wnd-quick-editor.htm"));
    }

    // Every page a request can lead to is in the program.
    void everyPageExists()
    {
        QVERIFY(CHelpWnd::PageExists(QLatin1String(kHelpIndexPage)));
        // Walks every id from 0 to 39999, including 39404; ids without a page give the welcome
        // page, which must exist too.
        for (int id = 0; id < 40000; ++id) {
            const QString page = HelpPageOf(id);
            if (!CHelpWnd::PageExists(page))
                QFAIL(qPrintable(QStringLiteral("%1 -> %2").arg(id).arg(page)));
        }
        // PageExists refuses names outside the bundled guide, including a relative path that
        // climbs out of it.
        QVERIFY(!CHelpWnd::PageExists(QStringLiteral("missing.htm")));
        QVERIFY(!CHelpWnd::PageExists(QStringLiteral("../korvane/strings.txt")));
    }

    // Links lead to other pages of the guide and nowhere else; Back returns.
    void linksStayInTheGuide()
    {
        CHelpWnd wnd;
        QVERIFY(wnd.ShowPage(QStringLiteral("users-guide_dlg-options.htm")));
        // An external web link and a local file URL are both ignored, so the page stays put.
        Q_EMIT wnd.Browser()->anchorClicked(QUrl(QStringLiteral("https://example.org/")));
        Q_EMIT wnd.Browser()->anchorClicked(QUrl(QStringLiteral("file:///etc/passwd")));
        QCOMPARE(wnd.CurrentPage(), QStringLiteral("users-guide_dlg-options.htm"));
        Q_EMIT wnd.Browser()->anchorClicked(QUrl(QStringLiteral("users-guide_dlg-options-tools.htm")));
        QCOMPARE(wnd.CurrentPage(), QStringLiteral("users-guide_dlg-options-tools.htm"));
        QVERIFY(wnd.Browser()->toPlainText().contains(QStringLiteral("Options: Tools")));
        // backward() uses the browser's own history, and CurrentPage must follow it.
        wnd.Browser()->backward();
        QCOMPARE(wnd.CurrentPage(), QStringLiteral("users-guide_dlg-options.htm"));
        // A missing page returns false and leaves the shown page unchanged.
        QVERIFY(!wnd.ShowPage(QStringLiteral("missing.htm")));
        QCOMPARE(wnd.CurrentPage(), QStringLiteral("users-guide_dlg-options.htm"));
    }
};

KORV_TEST_MAIN(TestHelpPages)
#include "test_helppages.moc"
