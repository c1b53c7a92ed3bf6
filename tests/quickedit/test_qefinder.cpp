#include "qefixture.h"

#include "mainframe/commands.h"
#include "mainframe/histcombo.h"
#include "quickedit/dlgqe_find.h"
#include "quickedit/qefinder.h"
#include "testmain.h"

#include <QCheckBox>
#include <QLabel>

using namespace korv;
using namespace korv::qetest;

namespace {

struct Editor
{
    Fixture f;
    DlgQuickEdit *e = nullptr;
    explicit Editor(const QString &text)
    {
        e = f.host.Open({});
        e->Box()->SetText(text);
    }
    ~Editor() { e->CloseWithoutPrompt(); }
    QPair<qsizetype, qsizetype> selection() const { return {e->Box()->SelectionStart(), e->Box()->SelectionEnd()}; }
};

using Sel = QPair<qsizetype, qsizetype>;

} // namespace

class TestQEFinder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void find_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selEnd");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<int>("n");
        QTest::addColumn<bool>("result");
        QTest::addColumn<Sel>("selected"); // after the posted selection
        QTest::newRow("from the caret") << "xxab" << 0 << 0 << "ab" << false << -1 << true << Sel(2, 4);
        QTest::newRow("case ignored") << "xabc" << 0 << 0 << "ABC" << false << -1 << true << Sel(1, 4);
        QTest::newRow("case kept") << "xabc" << 0 << 0 << "ABC" << true << -1 << false << Sel(0, 0);
        QTest::newRow("occurrences do not overlap") << "aaaaaa" << 0 << 0 << "aa" << false << 2 << true << Sel(4, 6);
        QTest::newRow("fewer occurrences select nothing") << "aaaaa" << 0 << 0 << "aa" << false << 2 << false << Sel(0, 0);
        QTest::newRow("after the selection") << "ab ab" << 0 << 2 << "ab" << false << -1 << true << Sel(3, 5);
        QTest::newRow("empty text") << "" << 0 << 0 << "ab" << false << -1 << false << Sel(0, 0);
    }
    void find()
    {
        QFETCH(QString, text);
        QFETCH(int, selStart);
        QFETCH(int, selEnd);
        QFETCH(QString, needle);
        QFETCH(bool, matchCase);
        QFETCH(int, n);
        QFETCH(bool, result);
        QFETCH(Sel, selected);
        Editor ed(text);
        ed.e->Box()->SetSelection(selStart, selEnd);
        Answers answers(IDYES);
        QCOMPARE(ed.e->Finder().Find(needle, matchCase, n), result);
        // Selected only once the command is over.
        if (result)
            QCOMPARE(ed.selection(), Sel(selStart, selEnd));
        QCoreApplication::processEvents();
        QCOMPARE(ed.selection(), result ? selected : Sel(selStart, selEnd));
        // A search from the start never asks to go on.
        if (n >= 0 || (selStart == 0 && selEnd == 0))
            QVERIFY(answers.texts.isEmpty());
    }

    // With the only occurrence selected, the search reaches the end, asks, and on Yes does not
    // find the selected one again; No ends it as done.
    void continueFromTheStart()
    {
        Editor ed(QStringLiteral("x ab y"));
        ed.e->Box()->SetSelection(2, 4);
        Answers answers(IDYES);
        QVERIFY(!ed.e->Finder().Find(QStringLiteral("ab"), false, -1));
        QCOMPARE(answers.texts, QStringList{QStringLiteral("Reached the end of the file.\n\nContinue search from the beginning of the file?")});
        answers.queue = {IDNO};
        QVERIFY(ed.e->Finder().Find(QStringLiteral("ab"), false, -1));
        // Yes finds what lies wholly before the old selection.
        ed.e->Box()->SetText(QStringLiteral("ab ab"));
        ed.e->Box()->SetSelection(3, 5);
        QVERIFY(ed.e->Finder().Find(QStringLiteral("ab"), false, -1));
        QCoreApplication::processEvents();
        QCOMPARE(ed.selection(), Sel(0, 2));
    }

    // Replace All from the dialog replaces every occurrence, the selected first one included,
    // reports the count, and undoes as one step.
    void replaceAllInTheDialog()
    {
        Editor ed(QStringLiteral("a a a"));
        ed.e->Box()->SetSelection(0, 1);
        ed.e->ShowFindDialog();
        DlgQE_Find *dlg = ed.e->FindDialog();
        QVERIFY(dlg);
        QCOMPARE(dlg->FindBox()->currentText(), QStringLiteral("a"));
        dlg->ReplaceCheck()->setChecked(true);
        dlg->ReplaceBox()->setEditText(QStringLiteral("b"));
        Answers answers(IDYES);
        dlg->ReplaceAll();
        QCOMPARE(ed.e->Box()->Text(), QStringLiteral("b b b"));
        QCOMPARE(answers.texts.size(), 1);
        QCOMPARE(dlg->Result()->text(), QStringLiteral("3 occurrence(s) have been replaced."));
        ed.e->Box()->Undo();
        QCOMPARE(ed.e->Box()->Text(), QStringLiteral("a a a"));
        QVERIFY(!ed.e->Box()->CanUndo());
    }

    // The first Replace with nothing selected only finds; the next one replaces.
    void replaceFindsFirst()
    {
        Editor ed(QStringLiteral("x a"));
        ed.e->ShowFindDialog();
        DlgQE_Find *dlg = ed.e->FindDialog();
        dlg->FindBox()->setEditText(QStringLiteral("a"));
        dlg->ReplaceCheck()->setChecked(true);
        dlg->ReplaceBox()->setEditText(QStringLiteral("b"));
        Answers answers(IDNO);
        dlg->Replace();
        QCOMPARE(ed.e->Box()->Text(), QStringLiteral("x a"));
        QCoreApplication::processEvents();
        QCOMPARE(ed.selection(), Sel(2, 3));
        dlg->Replace();
        QCOMPARE(ed.e->Box()->Text(), QStringLiteral("x b"));
    }

    void prefillAndKeys()
    {
        Editor ed(QStringLiteral("abc\tdef"));
        ed.e->Box()->SetSelection(0, 7);
        ed.e->ShowFindDialog();
        QCOMPARE(ed.e->FindDialog()->FindBox()->currentText(), QStringLiteral("abc"));
        ed.e->FindDialog()->close();
        QTRY_VERIFY(!ed.e->FindDialog());

        // F3 without a last find text opens the dialog; with one it finds.
        Editor fresh(QStringLiteral("one two one"));
        fresh.e->Finder().SetLastFind({}, false);
        fresh.e->RunCommand(cmd::QEFindNext);
        QVERIFY(fresh.e->FindDialog());
        fresh.e->FindDialog()->close();
        fresh.e->Finder().SetLastFind(QStringLiteral("ONE"), false);
        fresh.e->Finder().SetLastReplace(QStringLiteral("1"));
        // Ctrl+F7 replaces the selection and each occurrence after it, selecting each at once.
        fresh.e->Box()->SetSelection(1, 1);
        Answers answers(IDNO);
        fresh.e->RunCommand(cmd::QEReplaceAll);
        QCOMPARE(fresh.e->Box()->Text(), QStringLiteral("one two one"));
        fresh.e->Box()->SetSelection(0, 3);
        fresh.e->RunCommand(cmd::QEReplaceAll);
        QCOMPARE(fresh.e->Box()->Text(), QStringLiteral("1 two 1"));
    }

    // The search handed over with a file runs once in the window it opens.
    void autoFind()
    {
        Fixture f;
        const QString path = f.write(QStringLiteral("h.txt"), "x y X y x");
        DlgQuickEdit *e = f.host.Open(path, nullptr, AutoFind{QStringLiteral("x"), 1, true});
        QTRY_COMPARE(e->Box()->SelectionStart(), 8);
        QCOMPARE(e->Box()->SelectionEnd(), 9);
        // Opening it again activates it and searches nothing.
        e->Box()->SetSelection(0, 0);
        QCOMPARE(f.host.Open(path, nullptr, AutoFind{QStringLiteral("y"), 0, false}), e);
        QTest::qWait(20);
        QCOMPARE(e->Box()->SelectionEnd(), 0);
        e->CloseWithoutPrompt();
    }
};

KORV_TEST_MAIN(TestQEFinder)
#include "test_qefinder.moc"
