// The panel's tabs: labels, the commands as (tabs, selection, command) -> (tabs, selection), the
// strip's visibility, the stored values (also hostile ones), folders that cannot be shown, and
// the middle click.
#include "companion/pidllist.h"
#include "companion/regkey.h"
#include "panel/tabs.h"
#include "panelfixture.h"
#include "testmain.h"

#include <QAbstractItemView>
#include <QMenu>
#include <QTabBar>

using namespace korv;
using namespace korv::test;

namespace {

void writeTabs(int panel, const QList<PIDL> &folders, std::optional<quint32> count, quint32 index,
               const std::optional<QByteArray> &block = std::nullopt)
{
    RegKey key;
    QVERIFY(key.OpenApp(QString(), true));
    const QString n = QString::number(panel + 1);
    if (count)
        key.SetDWORD("Tabs" + n + "Count", *count);
    key.SetBinary("Tabs" + n, block.value_or(PutPIDLList(folders)));
    key.SetDWORD("Tabs" + n + "Ind", index);
}

} // namespace

class TestTabs : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempStore> m_store;
    std::unique_ptr<PanelApp> m_app;
    std::unique_ptr<Tree> m_tree;

    // A panel whose stored tabs are `names` (folders of the tree) with `selected` selected, opened
    // on the selected tab's folder as the main window would.
    std::unique_ptr<ViewFrame> panelWith(const QStringList &names, int selected)
    {
        QList<PIDL> folders;
        for (const QString &n : names)
            folders << m_tree->pidl(n);
        writeTabs(0, folders, quint32(names.size()), quint32(selected));
        auto panel = openPanel(*m_app, 0, m_tree->path(names.value(selected, names.value(0))));
        return panel;
    }

    QString describe(ViewFrame &panel)
    {
        TabsPart *tabs = panel.FindPart<TabsPart>();
        QStringList names;
        for (int i = 0; i < tabs->Count(); ++i) {
            QString name = QFile::decodeName(tabs->At(i).folder.toNativePath()).mid(m_tree->path().size() + 1);
            if (i == tabs->Selected())
                name = '[' + name + ']';
            names << name;
        }
        return names.join(' ');
    }

private Q_SLOTS:
    void init()
    {
        m_store = std::make_unique<TempStore>();
        m_app = std::make_unique<PanelApp>(*m_store);
        m_tree = std::make_unique<Tree>();
        m_tree->dirs({"a", "b", "c", "d"});
    }
    void cleanup()
    {
        m_tree.reset();
        m_app.reset();
        m_store.reset();
    }

    void labels_data()
    {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("label");
        QTest::newRow("19 characters") << "/x/abcdefghijklmnopqrs" << "abcdefghijklmnopqrs";
        QTest::newRow("20 characters") << "/x/abcdefghijklmnopqrst" << "abcdefghijklmnop...";
        QTest::newRow("25 characters") << "/x/abcdefghijklmnopqrstuvwxy" << "abcdefghijklmnop...";
        QTest::newRow("17th a space") << "/x/abcdefghijklmnop rstuvwxy" << "abcdefghijklmno...";
        QTest::newRow("root") << "/" << "/";
        QTest::newRow("virtual") << "Trash" << "Trash";
    }
    void labels()
    {
        QFETCH(QString, display);
        QTEST(TabLabel(display), "label");
    }

    void commands_data()
    {
        QTest::addColumn<QStringList>("tabs");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("after");
        const QStringList abc{"a", "b", "c"};
        QTest::newRow("next") << abc << 0 << "cmd:32878" << "a [b] c";
        QTest::newRow("next wraps") << abc << 2 << "cmd:32880" << "[a] b c";
        QTest::newRow("previous wraps") << abc << 0 << "cmd:32879" << "a b [c]";
        QTest::newRow("close selected last") << abc << 2 << "cmd:32876" << "a [b]";
        QTest::newRow("close selected middle") << abc << 1 << "cmd:32876" << "a [c]";
        QTest::newRow("close the only tab") << QStringList{"a"} << 0 << "cmd:32876" << "[a]";
        QTest::newRow("duplicate") << abc << 1 << "cmd:32897" << "a b c [b]";
        QTest::newRow("close other tab") << abc << 2 << "close:0" << "b [c]";
        QTest::newRow("close others, keep unselected") << abc << 2 << "others:0" << "[a]";
        QTest::newRow("close others, keep selected") << abc << 1 << "others:1" << "[b]";
        QTest::newRow("move right") << abc << 0 << "right:0" << "b [a] c";
        QTest::newRow("move unselected left") << abc << 0 << "left:2" << "a [c] b";
        QTest::newRow("move first left") << abc << 0 << "left:0" << "[a] b c";
        QTest::newRow("middle click closes") << abc << 1 << "middle:1" << "a [c]";
    }
    void commands()
    {
        QFETCH(QStringList, tabs);
        QFETCH(int, selected);
        QFETCH(QString, op);
        auto panel = panelWith(tabs, selected);
        TabsPart *part = panel->FindPart<TabsPart>();
        const QString verb = op.section(':', 0, 0);
        const int arg = op.section(':', 1).toInt();
        if (verb == "cmd")
            QVERIFY(panel->OnCommand(arg));
        else if (verb == "close")
            part->CloseTab(arg);
        else if (verb == "others")
            part->CloseOthers(arg);
        else if (verb == "right")
            part->MoveTab(arg, true);
        else if (verb == "left")
            part->MoveTab(arg, false);
        else if (verb == "middle")
            Q_EMIT part->Strip()->middleClicked(arg);
        QTEST(describe(*panel), "after");
        // The selected tab always holds the folder shown.
        QCOMPARE(PIDL::CompareAbs(part->At(part->Selected()).folder, panel->CurrentFolder()), 0);
        QCOMPARE(part->Strip()->currentIndex(), part->Selected());
        QCOMPARE(part->Strip()->count(), part->Count());
    }

    // Shown with two tabs or more, or always when asked; never while tabs are off, whose commands
    // then do nothing until tabs come back with the tabs kept.
    void visibility()
    {
        auto panel = panelWith({"a"}, 0);
        TabsPart *part = panel->FindPart<TabsPart>();
        QVERIFY(part->Strip()->isHidden());
        QVERIFY(panel->OnCommand(32897));
        QVERIFY(!part->Strip()->isHidden());
        QVERIFY(panel->OnCommand(32876));
        QVERIFY(part->Strip()->isHidden());
        QVERIFY(panel->OnCommand(32885));
        QVERIFY(!part->Strip()->isHidden());
        CmdState state;
        QVERIFY(panel->OnUpdateCommand(32885, state));
        QVERIFY(state.checked);
        QVERIFY(panel->OnCommand(32897));
        QCOMPARE(part->Count(), 2);
        QVERIFY(panel->OnCommand(32883));
        QVERIFY(part->Strip()->isHidden());
        for (int id : {32877, 32897, 32876, 32878, 32879}) {
            CmdState s;
            QVERIFY(panel->OnUpdateCommand(id, s));
            QVERIFY2(!s.enabled, qPrintable(QString::number(id)));
        }
        QVERIFY(panel->OnCommand(32876));
        QVERIFY(panel->OnCommand(32897));
        QCOMPARE(part->Count(), 2);
        QVERIFY(panel->OnCommand(32883));
        QVERIFY(!part->Strip()->isHidden());
    }

    // Stored at exit under the panel's index, read back as they were; the focused item of a tab
    // left is focused again when it is selected (in memory only).
    void persistenceAndFocus()
    {
        m_tree->file("b/one");
        m_tree->file("b/two");
        {
            auto panel = panelWith({"a", "b", "c"}, 1);
            QVERIFY(waitListed(*panel));
            QVERIFY(panel->SelectByName("two"));
            TabsPart *part = panel->FindPart<TabsPart>();
            QVERIFY(part->SelectTab(0));
            QVERIFY(part->SelectTab(1));
            QVERIFY(waitListed(*panel));
            QTRY_COMPARE(panel->View().focusedItemName(), QString("two"));
            QVERIFY(part->SelectTab(2));
            panel->SaveState();
        }
        RegKey key;
        QVERIFY(key.OpenApp(QString(), false));
        QCOMPARE(key.QueryDWORD("Tabs1Count"), std::optional<quint32>(3));
        QCOMPARE(key.QueryDWORD("Tabs1Ind"), std::optional<quint32>(2));
        QCOMPARE(GetPIDLList(*key.QueryBinary("Tabs1"), 10).size(), 3);
        auto again = openPanel(*m_app, 0, m_tree->path("c"));
        QCOMPARE(describe(*again), QString("a b [c]"));
    }

    void storedValues_data()
    {
        QTest::addColumn<int>("stored");     // folders in the block
        QTest::addColumn<qint64>("count");   // -1: no count value
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("garbage");   // a block cut in the middle of its second entry
        QTest::addColumn<QString>("after");
        QTest::newRow("index out of range") << 3 << qint64(3) << 7 << false << "[a] b c";
        QTest::newRow("hostile count") << 2 << qint64(0xFFFFFFFF) << 1 << false << "a [b]";
        QTest::newRow("count below the block") << 3 << qint64(2) << 0 << false << "[a] b";
        QTest::newRow("no count") << 2 << qint64(-1) << 0 << false << "[a] b";
        QTest::newRow("short block") << 3 << qint64(3) << 0 << true << "[a]";
    }
    void storedValues()
    {
        QFETCH(int, stored);
        QFETCH(qint64, count);
        QFETCH(int, index);
        QFETCH(bool, garbage);
        QList<PIDL> folders;
        for (int i = 0; i < stored; ++i)
            folders << m_tree->pidl(QString(QChar('a' + i)));
        QByteArray block = PutPIDLList(folders);
        if (garbage)
            block = block.left(PutPIDLList({folders.at(0)}).size() + 6);
        writeTabs(0, folders, count < 0 ? std::nullopt : std::optional<quint32>(quint32(count)), quint32(index), block);
        // Opened where the main window would: on the selected tab's folder.
        auto panel = openPanel(*m_app, 0, m_tree->path(QString(QChar('a' + (index < stored ? index : 0)))));
        QTEST(describe(*panel), "after");
    }

    // A tab whose folder is gone: the panel stays, the error shows, and the strip selects the tab
    // of the folder shown again, which no other folder replaces.
    void unreachableTab()
    {
        MsgRecorder boxes;
        auto panel = panelWith({"a", "b", "c"}, 0);
        TabsPart *part = panel->FindPart<TabsPart>();
        QVERIFY(QDir(m_tree->path("b")).removeRecursively());
        QVERIFY(!part->SelectTab(1));
        QCOMPARE(panel->CurrentPath(), m_tree->path("a"));
        QCOMPARE(describe(*panel), QString("[a] b c"));
        QCOMPARE(boxes.texts.size(), 1);
        QVERIFY(!part->CloseTab(0));
        QCOMPARE(panel->CurrentPath(), m_tree->path("a"));
        QCOMPARE(PIDL::CompareAbs(part->At(part->Selected()).folder, panel->CurrentFolder()), 0);
    }

    // Open in New Tab: a folder (or a virtual item) opens; a file does not.
    void openInNewTab()
    {
        m_tree->file("a/file");
        m_tree->dirs({"a/sub"});
        auto panel = panelWith({"a"}, 0);
        QVERIFY(waitListed(*panel));
        QVERIFY(panel->SelectByName("file"));
        CmdState state;
        QVERIFY(panel->OnUpdateCommand(32877, state));
        QVERIFY(!state.enabled);
        QVERIFY(panel->SelectByName("sub"));
        state = {};
        QVERIFY(panel->OnUpdateCommand(32877, state));
        QVERIFY(state.enabled);
        QVERIFY(panel->OnCommand(32877));
        QCOMPARE(describe(*panel), QString("a [a/sub]"));
        QCOMPARE(panel->CurrentPath(), m_tree->path("a/sub"));
    }

    // A middle click in the list selects the row under the mouse and opens it in a new tab; it is
    // never taken as a left click, so single-click activation does not open it first.
    void middleClickInList()
    {
        m_tree->dirs({"a/sub", "a/other"});
        m_app->Opts().pane().Set(BoolOpts::Mask(PaneOpts::OneClickActivate), true);
        auto panel = panelWith({"a"}, 0);
        panel->resize(600, 400);
        panel->show();
        QVERIFY(waitListed(*panel));
        QVERIFY(panel->SelectByName("other"));
        QAbstractItemView *view = panel->View().currentView();
        QModelIndex target;
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            const QModelIndex i = view->model()->index(row, 0);
            if (i.data().toString() == "sub")
                target = i;
        }
        QVERIFY(target.isValid());
        const QPoint at = view->visualRect(target).center();
        QTest::mouseClick(view->viewport(), Qt::MiddleButton, {}, at);
        QCOMPARE(panel->View().focusedItemName(), QString("sub"));
        QCOMPARE(panel->CurrentPath(), m_tree->path("a"));
        QTRY_COMPARE(describe(*panel), QString("a [a/sub]"));
    }
};

KORV_TEST_MAIN(TestTabs)
#include "test_tabs.moc"
