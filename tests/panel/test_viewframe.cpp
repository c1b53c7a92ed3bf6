// The panel: creation from its record, navigation with rollback, the fallback, root restriction,
// history steps, opening the selection and the item filter.
#include "companion/regkey.h"
#include "companion/shell/attributes.h"
#include "panelfixture.h"
#include "testmain.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace korv;
using namespace korv::test;

namespace {

// The entries of a list as paths relative to `base`, the current one starred.
QString describe(const FolderList &l, const QString &base)
{
    // With base "/t", entries "/t/a" and "/t/b" and current 1 give "a,b*"; base itself gives ".",
    // and paths outside base stay whole.
    QStringList out;
    for (int i = 0; i < l.entries.size(); ++i) {
        QString p = l.entries.at(i).toPath();
        // mid drops base and the slash after it; for base itself the result is empty.
        p = p.startsWith(base) ? p.mid(base.size() + 1) : p;
        out << (p.isEmpty() ? QStringLiteral(".") : p) + (i == l.current ? QStringLiteral("*") : QString());
    }
    return out.join(QLatin1Char(','));
}

} // namespace

class TestViewFrame : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempStore> m_store;
    std::unique_ptr<PanelApp> m_app;

    // Opens panel `index` at the path of `start` through the fixture.
    std::unique_ptr<ViewFrame> makePanel(int index, const PIDL &start)
    {
        return openPanel(*m_app, index, start.toPath());
    }

private Q_SLOTS:
    void init()
    {
        m_store = std::make_unique<TempStore>();
        m_app = std::make_unique<PanelApp>(*m_store);
    }
    void cleanup()
    {
        m_app.reset();
        m_store.reset();
    }

    void startsInStoredFolderAndSavesState()
    {
        Tree t;
        t.dirs({QStringLiteral("a")});
        t.file(QStringLiteral("a/one"));
        t.file(QStringLiteral("a/two"));
        {
            // Inner scope: the panel is destroyed after SaveState, so the next one can only read
            // what was stored.
            auto panel = makePanel(0, t.pidl(QStringLiteral("a")));
            QVERIFY(waitListed(*panel));
            QVERIFY(panel->SelectByName(QStringLiteral("two")));
            panel->SaveState();
        }
        // Without a folder handed over, the stored one comes back with its focused item.
        ViewFrame panel(0, *m_app);
        // The stored folder is known right after construction, before InitialUpdate.
        QCOMPARE(panel.CurrentPath(), t.path(QStringLiteral("a")));
        panel.InitialUpdate();
        QVERIFY(waitListed(panel));
        QCOMPARE(panel.View().focusedItemName(), QStringLiteral("two"));
        // Starting from the record adds a single visited entry.
        QCOMPARE(panel.History().Visited().entries.size(), 1);
    }

    void handedOverFolderWinsAndGoneStoredFolderGivesDesktop()
    {
        Tree t;
        t.dirs({QStringLiteral("gone"), QStringLiteral("b")});
        {
            // Index 1 keeps its own record, saved here with a folder that is deleted next.
            auto panel = makePanel(1, t.pidl(QStringLiteral("gone")));
            panel->SaveState();
        }
        QVERIFY(QDir(t.path(QStringLiteral("gone"))).removeRecursively());
        ViewFrame stored(1, *m_app);
        stored.InitialUpdate();
        // The stored folder no longer exists, so the desktop is shown, with a working view.
        QVERIFY(stored.CurrentFolder().isDesktop());
        QVERIFY(stored.HasView());

        ViewFrame handed(1, *m_app);
        // A folder handed over wins over the stored record.
        handed.SetStartupFolder(t.path(QStringLiteral("b")), QString());
        handed.InitialUpdate();
        QCOMPARE(handed.CurrentPath(), t.path(QStringLiteral("b")));
    }

    // A folder that cannot be shown leaves the panel where it was, with both lists unchanged.
    void failedNavigationStays_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("absolute") << "absolute";
        QTest::newRow("previous") << "previous";
        QTest::newRow("next") << "next";
        QTest::newRow("history menu entry") << "visited";
    }
    void failedNavigationStays()
    {
        QFETCH(QString, how);
        Tree t;
        t.dirs({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        MsgRecorder boxes;
        auto panel = makePanel(0, t.pidl(QStringLiteral("a")));
        QVERIFY(panel->BrowseTo(t.pidl(QStringLiteral("b"))));
        QVERIFY(panel->BrowseTo(t.pidl(QStringLiteral("c"))));
        // For the forward case, step back to b and delete c so the next step fails; for the others
        // b is deleted, which is both the previous and a visited entry.
        if (how == QLatin1String("next")) {
            QVERIFY(panel->GoBack());
            QVERIFY(QDir(t.path(QStringLiteral("c"))).removeRecursively());
        } else {
            QVERIFY(QDir(t.path(QStringLiteral("b"))).removeRecursively());
        }
        // Both lists and the folder are kept as text to compare after the failed step.
        const QString visited = describe(panel->History().Visited(), t.path());
        const QString backForward = describe(panel->History().BackForward(), t.path());
        const QString where = panel->CurrentPath();

        bool ok = true;
        if (how == QLatin1String("absolute"))
            ok = panel->BrowseTo(t.pidl(QStringLiteral("b")));
        else if (how == QLatin1String("previous"))
            ok = panel->GoBack();
        else if (how == QLatin1String("next"))
            ok = panel->GoForward();
        else
            ok = panel->GoToVisited(1);
        QVERIFY(!ok);
        QCOMPARE(panel->CurrentPath(), where);
        QVERIFY(panel->HasView());
        QCOMPARE(describe(panel->History().Visited(), t.path()), visited);
        QCOMPARE(describe(panel->History().BackForward(), t.path()), backForward);
        // Exactly one message box reports the failure.
        QCOMPARE(boxes.texts.size(), 1);
    }

    void goneCurrentFolderFallsBackToDesktop()
    {
        Tree t;
        t.dirs({QStringLiteral("a")});
        MsgRecorder boxes;
        auto panel = makePanel(0, t.pidl(QStringLiteral("a")));
        QVERIFY(QDir(t.path(QStringLiteral("a"))).removeRecursively());
        // The current folder is gone and the target missing, so there is nothing to stay in: the
        // call fails and the panel ends on the desktop with a view.
        QVERIFY(!panel->BrowseTo(t.pidl(QStringLiteral("missing"))));
        QVERIFY(panel->CurrentFolder().isDesktop());
        QVERIFY(panel->HasView());
    }

    // Root restriction: set 1 for the second panel when defined, else set 0; a root that cannot be
    // shown ends in an empty view after one try, not in a loop.
    void rootRestriction_data()
    {
        // Each row: panel index, roots for sets 0 and 1 relative to the tree (empty for none), the
        // target and the expected folder.
        QTest::addColumn<int>("panel");
        QTest::addColumn<QString>("root0");
        QTest::addColumn<QString>("root1");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("expected"); // "" for an empty view
        QTest::newRow("unrestricted") << 0 << "" << "" << "a/x" << "a/x";
        QTest::newRow("set 0 inside") << 0 << "a" << "" << "a/x" << "a/x";
        // A target outside the root of set 0 lands on that root.
        QTest::newRow("set 0 outside") << 0 << "a" << "" << "b" << "a";
        // The desktop lies outside the root as well, so it too leads to the root.
        QTest::newRow("desktop goes to root") << 1 << "a" << "" << "/" << "a";
        QTest::newRow("set 1 for second panel") << 1 << "a" << "b" << "a/x" << "b";
        QTest::newRow("set 1 not for first panel") << 0 << "a" << "b" << "a/x" << "a/x";
        // A root that does not exist gets one try, then no view and no path.
        QTest::newRow("root gone: empty view") << 0 << "nothing" << "" << "b" << "";
    }
    void rootRestriction()
    {
        QFETCH(int, panel);
        QFETCH(QString, root0);
        QFETCH(QString, root1);
        QFETCH(QString, target);
        QFETCH(QString, expected);
        Tree t;
        t.dirs({QStringLiteral("a/x"), QStringLiteral("b")});
        // Turns a tree-relative root into an absolute path; empty stays empty, meaning no root.
        auto rel = [&](const QString &r) { return r.isEmpty() ? QString() : t.path(r); };
        m_app->SetPolicies({}, rel(root0), rel(root1));
        MsgRecorder boxes;
        ViewFrame p(panel, *m_app);
        // A target of "/" is given as the desktop URL.
        p.SetStartupFolder(target == QLatin1String("/") ? QStringLiteral("desktop:///") : t.path(target), {});
        p.InitialUpdate();
        if (expected.isEmpty()) {
            QVERIFY(!p.HasView());
            QVERIFY(p.CurrentPath().isEmpty());
        } else {
            QVERIFY(p.HasView());
            QCOMPARE(p.CurrentPath(), t.path(expected));
        }
    }

    void parentFocusesChildAndStopsAtDesktop()
    {
        Tree t;
        t.dirs({QStringLiteral("a/b/c")});
        auto panel = makePanel(0, t.pidl(QStringLiteral("a/b/c")));
        // Going up from a/b/c lands in a/b, with c focused once the list is filled.
        QVERIFY(panel->OnCommand(38102));
        QCOMPARE(panel->CurrentPath(), t.path(QStringLiteral("a/b")));
        QVERIFY(waitListed(*panel));
        QCOMPARE(panel->View().focusedItemName(), QStringLiteral("c"));

        QVERIFY(panel->BrowseTo(PIDL::desktop()));
        const QString before = describe(panel->History().BackForward(), t.path());
        CmdState state;
        // At the desktop the parent command is disabled, and both ways of going up fail without
        // touching history.
        QVERIFY(panel->OnUpdateCommand(38102, state));
        QVERIFY(!state.enabled);
        QVERIFY(!panel->GoToParent());
        QVERIFY(!panel->BrowseTo(PIDL(), Sbsp::Parent));
        QVERIFY(panel->CurrentFolder().isDesktop());
        QCOMPARE(describe(panel->History().BackForward(), t.path()), before);
    }

    // A renamed ancestor: the panel stays in the same subfolder under its new path.
    void renamedAncestorIsFollowed()
    {
        Tree t;
        t.dirs({QStringLiteral("a/b")});
        auto panel = makePanel(0, t.pidl(QStringLiteral("a/b")));
        QVERIFY(waitListed(*panel));
        QVERIFY(QDir().rename(t.path(QStringLiteral("a")), t.path(QStringLiteral("z"))));
        // The rename is noticed asynchronously, so the panel gets up to five seconds to move to
        // z/b.
        QTRY_COMPARE_WITH_TIMEOUT(panel->CurrentPath(), t.path(QStringLiteral("z/b")), 5000);
        QVERIFY(panel->HasView());
    }

    void previousNextEnabling()
    {
        Tree t;
        t.dirs({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        auto panel = makePanel(0, t.pidl(QStringLiteral("a")));
        panel->BrowseTo(t.pidl(QStringLiteral("b")));
        panel->BrowseTo(t.pidl(QStringLiteral("c")));
        QVERIFY(panel->GoBack());
        QVERIFY(panel->GoBack());
        // After two steps back the list is a,b,c with a current, so the next command is enabled.
        QCOMPARE(panel->CurrentPath(), t.path(QStringLiteral("a")));
        CmdState next;
        panel->OnUpdateCommand(38107, next);
        QVERIFY(next.enabled);
        // Browsing from a to c drops the forward entries b and c and appends c, leaving nothing
        // ahead.
        panel->BrowseTo(t.pidl(QStringLiteral("c")));
        next = {};
        panel->OnUpdateCommand(38107, next);
        QVERIFY(!next.enabled);
        // Browsing to the folder shown adds nothing.
        panel->BrowseTo(t.pidl(QStringLiteral("c")));
        QCOMPARE(describe(panel->History().BackForward(), t.path()), QStringLiteral("a,c*"));
    }

    void policyStopsNavigation()
    {
        Tree t;
        t.dirs({QStringLiteral("a/b")});
        m_app->SetPolicies({QStringLiteral("DisableMenuFolderParent")});
        MsgRecorder boxes;
        auto panel = makePanel(0, t.pidl(QStringLiteral("a/b")));
        // The parent command is blocked by the policy, so the folder stays a/b.
        panel->OnCommand(38102);
        QCOMPARE(panel->CurrentPath(), t.path(QStringLiteral("a/b")));
    }

    void clearHistoryAsks()
    {
        Tree t;
        t.dirs({QStringLiteral("a"), QStringLiteral("b")});
        auto panel = makePanel(0, t.pidl(QStringLiteral("a")));
        panel->BrowseTo(t.pidl(QStringLiteral("b")));
        {
            // Answered no: one question, and both visited entries are kept.
            MsgRecorder no(IDNO);
            panel->ClearHistory();
            QCOMPARE(no.texts.size(), 1);
            QCOMPARE(panel->History().Visited().entries.size(), 2);
        }
        MsgRecorder yes(IDYES);
        panel->ClearHistory();
        // Answered yes, both lists keep only the current folder b.
        QCOMPARE(describe(panel->History().Visited(), t.path()), QStringLiteral("b*"));
        QCOMPARE(describe(panel->History().BackForward(), t.path()), QStringLiteral("b*"));
        std::unique_ptr<QMenu> menu(panel->BuildHistoryMenu(nullptr));
        // With nothing left to clear, the history menu's last action is disabled.
        QVERIFY(!menu->actions().constLast()->isEnabled());
    }

    // The object to show belongs to the navigation that ShowObject started.
    void objectToShowForgottenByOtherNavigation()
    {
        Tree t;
        t.dirs({QStringLiteral("a"), QStringLiteral("b")});
        t.file(QStringLiteral("a/f"));
        t.file(QStringLiteral("b/f"));
        auto panel = makePanel(0, t.pidl(QStringLiteral("b")));
        panel->ShowObject(t.path(QStringLiteral("a/f")), false);
        // After ShowObject the item name is held as pending.
        QCOMPARE(panel->PendingObjectToShow(), QStringLiteral("f"));
        // A navigation ShowObject did not start, even to the folder already shown, drops it.
        panel->BrowseTo(t.pidl(QStringLiteral("b")));
        QVERIFY(panel->PendingObjectToShow().isEmpty());
    }

    // A path that is not UTF-8 is shown by its exact bytes, from another folder and within the
    // panel's own; a look-alike name decoded the lossy way is never the one selected.
    void showsObjectWithRawName()
    {
        Tree t;
        t.dirs({QStringLiteral("b")});
        const QByteArray root = QFile::encodeName(t.path());
        // The folder name ends in a byte that is not valid UTF-8.
        const QByteArray folder = root + "/a\xff";
        QVERIFY(::mkdir(folder.constData(), 0755) == 0);
        // Two names differing in one raw byte, and the bytes Qt's decode-then-encode gives back
        // from the first; that third name is the look-alike that must never be selected.
        for (const QByteArray &name : {QByteArray("n\xe9.txt"), QByteArray("n\xe8.txt"), QFile::encodeName(QFile::decodeName("n\xe9.txt"))})
        {
            // With O_EXCL the creation fails if two of the names come out as the same bytes.
            const int fd = ::open(QByteArray(folder + '/' + name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            QVERIFY(fd >= 0);
            ::close(fd);
        }
        auto panel = makePanel(0, t.pidl(QStringLiteral("b")));
        QVERIFY(waitListed(*panel));
        const auto focused = [&] {
            const std::optional<ShellItem> item = panel->View().focusedItem();
            // The raw bytes of the focused item's name, or empty when nothing is focused.
            return item && *item ? (*item)->name() : QByteArray();
        };

        panel->ShowObject(folder + "/n\xe9.txt", false);
        // Showing an object in another folder navigates there first, so the focus is awaited.
        QTRY_COMPARE_WITH_TIMEOUT(focused(), QByteArray("n\xe9.txt"), 5000);
        QCOMPARE(panel->CurrentFolder().toNativePath(), folder);
        QCOMPARE(panel->View().selectedCount(), 1);

        panel->ShowObject(folder + "/n\xe8.txt", false);
        // Within the folder shown the focus moves at once, and the earlier selection is replaced.
        QCOMPARE(focused(), QByteArray("n\xe8.txt"));
        QCOMPARE(panel->View().selectedCount(), 1);
    }

    void openSelection_data()
    {
        // Each row: names marked, the message answer, the folder expected afterwards ("." is the
        // tree root), the names passed to the runner and the number of questions.
        QTest::addColumn<QStringList>("select");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("expectedFolder");
        QTest::addColumn<QStringList>("expectedRuns");
        QTest::addColumn<int>("questions");
        QTest::newRow("folder") << QStringList{"sub"} << IDYES << "sub" << QStringList{} << 0;
        QTest::newRow("link to folder") << QStringList{"tosub"} << IDYES << "sub" << QStringList{} << 0;
        QTest::newRow("executable") << QStringList{"prog"} << IDYES << "." << QStringList{"prog"} << 0;
        QTest::newRow("document") << QStringList{"doc.txt"} << IDYES << "." << QStringList{"doc.txt"} << 0;
        QTest::newRow("link to file") << QStringList{"todoc"} << IDYES << "." << QStringList{"todoc"} << 0;
        // Opening more than one item asks once first; answering no runs nothing.
        QTest::newRow("several, yes") << QStringList{"doc.txt", "prog"} << IDYES << "." << QStringList{"doc.txt", "prog"} << 1;
        QTest::newRow("several, no") << QStringList{"doc.txt", "prog"} << IDNO << "." << QStringList{} << 1;
    }
    void openSelection()
    {
        QFETCH(QStringList, select);
        QFETCH(int, answer);
        QFETCH(QString, expectedFolder);
        QFETCH(QStringList, expectedRuns);
        QFETCH(int, questions);
        Tree t;
        t.dirs({QStringLiteral("sub")});
        t.file(QStringLiteral("prog"), "#!/bin/sh\n", QFile::ExeOwner);
        t.file(QStringLiteral("doc.txt"));
        t.link(t.path(QStringLiteral("sub")), QStringLiteral("tosub"));
        t.link(t.path(QStringLiteral("doc.txt")), QStringLiteral("todoc"));
        MsgRecorder boxes(answer);
        auto panel = makePanel(0, t.pidl());
        QStringList runs;
        // Records each item's last name, and returns an error text unless the working folder is
        // the tree root, so a run from any other folder would fail.
        panel->SetRunner([&](const PIDL &item, const QByteArray &workDir, bool) {
            runs << item.lastName();
            return workDir == QFile::encodeName(t.path()) ? QString() : QStringLiteral("wrong folder");
        });
        QVERIFY(waitListed(*panel));
        panel->ClearSelection();
        for (const QString &name : select)
            QVERIFY(panel->View().markItemByName(true, name));
        // Folders and links to folders are entered; other marked items are passed to the runner.
        panel->OnCommand(110);
        QCOMPARE(panel->CurrentPath(), expectedFolder == QLatin1String(".") ? t.path() : t.path(expectedFolder));
        // Sorted, since the order of several runs is not fixed.
        runs.sort();
        QCOMPARE(runs, expectedRuns);
        QCOMPARE(boxes.texts.size(), questions);
    }

    // The hosted view's own commands (numbers up to 0x7FFF) that reach the panel are carried out by
    // the view: Delete, Cut, Copy and Paste among them.
    void viewCommandsReachTheView()
    {
        Tree t;
        t.file(QStringLiteral("one"));
        t.file(QStringLiteral("two"));
        auto panel = makePanel(0, t.pidl());
        QVERIFY(waitListed(*panel));
        QVERIFY(panel->SelectByName(QStringLiteral("one")));
        // Each command must be handled and enabled while an item is selected.
        for (const int id : {0x7011, 0x7018, 0x7019, 0x701A}) {
            CmdState state;
            QVERIFY2(panel->OnUpdateCommand(id, state), qPrintable(QString::number(id, 16)));
            QVERIFY(state.enabled);
        }
        const QByteArray one = QFile::encodeName(t.path(QStringLiteral("one")));
        QClipboard *clipboard = QGuiApplication::clipboard();

        // Cleared first so the retrying checks see the new contents.
        clipboard->clear();
        QVERIFY(panel->OnCommand(0x7019));
        QTRY_COMPARE(readFilesMimeData(clipboard->mimeData()).paths, QList<QByteArray>{one});
        // Copy leaves the cut flag off; the cut below sets it.
        QVERIFY(!readFilesMimeData(clipboard->mimeData()).cut);
        QVERIFY(panel->OnCommand(0x7018));
        QTRY_VERIFY(readFilesMimeData(clipboard->mimeData()).cut);

        QSignalSpy pasted(&panel->View(), &FolderView::pasteRequested);
        panel->ClearSelection();
        // With nothing selected, paste targets the current folder, given as the signal's second
        // argument.
        QVERIFY(panel->OnCommand(0x701A));
        QTRY_COMPARE(pasted.size(), 1);
        QCOMPARE(pasted.at(0).at(1).value<PIDL>(), t.pidl());

        QSignalSpy deleted(&panel->View(), &FolderView::deleteRequested);
        QVERIFY(panel->SelectByName(QStringLiteral("two")));
        QVERIFY(panel->OnCommand(0x7011));
        QTRY_COMPARE(deleted.size(), 1);
        // The delete request arrives with its second argument true.
        QVERIFY(deleted.at(0).at(1).toBool());
    }

    void includeItem_data()
    {
        QTest::addColumn<QString>("quick");
        QTest::addColumn<bool>("filterOn");
        QTest::addColumn<QString>("include");
        QTest::addColumn<QString>("exclude");
        QTest::addColumn<QStringList>("listed");
        // Two files and the folder sub.
        const QStringList all{"a.txt", "b.log", "sub"};
        QTest::newRow("no filter") << "" << false << "" << "" << all;
        // A filter that is set but off lists everything.
        QTest::newRow("panel filter off") << "" << false << "*.txt" << "" << all;
        QTest::newRow("panel include") << "" << true << "*.txt" << "" << QStringList{"a.txt"};
        QTest::newRow("panel exclude") << "" << true << "" << "*.log" << QStringList{"a.txt", "sub"};
        // The quick filter never hides folders.
        QTest::newRow("quick keeps folders") << "*.log" << false << "" << "" << QStringList{"b.log", "sub"};
        // With a quick filter the panel's *.log include is not applied: b.log is hidden, while
        // a.txt, matching a*, stays with the folder.
        QTest::newRow("quick wins over panel") << "a*" << true << "*.log" << "" << QStringList{"a.txt", "sub"};
    }
    void includeItem()
    {
        QFETCH(QString, quick);
        QFETCH(bool, filterOn);
        QFETCH(QString, include);
        QFETCH(QString, exclude);
        QFETCH(QStringList, listed);
        Tree t;
        t.dirs({QStringLiteral("sub")});
        t.file(QStringLiteral("a.txt"));
        t.file(QStringLiteral("b.log"));
        auto panel = makePanel(0, t.pidl());
        panel->PanelFilter().SetFilters(include, exclude);
        panel->SetFilterOn(filterOn);
        panel->SetQuickFilter(quick);
        // Relists so the filters set above take effect.
        panel->RefreshView(false);
        QVERIFY(waitListed(*panel));
        // Listing is asynchronous, so the count is retried until it matches.
        QTRY_COMPARE(panel->ItemCount(), int(listed.size()));
        QStringList names;
        const ShellDataObject items = panel->Selection(2);
        for (const ShellItem &i : items.items())
            names << i->displayName();
        names.sort();
        QCOMPARE(names, listed);
    }
};

KORV_TEST_MAIN(TestViewFrame)
#include "test_viewframe.moc"
