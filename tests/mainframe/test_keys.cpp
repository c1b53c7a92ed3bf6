// The key tables and their precedence, the shell-key policies and the Ctrl+Tab cycle.
#include "mainframe/activatedwindows.h"
#include "mainframe/commands.h"
#include "mainframe/keydispatch.h"
#include "mainframe/keytables.h"
#include "testmain.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

using namespace korv;
using keys::KeyContext;

// Registering KeyContext as a metatype lets it serve as a QTest data column and be read back with
// QFETCH in translate().
Q_DECLARE_METATYPE(korv::keys::KeyContext)

namespace {

// A widget that records the keys that reach it.
class KeyRecorder : public QWidget
{
public:
    using QWidget::QWidget;
    // Each key combination that reached this widget, in arrival order. The tests compare only its
    // size: one entry per click that got through, none when the dispatcher swallowed it.
    QList<QKeyCombination> pressed;

protected:
    // A click with Ctrl+Shift still adds a single entry, so the size checks count clicks rather
    // than key events.
    void keyPressEvent(QKeyEvent *e) override
    {
        // QTest presses the modifier keys on their own first; only the key itself counts.
        if (e->key() != Qt::Key_Shift && e->key() != Qt::Key_Control && e->key() != Qt::Key_Alt)
            pressed.append(e->keyCombination());
    }
};

} // namespace

// Tests for key translation, event normalisation and the dispatcher's filtering. They use hooks in
// place of the main window, plus the window cycler driven by an activation list.
class TestKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives a key, keys:: modifier bits, the focus context, whether the other layout is
    // on, and the expected command. Together the rows pin down precedence: the other layout
    // overrides the prompt context, modifiers must match exactly, and some keys map to nothing so
    // they fall through to the focused widget.
    void translate_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<KeyContext>("context");
        QTest::addColumn<bool>("altLayout");
        QTest::addColumn<int>("command"); // -1: the key is left to the focused widget
        using K = KeyContext;
        // These are the keys:: modifier bits, not Qt's, because Translate takes them packed into
        // the stroke; multi-modifier rows combine them with |.
        const int S = keys::Shift, C = keys::Ctrl, A = keys::Alt, N = keys::None;
        QTest::addRow("Shift+C copies") << int(Qt::Key_C) << S << K::Normal << false << int(cmd::FileCopy);
        QTest::addRow("Shift+C types into the prompt") << int(Qt::Key_C) << S << K::Prompt << false << -1;
        QTest::addRow("F5 refreshes from the prompt") << int(Qt::Key_F5) << N << K::Prompt << false << int(cmd::RefreshAll);
        QTest::addRow("F5 copies with the other layout") << int(Qt::Key_F5) << N << K::Normal << true << int(cmd::FileCopy);
        // The other layout takes precedence over the prompt context, so F5 still copies here
        // instead of refreshing as in the row above.
        QTest::addRow("other layout also over the prompt") << int(Qt::Key_F5) << N << K::Prompt << true << int(cmd::FileCopy);
        QTest::addRow("Ctrl+S kept with the other layout") << int(Qt::Key_S) << C << K::Normal << true << int(cmd::FullScreen);
        QTest::addRow("F10 exits with the other layout") << int(Qt::Key_F10) << N << K::Normal << true << int(cmd::AppExit);
        QTest::addRow("F10 is nothing normally") << int(Qt::Key_F10) << N << K::Normal << false << -1;
        QTest::addRow("Ctrl+M in the prompt follows the menu") << int(Qt::Key_M) << C << K::Prompt << false << int(cmd::MaximizeRestore);
        QTest::addRow("Ctrl+M") << int(Qt::Key_M) << C << K::Normal << false << int(cmd::MaximizeRestore);
        QTest::addRow("Ctrl+Alt+M") << int(Qt::Key_M) << (C | A) << K::Normal << false << int(cmd::PanelMaximizeSplit);
        QTest::addRow("Tab") << int(Qt::Key_Tab) << N << K::Normal << false << int(cmd::PanelNext);
        QTest::addRow("Shift+Tab") << int(Qt::Key_Tab) << S << K::Normal << false << int(cmd::PanelSwitchToFolders);
        // The same Shift+Tab that switches to folders in Normal context maps to PanelNext in the
        // prompt, so the context selects the table.
        QTest::addRow("Shift+Tab in the prompt") << int(Qt::Key_Tab) << S << K::Prompt << false << int(cmd::PanelNext);
        QTest::addRow("Esc leaves the prompt") << int(Qt::Key_Escape) << N << K::Prompt << false << int(cmd::PromptSwitchTo);
        QTest::addRow("Esc deselects") << int(Qt::Key_Escape) << N << K::Normal << false << int(cmd::DeselectAll);
        QTest::addRow("Enter executes the prompt") << int(Qt::Key_Return) << N << K::Prompt << false << int(cmd::PromptExecute);
        QTest::addRow("F1 in the folder tree") << int(Qt::Key_F1) << N << K::FolderTree << false << int(cmd::HelpUsersGuide);
        QTest::addRow("F5 not in the folder tree") << int(Qt::Key_F5) << N << K::FolderTree << false << -1;
        QTest::addRow("Tab while renaming in place") << int(Qt::Key_Tab) << N << K::InPlaceEdit << false << int(cmd::InPlaceEditTab);
        QTest::addRow("Ctrl+Z goes to the view") << int(Qt::Key_Z) << C << K::Normal << false << -1;
        QTest::addRow("Delete goes to the view") << int(Qt::Key_Delete) << N << K::Normal << false << -1;
        // Plain Delete maps to nothing, while Ctrl+Shift+Delete and Ctrl+Delete map to different
        // commands, so each modifier set is its own entry.
        QTest::addRow("Ctrl+Shift+Delete deletes") << int(Qt::Key_Delete) << (C | S) << K::Normal << false << int(cmd::FileDelete);
        QTest::addRow("Ctrl+Delete clears the prompt") << int(Qt::Key_Delete) << C << K::Normal << false << int(cmd::PromptClear);
        // Shift+C copies, but adding Ctrl gives no command: extra modifiers are not ignored when
        // matching.
        QTest::addRow("modifiers match exactly") << int(Qt::Key_C) << (C | S) << K::Normal << false << -1;
        QTest::addRow("Ctrl+` next tab") << int(Qt::Key_QuoteLeft) << C << K::Normal << false << int(cmd::TabNextKey);
        QTest::addRow("Ctrl+Shift+` previous tab") << int(Qt::Key_QuoteLeft) << (C | S) << K::Normal << false << int(cmd::TabPreviousKey);
        QTest::addRow("Ctrl+Break") << int(Qt::Key_Pause) << C << K::Normal << false << int(cmd::Iconize);
        QTest::addRow("Alt+D jumps") << int(Qt::Key_D) << A << K::Normal << false << int(cmd::FolderJump);
    }

    void translate()
    {
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(KeyContext, context);
        QFETCH(bool, altLayout);
        QFETCH(int, command);
        // Translate returns an empty optional when no table has the stroke; value_or(-1) turns
        // that into the -1 used in the data rows.
        const std::optional<int> got = keys::Translate({key, quint8(mods)}, context, altLayout);
        QCOMPARE(got.value_or(-1), command);
    }

    // Within each listed table, a key and modifier pair may appear at most once, so a stroke maps
    // to a single command in that table.
    void tablesHaveNoDuplicateKeys()
    {
        // The table numbers are passed to keys::Entries as they stand.
        for (int table : {100, 102, 103, 109, 117, 119}) {
            QSet<QPair<int, int>> seen;
            for (const keys::Accel &a : keys::Entries(table)) {
                const QPair<int, int> k{a.key, a.mods};
                // On failure the message names the table and key code of the repeated entry.
                QVERIFY2(!seen.contains(k), qPrintable(QStringLiteral("table %1 key %2").arg(table).arg(a.key)));
                seen.insert(k);
            }
        }
    }

    // Rows pair a Qt key, Qt modifiers and a native key with the stroke FromEvent must produce.
    // Variants of one physical key collapse to the form the tables use, such as Backtab to
    // Shift+Tab and tilde to `.
    void fromEvent_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("qtMods");
        QTest::addColumn<quint32>("nativeKey");
        QTest::addColumn<int>("wantKey");
        QTest::addColumn<int>("wantMods");
        QTest::addRow("Backtab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << 0u << int(Qt::Key_Tab) << int(keys::Shift);
        // The keypad modifier is dropped entirely, so keypad Enter matches the same entries as
        // Return.
        QTest::addRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 0u << int(Qt::Key_Return) << 0;
        QTest::addRow("shifted `") << int(Qt::Key_AsciiTilde) << int(Qt::ControlModifier | Qt::ShiftModifier) << 0u
                                    << int(Qt::Key_QuoteLeft) << int(keys::Ctrl | keys::Shift);
        QTest::addRow("Super is the Windows key") << int(Qt::Key_Super_L) << int(Qt::ControlModifier) << 0u
                                                  << int(Qt::Key_Meta) << int(keys::Ctrl);
        // Pressing Ctrl alone keeps the key but reports no modifiers.
        QTest::addRow("Ctrl itself") << int(Qt::Key_Control) << int(Qt::ControlModifier) << 0u << int(Qt::Key_Control) << 0;
        // With Qt key 0 there is nothing to map from the Qt code, so FromEvent has to go by the
        // native key carried in the event.
        QTest::addRow("Break keysym") << 0 << int(Qt::ControlModifier) << 0xff6bu << int(Qt::Key_Pause) << int(keys::Ctrl);
    }

    void fromEvent()
    {
        QFETCH(int, key);
        QFETCH(int, qtMods);
        QFETCH(quint32, nativeKey);
        QFETCH(int, wantKey);
        QFETCH(int, wantMods);
        // The arguments after the modifiers are native scan code, native virtual key and native
        // modifiers; only the virtual key is set.
        const QKeyEvent e(QEvent::KeyPress, key, Qt::KeyboardModifiers(qtMods), 0, nativeKey, 0);
        const keys::KeyStroke k = keys::FromEvent(e);
        QCOMPARE(k.key, wantKey);
        // The stroke keeps its modifiers narrowed to a byte, so they are widened to int for the
        // comparison.
        QCOMPARE(int(k.mods), wantMods);
    }

    // Each row gives a key, Qt modifiers, the policies switched on, and whether the key must still
    // reach the guarded view.
    void shellKeyPolicies_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<QStringList>("policies");
        QTest::addColumn<bool>("reachesView");
        // All six policies at once, for rows where the key must get through no matter which are
        // on.
        const QStringList all{QStringLiteral("DisableShellCopy"),   QStringLiteral("DisableShellPaste"),
                              QStringLiteral("DisableShellCut"),    QStringLiteral("DisableShellUndo"),
                              QStringLiteral("DisableShellDelete"), QStringLiteral("DisableShellProperties")};
        // Qt modifiers here, not keys:: bits, because the rows go straight to QTest::keyClick.
        const int C = Qt::ControlModifier, S = Qt::ShiftModifier, A = Qt::AltModifier;
        QTest::addRow("Delete swallowed") << int(Qt::Key_Delete) << 0 << QStringList{QStringLiteral("DisableShellDelete")} << false;
        QTest::addRow("Delete passes without the policy") << int(Qt::Key_Delete) << 0 << QStringList() << true;
        // Only plain Delete is guarded: with Shift or Ctrl it passes even with every policy on.
        QTest::addRow("Shift+Delete passes") << int(Qt::Key_Delete) << S << all << true;
        QTest::addRow("Ctrl+Delete passes") << int(Qt::Key_Delete) << C << all << true;
        QTest::addRow("Ctrl+Z swallowed") << int(Qt::Key_Z) << C << QStringList{QStringLiteral("DisableShellUndo")} << false;
        QTest::addRow("Z passes") << int(Qt::Key_Z) << 0 << all << true;
        QTest::addRow("Ctrl+Z passes without the policy") << int(Qt::Key_Z) << C << QStringList() << true;
        QTest::addRow("Ctrl+C swallowed") << int(Qt::Key_C) << C << QStringList{QStringLiteral("DisableShellCopy")} << false;
        QTest::addRow("Ctrl+V swallowed") << int(Qt::Key_V) << C << QStringList{QStringLiteral("DisableShellPaste")} << false;
        QTest::addRow("Ctrl+X swallowed") << int(Qt::Key_X) << C << QStringList{QStringLiteral("DisableShellCut")} << false;
        // A key answers only to its own policy; Ctrl+X ignores the copy policy.
        QTest::addRow("Ctrl+X passes with another policy") << int(Qt::Key_X) << C << QStringList{QStringLiteral("DisableShellCopy")} << true;
        QTest::addRow("Alt+Enter swallowed") << int(Qt::Key_Return) << A << QStringList{QStringLiteral("DisableShellProperties")} << false;
        QTest::addRow("F2 never swallowed") << int(Qt::Key_F2) << 0 << all << true;
    }

    // Builds a window holding the guarded view and a second recorder, then installs the dispatcher
    // application-wide with hooks standing in for the main window. Keys that translate to
    // commands, such as Ctrl+Delete, still pass because runCommand declines them.
    void shellKeyPolicies()
    {
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(QStringList, policies);
        QFETCH(bool, reachesView);

        QWidget main;
        auto *layout = new QVBoxLayout(&main);
        auto *view = new KeyRecorder(&main);
        auto *elsewhere = new KeyRecorder(&main);
        layout->addWidget(view);
        layout->addWidget(elsewhere);
        ActivatedWindows windows;
        QList<int> ran;
        QStringList notified;
        KeyDispatcher::Hooks hooks;
        // A fixed Normal context with the usual layout makes translation follow the Normal rows of
        // translate_data.
        hooks.context = [] { return KeyContext::Normal; };
        hooks.altLayout = [] { return false; };
        hooks.runCommand = [&ran](int id) {
            ran.append(id);
            return false; // nobody takes it: the key goes on as it would with no handler
        };
        // Only the widget returned here is subject to the shell-key policies.
        hooks.shellKeyTarget = [view]() -> QWidget * { return view; };
        // Answers from the row's policy list, and records every query that asks to notify so the
        // test can check how often the user was told.
        hooks.policyOn = [&](const QString &name, int notify) {
            if (notify)
                notified.append(name);
            return policies.contains(name);
        };
        KeyDispatcher dispatcher(&main, windows, hooks);
        // As an application event filter the dispatcher sees key events for every widget. It is
        // removed at the end so it does not filter events after this test.
        qApp->installEventFilter(&dispatcher);

        QTest::keyClick(view, Qt::Key(key), Qt::KeyboardModifiers(mods));
        // Exactly one delivery when the key passes, none when a policy swallowed it.
        QCOMPARE(view->pressed.size(), reachesView ? 1 : 0);
        // The user is told once per press.
        QVERIFY(notified.size() <= 1);
        // Only the view is guarded: the same key elsewhere in the window goes on.
        QTest::keyClick(elsewhere, Qt::Key(key), Qt::KeyboardModifiers(mods));
        QCOMPARE(elsewhere->pressed.size(), 1);
        qApp->removeEventFilter(&dispatcher);
    }

    // Shift+C translates to FileCopy in Normal context. Whether the line edit then receives the
    // key depends only on what runCommand returns.
    void takenKeysDoNotReachTheWidget()
    {
        QWidget main;
        auto *edit = new QLineEdit(&main);
        ActivatedWindows windows;
        QList<int> ran;
        // Captured by reference, so flipping it between clicks changes what runCommand returns on
        // the next press.
        bool taken = true;
        KeyDispatcher::Hooks hooks;
        hooks.context = [] { return KeyContext::Normal; };
        hooks.altLayout = [] { return false; };
        hooks.runCommand = [&](int id) {
            ran.append(id);
            return taken;
        };
        // No guarded view and every policy off, so only the command's answer decides what happens
        // to the key.
        hooks.shellKeyTarget = []() -> QWidget * { return nullptr; };
        hooks.policyOn = [](const QString &, int) { return false; };
        KeyDispatcher dispatcher(&main, windows, hooks);
        qApp->installEventFilter(&dispatcher);
        QTest::keyClick(edit, Qt::Key_C, Qt::ShiftModifier);
        QCOMPARE(ran, QList<int>{cmd::FileCopy});
        // The command took the key, so the line edit typed nothing.
        QCOMPARE(edit->text(), QString());
        // A command nobody takes leaves the key to the widget.
        taken = false;
        QTest::keyClick(edit, Qt::Key_C, Qt::ShiftModifier);
        // Compared upper-cased so the check does not depend on the case of the generated
        // character.
        QCOMPARE(edit->text().toUpper(), QStringLiteral("C"));
        // Other windows have their own tables.
        QLineEdit other;
        // A top-level line edit outside main: the filter still sees the click, but no command
        // runs.
        QTest::keyClick(&other, Qt::Key_C, Qt::ShiftModifier);
        // Both commands came from the two clicks on edit; the click on the other window added
        // none.
        QCOMPARE(ran.size(), 2);
        qApp->removeEventFilter(&dispatcher);
    }

    // Drives a WindowCycler over an activation list. Steps move forward or backward with
    // wraparound, and End applies the single reorder. Destroyed windows drop out, and a lone
    // window gives nothing to switch to.
    void ctrlTabCycle()
    {
        QWidget main, editor1, editor2;
        ActivatedWindows list;
        list.Activated(&editor1);
        list.Activated(&editor2);
        // The checks below read the list as most recent first: main, editor2, editor1.
        list.Activated(&main);
        WindowCycler cycler(list);
        // main -> last editor -> other editor -> main, with activations along the way not
        // reordering the list.
        QCOMPARE(cycler.Step(&main, false), &editor2);
        list.Activated(&editor2);
        QCOMPARE(cycler.Step(&editor2, false), &editor1);
        list.Activated(&editor1);
        QCOMPARE(cycler.Step(&editor1, false), &main);
        // Backward from main wraps around to the last window in the order, editor1.
        QCOMPARE(cycler.Step(&main, true), &editor1);
        cycler.End();
        // The window reached moves to the head; the rest keep their order.
        QCOMPARE(list.Windows(), (QList<QWidget *>{&editor1, &main, &editor2}));
        // A closed window drops out of the cycle.
        {
            QWidget gone;
            list.Activated(&gone);
        }
        // Forward steps follow the new order editor1, main, editor2 and wrap back to editor1, with
        // gone absent.
        QCOMPARE(cycler.Step(&editor1, false), &main);
        QCOMPARE(cycler.Step(&main, false), &editor2);
        QCOMPARE(cycler.Step(&editor2, false), &editor1);
        cycler.End();
        QWidget alone;
        ActivatedWindows single;
        single.Activated(&alone);
        WindowCycler none(single);
        // The current window is the only one, so Step finds no target.
        QCOMPARE(none.Step(&alone, false), nullptr);
        // A step that found nothing starts no cycle, so no End is needed.
        QVERIFY(!none.InCycle());
    }
};

KORV_TEST_MAIN(TestKeys)
#include "test_keys.moc"
