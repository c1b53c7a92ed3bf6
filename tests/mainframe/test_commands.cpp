// The command table, menu 100 built from it, the dynamic ranges and the router's order.
#include "companion/strings.h"
#include "mainframe/cmdtable.h"
#include "mainframe/commands.h"
#include "mainframe/dynranges.h"
#include "mainframe/mainmenu.h"
#include "mainframe/router.h"
#include "testmain.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QtTest>

using namespace korv;

namespace {

// A target that takes a fixed set of numbers and records what reached it.
class FakeTarget : public CmdTarget
{
public:
    // The log is held by pointer and not owned, so the caller's list must outlive the target;
    // several targets can share one list, which then records which of them took a command.
    FakeTarget(QString name, QList<int> handles, QStringList *log)
        : m_name(std::move(name)), m_handles(std::move(handles)), m_log(log)
    {
    }
    bool OnCommand(int id) override
    {
        // A number is taken when it is listed, or, with takesShellRange set, when it is at most
        // 32767: 28718 is taken that way although it is not listed. Returning false lets the
        // router go on to the next target.
        if (!m_handles.contains(id) && !(takesShellRange && id <= 32767))
            return false;
        m_log->append(m_name);
        return true;
    }
    bool OnUpdateCommand(int id, CmdState &state) override
    {
        // Accepts exactly the same numbers as OnCommand, so Execute and Update agree on who
        // handles a command.
        if (!m_handles.contains(id) && !(takesShellRange && id <= 32767))
            return false;
        // Only checked is written; every other field of state stays as the caller passed it in.
        state.checked = checked;
        return true;
    }
    // Off by default; routingOrder turns it on for the panel alone, so only the panel takes
    // unlisted numbers up to 32767.
    bool takesShellRange = false;
    bool checked = false;

private:
    QString m_name;
    QList<int> m_handles;
    QStringList *m_log;
};

} // namespace

class TestCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tableIsConsistent()
    {
        // Collects the numbers already seen, so a second entry with the same id fails and prints
        // that id.
        QSet<int> seen;
        for (const CommandDef &c : AllCommands()) {
            QVERIFY2(!seen.contains(c.id), qPrintable(QString::number(c.id)));
            seen.insert(c.id);
            QVERIFY(c.id >= 0 && c.id <= 0xFFFF);
            // A policy enforced only once ready needs a policy; "Alt" names pair with a base name.
            if (c.policyAlt)
                QVERIFY2(c.policy, qPrintable(QString::number(c.id)));
        }
        // Key hints name the key as it is printed (the one left of 1), and no hint is misspelt.
        QCOMPARE(QString::fromUtf8(FindCommand(cmd::TabNext)->menuText), QStringLiteral("Switch to &Next Tab\tCtrl+`"));
        // Ctrl+` appears both in the Next Tab hint and, with Shift, in the Previous Tab hint.
        QCOMPARE(QString::fromUtf8(FindCommand(cmd::TabPrevious)->menuText),
                 QStringLiteral("Switch to &Previous Tab\tCtrl+Shift+`"));
        for (const CommandDef &c : AllCommands()) {
            // An entry without menu text is checked as an empty string, so the loop covers every
            // entry and never reads a null pointer.
            const QString text = QString::fromUtf8(c.menuText ? c.menuText : "");
            QVERIFY2(!text.contains(QLatin1String("Ctlr")) && !text.contains(u'~'), qPrintable(text));
        }
    }

    void everyCommandHasPromptAndToolTip()
    {
        QStringList missing;
        for (const CommandDef &c : AllCommands()) {
            // The raw text must be non-empty and contain a newline, and both derived parts must be
            // non-empty; failures are gathered so one run names every offending number.
            const QString raw = ResStr(c.id);
            if (raw.isEmpty() || !raw.contains(u'\n') || CommandPrompt(c.id).isEmpty() || CommandToolTip(c.id).isEmpty())
                missing << QString::number(c.id);
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u' ')));
        // Dynamic items share the first number's text.
        QCOMPARE(CommandPrompt(38950), QStringLiteral("Navigate to this object"));
        // 39377 has no text of its own and reads the same prompt as 39300, the first number of its
        // block.
        QCOMPARE(CommandPrompt(39377), CommandPrompt(39300));
    }

    void menuHasSevenPopupsAndEveryItem()
    {
        QMenuBar bar;
        CommandRouter router;
        // The last argument answers whether tabs are disabled; returning false here keeps the full
        // tabs pop-up.
        MainMenu menu(&bar, router, [] { return false; });
        const QStringList titles{QStringLiteral("&Folder"), QStringLiteral("&Command"), QStringLiteral("&Prompt"),
                                 QStringLiteral("&View"),   QStringLiteral("&Tools"),   QStringLiteral("P&anel"),
                                 QStringLiteral("&Help")};
        QCOMPARE(bar.actions().size(), 7);
        for (int i = 0; i < 7; ++i)
            QCOMPARE(menu.Popup(i)->title(), titles[i]);

        // Every command with a menu text is in the menu with that text, except the two that this
        // system leaves out.
        const QSet<int> leftOut{cmd::PanelStatusbar, cmd::HelpRateApp};
        // Entries without menu text are skipped; the left-out ones must have no action at all, and
        // every other one needs matching text and a status tip equal to its prompt.
        for (const CommandDef &c : AllCommands()) {
            if (!c.menuText)
                continue;
            QAction *a = menu.Action(c.id);
            if (leftOut.contains(c.id)) {
                QVERIFY2(!a, qPrintable(QString::number(c.id)));
                continue;
            }
            QVERIFY2(a, qPrintable(QString::number(c.id)));
            QCOMPARE(a->text(), QString::fromUtf8(c.menuText));
            QCOMPARE(a->statusTip(), CommandPrompt(c.id));
        }
        // Keys are ours, never Qt shortcuts.
        for (QAction *a : bar.findChildren<QAction *>())
            QVERIFY(a->shortcut().isEmpty());
    }

    // Prepare on the View menu, pop-up 3, asks the predicate again: once it answers true, a
    // separate one-item pop-up holding only Enable Tabs takes the place of the nine-item one. That
    // single item is then what Action(cmd::TabsToggle) returns. Answering false again brings back
    // the very same full pop-up object, not a rebuilt copy.
    void tabsPopupFollowsTheOption()
    {
        QMenuBar bar;
        CommandRouter router;
        bool disabled = false;
        MainMenu menu(&bar, router, [&disabled] { return disabled; });
        QMenu *full = menu.TabsPopup();
        QCOMPARE(full->actions().size(), 9);
        disabled = true;
        menu.Prepare(menu.Popup(3));
        QMenu *one = menu.TabsPopup();
        QVERIFY(one != full);
        QCOMPARE(one->actions().size(), 1);
        QCOMPARE(one->actions().first()->text(), QStringLiteral("&Enable Tabs"));
        QCOMPARE(one->title(), full->title());
        QCOMPARE(menu.Action(cmd::TabsToggle), one->actions().first());
        disabled = false;
        menu.Prepare(menu.Popup(3));
        QCOMPARE(menu.TabsPopup(), full);
        // The pop-up stays first in the View menu.
        QCOMPARE(menu.Popup(3)->actions().first()->menu(), full);
    }

    // The frame handles FullScreen and PanelSwap and reports them checked; Prepare on View, Panel
    // and Command asks the router for each item. FileCopy has no handler and comes out disabled,
    // and triggering PanelSwap reaches the frame exactly once.
    void prepareEnablesAndChecksThroughTheRouter()
    {
        QMenuBar bar;
        QStringList log;
        FakeTarget frame(QStringLiteral("frame"), {cmd::FullScreen, cmd::PanelSwap}, &log);
        frame.checked = true;
        CommandRouter router;
        router.SetMainWindow(&frame);
        MainMenu menu(&bar, router, [] { return false; });
        menu.Prepare(menu.Popup(3));
        menu.Prepare(menu.Popup(5));
        menu.Prepare(menu.Popup(1));
        QVERIFY(menu.Action(cmd::FullScreen)->isEnabled());
        QVERIFY(menu.Action(cmd::FullScreen)->isChecked());
        QVERIFY(menu.Action(cmd::PanelSwap)->isEnabled());
        // Nobody handles Copy yet: disabled.
        QVERIFY(!menu.Action(cmd::FileCopy)->isEnabled());
        menu.Action(cmd::PanelSwap)->trigger();
        QCOMPARE(log, QStringList{QStringLiteral("frame")});
    }

    // Each row passes a range's first and last number, so every dynamic range is checked against
    // the same rules.
    void dynamicRangesAreCapped_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addRow("network") << dyn::kNetworkItems.first << dyn::kNetworkItems.last;
        QTest::addRow("drives") << dyn::kDriveButtons.first << dyn::kDriveButtons.last;
        QTest::addRow("history") << dyn::kHistoryItems.first << dyn::kHistoryItems.last;
        QTest::addRow("favorites") << dyn::kFavoriteItems.first << dyn::kFavoriteItems.last;
        QTest::addRow("columns") << dyn::kColumnItems.first << dyn::kColumnItems.last;
    }

    void dynamicRangesAreCapped()
    {
        QFETCH(int, first);
        QFETCH(int, last);
        const dyn::Range range{first, last};
        // Valid indexes run from 0 to Count-1; Count itself and -1 both give nullopt.
        QCOMPARE(range.Id(0), std::optional<int>(first));
        QCOMPARE(range.Id(range.Count() - 1), std::optional<int>(last));
        QCOMPARE(range.Id(range.Count()), std::nullopt);
        QCOMPARE(range.Id(-1), std::nullopt);

        // More names than numbers: the menu stops at the cap, and every number stays in the range.
        QStringList names;
        // Offers Count+50 names, so FillMenu must stop after Count items and return that count,
        // not the number of names.
        for (int i = 0; i < range.Count() + 50; ++i)
            names << QStringLiteral("name %1").arg(i);
        QMenu menu;
        QCOMPARE(dyn::FillMenu(&menu, range, names), range.Count());
        for (QAction *a : menu.actions())
            QVERIFY(range.Contains(a->data().toInt()));

        // No fixed command lies inside, except the column range's own first item.
        for (const CommandDef &c : AllCommands()) {
            // Any fixed command whose number lies inside the range must be ClipColumnFirst; for
            // every other range no fixed command may lie inside it.
            if (range.Contains(c.id))
                QCOMPARE(c.id, int(cmd::ClipColumnFirst));
        }
    }

    void namesInMenusAreLiteral()
    {
        // "&" is doubled so a name cannot set a mnemonic, and tab and newline become the
        // two-character sequences \t and \n, so a name cannot add a key hint or break the line.
        QCOMPARE(dyn::MenuItemText(QStringLiteral("Tom & Jerry")), QStringLiteral("Tom && Jerry"));
        QCOMPARE(dyn::MenuItemText(QStringLiteral("a\tb\nc")), QStringLiteral("a\\tb\\nc"));
        QMenu menu;
        dyn::FillMenu(&menu, dyn::kFavoriteItems, {QStringLiteral("&x\tCtrl+Q")});
        // FillMenu applies the same escaping: "&x\tCtrl+Q" shows literally instead of as x with a
        // Ctrl+Q hint.
        QCOMPARE(menu.actions().first()->text(), QStringLiteral("&&x\\tCtrl+Q"));
    }

    void routingOrder_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("promptFocused");
        QTest::addColumn<QString>("expected");
        // Targets: prompt {38302, 38303}, panel {38303, 32847, 0..32767}, tools most recent first
        // {editor2: 38303, 39411}, {editor1: 39411, 57670}, frame {39411, 38501}, app {57664}.
        QTest::addRow("prompt first while focused") << 38303 << true << "prompt";
        QTest::addRow("prompt skipped without focus") << 38303 << false << "panel";
        QTest::addRow("panel before tools") << 32847 << false << "panel";
        // 28718 is listed by no target and is taken only through the panel's range up to 32767.
        QTest::addRow("shell view number to the panel") << 28718 << false << "panel";
        // The panel passes 39411 because it is above 32767 and not listed, so editor2 is the first
        // target to take it.
        QTest::addRow("most recent tool window first") << 39411 << false << "editor2";
        QTest::addRow("older tool window") << 57670 << false << "editor1";
        QTest::addRow("frame after tools") << 38501 << false << "frame";
        QTest::addRow("application last") << 57664 << false << "app";
        QTest::addRow("nobody") << 39401 << false << "";
    }

    void routingOrder()
    {
        QFETCH(int, id);
        QFETCH(bool, promptFocused);
        QFETCH(QString, expected);
        QStringList log;
        FakeTarget prompt(QStringLiteral("prompt"), {38302, 38303}, &log);
        FakeTarget panel(QStringLiteral("panel"), {38303, 32847}, &log);
        panel.takesShellRange = true;
        FakeTarget editor2(QStringLiteral("editor2"), {38303, 39411}, &log);
        FakeTarget editor1(QStringLiteral("editor1"), {39411, 57670}, &log);
        FakeTarget frame(QStringLiteral("frame"), {39411, 38501}, &log);
        FakeTarget app(QStringLiteral("app"), {57664}, &log);
        CommandRouter router;
        // The prompt is offered only while it has focus; returning nullptr makes the router skip
        // it.
        router.SetPrompt([&]() -> CmdTarget * { return promptFocused ? &prompt : nullptr; });
        router.SetActivePanel([&]() -> CmdTarget * { return &panel; });
        // The list order is the search order, so editor2, the most recent, is asked before
        // editor1.
        router.SetToolWindows([&] { return QList<CmdTarget *>{&editor2, &editor1}; });
        router.SetMainWindow(&frame);
        router.SetApplication(&app);

        // Execute returns whether someone took the number, and the log must name only that target,
        // which shows the router stops at the first taker.
        QCOMPARE(router.Execute(id), !expected.isEmpty());
        QCOMPARE(log, expected.isEmpty() ? QStringList() : QStringList{expected});
        bool handled = false;
        // Update must find the same target: handled and enabled are both true exactly when Execute
        // succeeded, and both false for the "nobody" row.
        const CmdState state = router.Update(id, &handled);
        QCOMPARE(handled, !expected.isEmpty());
        QCOMPARE(state.enabled, !expected.isEmpty());
    }
};

KORV_TEST_MAIN(TestCommands)
#include "test_commands.moc"
