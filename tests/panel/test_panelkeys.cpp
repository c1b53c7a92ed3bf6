// Keys that reach a panel inside the main window while it is in a special state.
#include "mainframe/commands.h"
#include "mainframe/cmdprompt.h"
#include "mainframe/cmdstatbar.h"
#include "mainframe/mainframe.h"
#include "mainframe/promptctl.h"
#include "panel/viewframe.h"
#include "panelfixture.h"
#include "testmain.h"

#include <QApplication>
#include <QLineEdit>
#include <QtTest>

using namespace korv;
using namespace korv::test;

namespace {

// The main window over the tree's "left" and "right" folders, shown and ready.
std::unique_ptr<CMainFrame> twoPanels(PanelApp &app, const Tree &t, std::array<ViewFrame *, 2> &panels)
{
    auto frame = std::make_unique<CMainFrame>(app, [&](int index, QWidget *parent) {
        panels[size_t(index)] = new ViewFrame(index, app, parent);
        panels[size_t(index)]->SetStartupFolder(t.path(index == 0 ? QStringLiteral("left") : QStringLiteral("right")), {});
        return panels[size_t(index)];
    });
    frame->ApplyShowState(CMainFrame::Show::Normal);
    frame->SetReady();
    return frame;
}

} // namespace

class TestPanelKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tabWhileRenamingMovesTheEditNotThePanel()
    {
        TempStore store;
        PanelApp app(store);
        Tree t;
        t.dirs({QStringLiteral("left"), QStringLiteral("right")});
        t.file(QStringLiteral("left/a"));
        t.file(QStringLiteral("left/b"));
        std::array<ViewFrame *, 2> panels{};
        const std::unique_ptr<CMainFrame> window = twoPanels(app, t, panels);
        CMainFrame &frame = *window;
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        ViewFrame &left = *panels[0];
        QVERIFY(waitListed(left));
        QCOMPARE(frame.ActivePane(), 0);

        QVERIFY(left.View().selectByName(QStringLiteral("a")));
        QVERIFY(left.View().beginRename());
        QVERIFY(left.IsRenaming());
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        editor->setText(QStringLiteral("a2"));
        QTest::keyClick(editor, Qt::Key_Tab);

        // The first edit was committed and the next item is being renamed; the panels stayed.
        QCOMPARE(frame.ActivePane(), 0);
        QTRY_VERIFY(QFile::exists(t.path(QStringLiteral("left/a2"))));
        QVERIFY(left.IsRenaming());
        QCOMPARE(left.View().focusedItemName(), QStringLiteral("b"));

        // Outside the edit, Tab is the key that switches panels again.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!left.IsRenaming());
        QTest::keyClick(left.ViewWidget(), Qt::Key_Tab);
        QCOMPARE(frame.ActivePane(), 1);
    }

    // Enter in a panel opens the selection, unless a line waits in the prompt; the prompt takes
    // the panel's selected names in order and steps on.
    void enterAndThePrompt()
    {
        TempStore store;
        PanelApp app(store);
        Tree t;
        t.dirs({QStringLiteral("left"), QStringLiteral("left/sub"), QStringLiteral("right")});
        t.file(QStringLiteral("left/a b"));
        t.file(QStringLiteral("left/c"));
        std::array<ViewFrame *, 2> panels{};
        const std::unique_ptr<CMainFrame> window = twoPanels(app, t, panels);
        CMainFrame &frame = *window;
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        ViewFrame &left = *panels[0];
        QVERIFY(waitListed(left));

        QVERIFY(left.View().selectByName(QStringLiteral("a b")));
        QVERIFY(frame.RunCommand(cmd::PromptInsertName));
        QCOMPARE(frame.StatBar()->PromptText(), QStringLiteral("'a b'"));
        QCOMPARE(left.View().focusedItemName(), QStringLiteral("c"));
        QCOMPARE(left.SelectedPaths(), QList<QByteArray>{QFile::encodeName(t.path(QStringLiteral("left/c")))});

        // A line waits: Enter goes to the prompt.
        QVERIFY(frame.RunCommand(cmd::PromptExecuteOrOpen));
        QTRY_VERIFY(frame.Prompt()->InMode());
        frame.Prompt()->LeaveMode(true);

        // No line: Enter opens the selection (here a folder).
        frame.StatBar()->Prompt()->SetText(QString());
        QVERIFY(left.View().selectByName(QStringLiteral("sub")));
        QVERIFY(frame.RunCommand(cmd::PromptExecuteOrOpen));
        QTRY_COMPARE(left.CurrentPath(), t.path(QStringLiteral("left/sub")));
        QVERIFY(!frame.Prompt()->InMode());
    }
};

KORV_TEST_MAIN(TestPanelKeys)
#include "test_panelkeys.moc"
