// The finder commands on a real panel: what the window is opened for, the questions about objects
// that cannot be searched, the policy, and the one window keeping its scope.

#include "../panel/panelfixture.h"

#include "companion/fileop/names.h"
#include "quickfind/quickfind.h"
#include "testmain.h"

#include <QtTest>

using namespace korv;
using namespace korv::test;

// Tests QuickFind::Command against a real panel listing a temporary tree that holds a folder, a
// file and a dangling link. Each test builds a Fixture, waits for the listing, sets the selection,
// then calls Command and inspects the window the finder holds and the questions sent to the
// injected asker. The asker records every question text and returns the fixture's canned answer,
// so no message box ever blocks a test. The cases cover what the window's data is built from,
// where the focus goes, what is asked about unsearchable objects, and the policy that turns the
// command off.
class TestQuickFindCmd : public QObject
{
    Q_OBJECT

private:
    // Members are built top to bottom, so the temporary store exists before the app uses it, and
    // the app exists before the finder takes its options.
    struct Fixture
    {
        TempStore store;
        PanelApp app{store};
        Tree tree;
        std::unique_ptr<ViewFrame> panel;
        QuickFind finder{app.Opts(), nullptr};
        QStringList asked;
        // Defaults to IDNO, so a question a test did not expect declines rather than carrying on.
        int answer = IDNO;

        Fixture()
        {
            tree.dirs({QStringLiteral("sub")});
            tree.file(QStringLiteral("a.txt"));
            // The entry named dangling points at nowhere, which the tree never creates, so it is
            // the object the finder cannot search.
            tree.link(QStringLiteral("nowhere"), QStringLiteral("dangling"));
            panel = openPanel(app, 0, tree.path());
            // Replaces the real question box: each text is appended to asked and the current
            // answer is returned, so tests can change answer before calling Command.
            finder.SetAsker([this](QWidget *, const QString &text, quint32) {
                asked << text;
                return answer;
            });
        }
        ~Fixture()
        {
            // Deletes the window the finder opened, if any, so no window outlives its fixture.
            if (finder.Window())
                delete finder.Window();
        }
        void select(const QStringList &names)
        {
            // Clearing first makes the marks exactly the given names; an empty list leaves nothing
            // selected.
            panel->ClearSelection();
            for (const QString &n : names)
                panel->MarkItemByName(true, n);
        }
    };

private Q_SLOTS:
    void opensForTheSelection()
    {
        Fixture f;
        // Marking items by name needs them listed, so every test waits for the listing first.
        QVERIFY(waitListed(*f.panel));
        // The mask is set before Command, and the check on inclMask below shows the window's data
        // takes it from the options when it opens.
        f.app.Opts().SetStr(AppOpts::QFInclMask, QStringLiteral("*.c"));
        f.select({QStringLiteral("a.txt"), QStringLiteral("sub")});
        QVERIFY(f.finder.Command(*f.panel, 32891));
        QVERIFY(f.finder.Window());
        const FIF_DATA &d = f.finder.Window()->Data();
        // The folder path is compared as encoded bytes, and the selection is split into a file
        // list and a folder list of plain names.
        QCOMPARE(d.folderPath, QFile::encodeName(f.tree.path()));
        QCOMPARE(d.fileNames, QList<QByteArray>{"a.txt"});
        QCOMPARE(d.folderNames, QList<QByteArray>{"sub"});
        QCOMPARE(d.inclMask, QStringLiteral("*.c"));
        // A selection with nothing unsearchable asks no question.
        QVERIFY(f.asked.isEmpty());

        // The open window keeps its scope whatever is selected later.
        f.select({});
        // Keeps the pointer so the second Command can be shown to bring back the same window
        // instead of opening another.
        DlgQuickFind *first = f.finder.Window();
        QVERIFY(f.finder.Command(*f.panel, 32891));
        QCOMPARE(f.finder.Window(), first);
        // Still one file, the one from the first selection, although nothing is selected now.
        QCOMPARE(f.finder.Window()->Data().fileNames.size(), 1);
    }

    // With several objects selected the focus moves to the first of them, the selection kept,
    // whether the window opens or is only brought back.
    void focusGoesToTheFirstSelected()
    {
        Fixture f;
        f.tree.file(QStringLiteral("b.txt"));
        // b.txt is created after the panel opened, so the view is refreshed and the QTRY below
        // waits until it is listed.
        f.panel->RefreshView(true);
        QVERIFY(waitListed(*f.panel));
        QTRY_VERIFY(f.panel->View().selectByName(QStringLiteral("b.txt")));
        // Round 0 opens the window; round 1 finds it open, so both the opening and the
        // bringing-back paths are checked.
        for (int round = 0; round < 2; ++round) {
            QVERIFY(f.panel->View().selectByName(QStringLiteral("b.txt")));
            // Focus stays on b.txt while a.txt is marked too, giving two selected items with the
            // focus not on a.txt.
            QVERIFY(f.panel->View().markItemByName(true, QStringLiteral("a.txt")));
            QCOMPARE(f.panel->View().focusedItemName(), QStringLiteral("b.txt"));
            QVERIFY(f.finder.Command(*f.panel, 32891));
            QVERIFY(f.finder.Window());
            QCOMPARE(f.panel->View().focusedItemName(), QStringLiteral("a.txt"));
            QCOMPARE(f.panel->View().selectedCount(), 2);
        }
    }

    void objectsThatCannotBeSearched_data()
    {
        QTest::addColumn<QStringList>("selection");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("question");
        // The question names the unsearchable objects and the count of the rest: two selected
        // minus dangling leaves 1.
        QTest::newRow("with a file, continue") << QStringList{"dangling", "a.txt"} << int(IDYES) << true
                                               << "Cannot search in:\n\ndangling\n\nContinue in the 1 remaining item(s) you've selected?";
        QTest::newRow("with a file, no") << QStringList{"dangling", "a.txt"} << int(IDNO) << false
                                         << "Cannot search in:\n\ndangling\n\nContinue in the 1 remaining item(s) you've selected?";
        // With nothing left to search the question only tells to change the selection, and no
        // window opens whatever the answer.
        QTest::newRow("alone") << QStringList{"dangling"} << int(IDOK) << false
                               << "Cannot search in:\n\ndangling\n\nChange the selection and try again.";
    }
    void objectsThatCannotBeSearched()
    {
        QFETCH(QStringList, selection);
        QFETCH(int, answer);
        QFETCH(bool, opened);
        QFETCH(QString, question);
        Fixture f;
        QVERIFY(waitListed(*f.panel));
        f.answer = answer;
        f.select(selection);
        QVERIFY(f.finder.Command(*f.panel, 32891));
        // Exactly one question per Command, with the row's exact text.
        QCOMPARE(f.asked, QStringList{question});
        QCOMPARE(f.finder.Window() != nullptr, opened);
    }

    void policySwitchesItOff()
    {
        Fixture f;
        QVERIFY(waitListed(*f.panel));
        f.app.SetPolicies({QStringLiteral("DisableMenuQuickFind")});
        QVERIFY(f.finder.Command(*f.panel, 32891));
        QVERIFY(!f.finder.Window());
        // Under the policy the first id is still reported as handled yet opens nothing, while the
        // second id is reported as not handled.
        QVERIFY(!f.finder.Command(*f.panel, 32890));
    }
};

KORV_TEST_MAIN(TestQuickFindCmd)
#include "test_quickfindcmd.moc"
