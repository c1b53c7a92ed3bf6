// The command prompt: building a line (inserts, drops, deleting words), prompt mode, and running
// lines with the user's shell in the active panel's folder.
#include "companion/histlist.h"
#include "companion/msgbox.h"
#include "companion/regkey.h"
#include "fakeapp.h"
#include "mainframe/cmdprompt.h"
#include "mainframe/cmdstatbar.h"
#include "mainframe/commands.h"
#include "mainframe/mainframe.h"
#include "mainframe/panehost.h"
#include "mainframe/promptcompletion.h"
#include "mainframe/promptctl.h"
#include "mainframe/promptline.h"
#include "testmain.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

using namespace korv;
using korv::test::MsgRecorder;

namespace {

// A panel over a real folder: its files in name order, a selection by index, stepping.
class FolderPane : public PlaceholderPane
{
public:
    using PlaceholderPane::PlaceholderPane;

    QList<QByteArray> SelectedPaths() const override
    {
        QList<QByteArray> out;
        for (int i : selected)
            out.append(QFile::encodeName(CurrentPath()) + '/' + names.value(i));
        return out;
    }
    bool StepSelection(bool forward) override
    {
        if (selected.size() != 1)
            return false;
        const int next = selected.first() + (forward ? 1 : -1);
        if (next < 0 || next >= names.size())
            return false;
        selected = {next};
        return true;
    }
    void SetWorkFocus(bool focused) override { workFocus = focused; }
    bool ShowsFileSystem() const override { return true; }

    QList<QByteArray> names;
    QList<int> selected;
    bool workFocus = true;
};

void touch(const QString &path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
}

} // namespace

class TestPrompt : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TempStore> m_store;
    std::unique_ptr<test::FakeApp> m_app;
    std::unique_ptr<QTemporaryDir> m_dir;

    std::unique_ptr<CMainFrame> makeFrame()
    {
        auto frame = std::make_unique<CMainFrame>(*m_app, [](int, QWidget *parent) -> PaneHost * {
            return new FolderPane(parent);
        });
        for (int i = 0; i < 2; ++i)
            frame->SetPaneFolder(i, m_dir->path());
        frame->ApplyShowState(CMainFrame::Show::Normal);
        frame->SetReady();
        frame->activateWindow();
        QApplication::setActiveWindow(frame.get());
        // Names as the user's shell would need them quoted: bash has $'...'.
        frame->Prompt()->SetShell(PromptShellFor(QStandardPaths::findExecutable(QStringLiteral("bash"))));
        return frame;
    }
    static FolderPane *pane(CMainFrame &frame, int i) { return static_cast<FolderPane *>(frame.PanelAt(i)); }
    static CmdPrompt &prompt(CMainFrame &frame) { return *frame.StatBar()->Prompt(); }

private Q_SLOTS:
    void init()
    {
        m_store = std::make_unique<test::TempStore>();
        m_app = std::make_unique<test::FakeApp>(*m_store);
        m_dir = std::make_unique<QTemporaryDir>();
    }
    void cleanup()
    {
        m_dir.reset();
        m_app.reset();
        m_store.reset();
    }

    void insertAtSpacing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("position");
        QTest::addColumn<QStringList>("inserts");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("caret");
        QTest::newRow("empty") << QString() << 0 << QStringList{QStringLiteral("a")} << QStringLiteral("a") << 1;
        QTest::newRow("start before a word") << QStringLiteral("ls") << 0 << QStringList{QStringLiteral("'x y'")}
                                             << QStringLiteral("'x y' ls") << 5;
        QTest::newRow("after a letter") << QStringLiteral("ls") << 2 << QStringList{QStringLiteral("x")}
                                        << QStringLiteral("ls x") << 4;
        QTest::newRow("after a blank") << QStringLiteral("ls ") << 3 << QStringList{QStringLiteral("x")}
                                       << QStringLiteral("ls x") << 4;
        QTest::newRow("inside a word") << QStringLiteral("abcd") << 2 << QStringList{QStringLiteral("x")}
                                       << QStringLiteral("ab x cd") << 4;
        QTest::newRow("three names") << QStringLiteral("cat ") << 4
                                     << QStringList{QStringLiteral("a"), QStringLiteral("'b c'"), QStringLiteral("d")}
                                     << QStringLiteral("cat a 'b c' d") << 13;
    }
    void insertAtSpacing()
    {
        QFETCH(QString, text);
        QFETCH(int, position);
        QFETCH(QStringList, inserts);
        QFETCH(QString, result);
        QFETCH(int, caret);
        int pos = position;
        QCOMPARE(promptline::InsertAt(text, &pos, inserts), result);
        QCOMPARE(pos, caret);
    }

    void previousWordAndCdLines()
    {
        // [start, caret) is what Ctrl+Backspace deletes; nothing at caret 0 or in an empty prompt.
        const struct
        {
            const char *text;
            int caret;
            int start;
        } words[] = {{"", 0, 0}, {"ls", 0, 0}, {"ls foo", 6, 2}, {"ls foo  ", 8, 2}, {"ls fo|o", 5, 2},
                     {"a/b.c", 5, 4}, {"ls ../", 6, 0}};
        for (const auto &w : words)
            QCOMPARE(promptline::PreviousWordStart(QString::fromUtf8(w.text), w.caret), w.start);

        for (const char *yes : {"cd", "  cd  ", "cd /tmp", "cd 'a b;c'", "cd \"x|y\"", "cd ~/x", "cd $'a\\'b'"})
            QVERIFY2(promptline::IsOnlyCd(QString::fromUtf8(yes)), yes);
        for (const char *no : {"cdx", "ls", "cd a; rm b", "cd a && make", "cd a | x", "cd `pwd`", "cd 'open",
                               "echo cd", "cd a\nls"})
            QVERIFY2(!promptline::IsOnlyCd(QString::fromUtf8(no)), no);
    }

    void insertForms()
    {
        const QList<QByteArray> names = {"a b.txt", "it's", "plain", "-dash", "new\nline"};
        for (const QByteArray &n : names)
            touch(m_dir->path() + QLatin1Char('/') + QFile::decodeName(n));
        auto frame = makeFrame();
        FolderPane *p = pane(*frame, 0);
        p->names = names;
        CmdPrompt &pr = prompt(*frame);
        const QString dir = m_dir->path();

        // One object, name form: quoted, then the selection steps to the next object.
        p->selected = {0};
        QVERIFY(frame->RunCommand(cmd::PromptInsertName));
        QCOMPARE(pr.Text(), QStringLiteral("'a b.txt'"));
        QCOMPARE(p->selected, QList<int>{1});
        QVERIFY(frame->RunCommand(cmd::PromptInsertPath));
        QCOMPARE(pr.Text(), QStringLiteral("'a b.txt' '") + dir + QStringLiteral("/it'\\''s'"));
        QCOMPARE(p->selected, QList<int>{2});

        // Undo takes back the last command whole; a second undo redoes it.
        const QString afterTwo = pr.Text();
        QVERIFY(frame->RunCommand(cmd::PromptUndoInsert));
        QCOMPARE(pr.Text(), QStringLiteral("'a b.txt'"));
        QVERIFY(frame->RunCommand(cmd::PromptUndoInsert));
        QCOMPARE(pr.Text(), afterTwo);

        // Three objects: one undo step, no stepping, a name beginning with '-' made harmless, a
        // name with a newline written for bash.
        pr.SetText(QStringLiteral("echo"));
        p->selected = {2, 3, 4};
        QVERIFY(frame->RunCommand(cmd::PromptInsertNameAlias));
        QCOMPARE(pr.Text(), QStringLiteral("echo plain ./-dash $'new\\nline'"));
        QCOMPARE(p->selected, (QList<int>{2, 3, 4}));
        QVERIFY(frame->RunCommand(cmd::PromptUndoInsert));
        QCOMPARE(pr.Text(), QStringLiteral("echo"));

        // A vanished object is left out silently.
        QVERIFY(QFile::remove(dir + QStringLiteral("/plain")));
        p->selected = {2, 3};
        {
            MsgRecorder boxes(IDOK);
            QVERIFY(frame->RunCommand(cmd::PromptInsertName));
            QVERIFY(boxes.texts.isEmpty());
        }
        QCOMPARE(pr.Text(), QStringLiteral("echo ./-dash"));

        // For sh the newline cannot be written on one line: skipped, and the user told which.
        frame->Prompt()->SetShell(PromptShellFor(QStringLiteral("/bin/sh")));
        pr.SetText(QString());
        p->selected = {1, 4};
        MsgRecorder boxes(IDOK);
        QVERIFY(frame->RunCommand(cmd::PromptInsertName));
        QCOMPARE(pr.Text(), QStringLiteral("'it'\\''s'"));
        QCOMPARE(boxes.texts.size(), 1);
        QVERIFY(boxes.texts.first().contains(QStringLiteral("new\nline")));
    }

    void dropInserts()
    {
        for (const char *n : {"one", "two words", "three"})
            touch(m_dir->path() + QLatin1Char('/') + QString::fromUtf8(n));
        QVERIFY(QFile::link(m_dir->path() + QStringLiteral("/two words"), m_dir->path() + QStringLiteral("/link")));
        auto frame = makeFrame();
        PromptBox *box = prompt(*frame).Box();
        const QByteArray d = QFile::encodeName(m_dir->path());
        const QList<QByteArray> three = {d + "/one", d + "/two words", d + "/three", d + "/gone"};
        QStringList skipped;

        // Three names at the end of "ls": single spaces, the vanished one left out.
        prompt(*frame).SetText(QStringLiteral("ls"));
        QVERIFY(box->InsertDropped(three, PromptBox::DropForm::Name, 2, &skipped));
        QCOMPARE(box->lineEdit()->text(), QStringLiteral("ls one 'two words' three"));
        QCOMPARE(box->UndoText(), QStringLiteral("ls"));
        // The path form at the start, before a word; the target of a link.
        prompt(*frame).SetText(QStringLiteral("x"));
        QVERIFY(box->InsertDropped({d + "/link"}, PromptBox::DropForm::TargetPath, 0, &skipped));
        QCOMPARE(box->lineEdit()->text(), QLatin1Char('\'') + m_dir->path() + QStringLiteral("/two words' x"));
        QVERIFY(skipped.isEmpty());

        // The keys' forms and the right-button menu: target items only for a single link.
        QCOMPARE(PromptBox::FormForKeys(Qt::ShiftModifier), PromptBox::DropForm::Path);
        QCOMPARE(PromptBox::FormForKeys(Qt::ControlModifier), PromptBox::DropForm::TargetName);
        QCOMPARE(PromptBox::FormForKeys(Qt::AltModifier), PromptBox::DropForm::Name);
        QList<int> offered;
        box->SetDropMenuChooser([&](const QList<int> &items) {
            offered = items;
            return 2102;
        });
        for (const QList<QByteArray> &paths : {QList<QByteArray>{d + "/link"}, QList<QByteArray>{d + "/one"}}) {
            auto *mime = new QMimeData;
            mime->setUrls({QUrl::fromLocalFile(QFile::decodeName(paths.first()))});
            prompt(*frame).SetText(QStringLiteral("cat"));
            QDropEvent drop(QPointF(1, 1), Qt::CopyAction, mime, Qt::RightButton, Qt::NoModifier);
            QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, mime, Qt::RightButton, Qt::NoModifier);
            QApplication::sendEvent(box->lineEdit(), &enter);
            QApplication::sendEvent(box->lineEdit(), &drop);
            const bool link = paths.first().endsWith("link");
            QCOMPARE(offered.contains(2106), link);
            QCOMPARE(offered.contains(2107), link);
            QVERIFY(offered.contains(2105));
            // 2102: the path, in front of "cat" (the caret nearest the left edge).
            QVERIFY2(box->lineEdit()->text().endsWith(QStringLiteral(" cat")), qPrintable(box->lineEdit()->text()));
            QVERIFY(box->lineEdit()->text().startsWith(QFile::decodeName(paths.first()).left(5)));
            delete mime;
        }
    }

    void promptModeInAndOut()
    {
        auto frame = makeFrame();
        CmdStatBar *bar = frame->StatBar();
        FolderPane *a = pane(*frame, 0);
        FolderPane *b = pane(*frame, 1);
        PromptController *ctl = frame->Prompt();
        // The user hid the bar: the mode shows it for the time being and hides it again.
        frame->RunCommand(cmd::StatusbarShow);
        QVERIFY(bar->isHidden());
        QVERIFY(frame->RunCommand(cmd::PromptSwitchTo));
        QVERIFY(ctl->InMode());
        QVERIFY(!bar->isHidden());
        QVERIFY(!bar->IsUserVisible());
        QVERIFY(!a->workFocus);
        QTRY_VERIFY(ctl->HasFocus());
        // The prompt's key table and its place first in the router.
        QCOMPARE(frame->Router().Chain().first(), static_cast<CmdTarget *>(ctl));
        QVERIFY(prompt(*frame).Box()->HasActiveLook());

        // Tab: the other panel becomes active, the mode and the focus stay.
        QVERIFY(frame->RunCommand(cmd::PanelNext));
        QCOMPARE(frame->ActivePanel(), b);
        QVERIFY(ctl->InMode());
        QVERIFY(a->workFocus);
        QVERIFY(!b->workFocus);
        QVERIFY(ctl->HasFocus());

        // Esc (38301 again): out, the bar hidden again, the choice never written as shown.
        QVERIFY(frame->RunCommand(cmd::PromptSwitchTo));
        QVERIFY(!ctl->InMode());
        QVERIFY(bar->isHidden());
        QVERIFY(b->workFocus);
        RegKey key;
        QVERIFY(key.Open(QStringLiteral("Software\\Pellamor\\Korvane\\Control Bars")));
        QCOMPARE(key.QueryDWORD(QStringLiteral("StatusBarVisible")).value_or(7), 0u);

        // A panel taking the focus ends the mode.
        frame->RunCommand(cmd::StatusbarShow);
        QVERIFY(ctl->EnterMode());
        QTRY_VERIFY(ctl->HasFocus());
        b->ViewWidget()->setFocus();
        QVERIFY(!ctl->InMode());
        QVERIFY(!prompt(*frame).Box()->HasActiveLook());
        // Hiding the bar in the mode ends the mode first.
        QVERIFY(ctl->EnterMode());
        frame->RunCommand(cmd::StatusbarShow);
        QVERIFY(!ctl->InMode());
        QVERIFY(bar->isHidden());

        // Switched off: no way in, not even by clicking into the box.
        frame->RunCommand(cmd::StatusbarShow);
        m_app->SetPolicies({QStringLiteral("DisableMenuPromptSwitchTo")});
        QVERIFY(!ctl->EnterMode());
        prompt(*frame).Box()->lineEdit()->setFocus();
        QVERIFY(!ctl->InMode());
        QVERIFY(!ctl->HasFocus());
    }

    void executeLines()
    {
        QDir(m_dir->path()).mkdir(QStringLiteral("sub dir"));
        auto frame = makeFrame();
        PromptController *ctl = frame->Prompt();
        CmdPrompt &pr = prompt(*frame);
        QSignalSpy ran(ctl, &PromptController::lineRun);
        QSignalSpy failedSpy(ctl, &PromptController::lineFailed);
        const auto execute = [&](const QString &line) {
            pr.SetText(line);
            frame->RunCommand(cmd::PromptExecute);
            QTRY_VERIFY_WITH_TIMEOUT(!ctl->IsBusy(), 10000);
        };

        // Runs in the panel's folder; the line tops the history, the prompt empties.
        QVERIFY(ctl->EnterMode());
        execute(QStringLiteral("echo hi > out.txt"));
        QCOMPARE(ran.size(), 1);
        QTRY_VERIFY(QFile::exists(m_dir->path() + QStringLiteral("/out.txt")));
        QCOMPARE(pr.Text(), QString());
        QCOMPARE(pr.Box()->History().at(0), QStringLiteral("echo hi > out.txt"));
        // The user keeps the bar: the mode goes on.
        QVERIFY(ctl->InMode());

        // Not found: the text stays, the shell's words are shown, nothing enters the history.
        {
            MsgRecorder boxes(IDOK);
            execute(QStringLiteral("nosuchcommand_korv_y2 --x"));
            QCOMPARE(failedSpy.size(), 1);
            QCOMPARE(pr.Text(), QStringLiteral("nosuchcommand_korv_y2 --x"));
            QCOMPARE(boxes.texts.size(), 1);
            QVERIFY2(boxes.texts.first().contains(QStringLiteral("nosuchcommand_korv_y2")), qPrintable(boxes.texts.first()));
            QCOMPARE(pr.Box()->History().count(), 1);
        }

        // Again the same line: no duplicate; at most 15 kept.
        execute(QStringLiteral("echo hi > out.txt"));
        QCOMPARE(pr.Box()->History().count(), 1);
        for (int i = 0; i < 16; ++i)
            execute(QStringLiteral("true %1").arg(i));
        QCOMPARE(pr.Box()->History().count(), 15);
        QCOMPARE(pr.Box()->History().at(0), QStringLiteral("true 15"));
        // Stored: a new history list reads the same.
        CSHistList stored;
        stored.Load(QStringLiteral("RunMRU"));
        QCOMPARE(stored.all(), pr.Box()->History().all());

        // An open list gives its highlighted entry and runs nothing.
        pr.SetText(QString());
        pr.Box()->showPopup();
        pr.Box()->view()->setCurrentIndex(pr.Box()->model()->index(2, 0));
        const int before = ran.size();
        frame->RunCommand(cmd::PromptExecute);
        QCOMPARE(pr.Text(), QStringLiteral("true 13"));
        QCOMPARE(ran.size(), before);
        QVERIFY(!pr.Box()->IsDroppedDown());
        // Empty does nothing.
        pr.SetText(QStringLiteral("   "));
        frame->RunCommand(cmd::PromptExecute);
        QVERIFY(!ctl->IsBusy());
        QCOMPARE(ran.size(), before);

        // cd moves the active panel (a child shell would change nothing).
        execute(QStringLiteral("cd 'sub dir'"));
        QCOMPARE(QDir(frame->ActivePanel()->CurrentPath()).canonicalPath(),
                 QDir(m_dir->path() + QStringLiteral("/sub dir")).canonicalPath());
        {
            MsgRecorder boxes(IDOK);
            execute(QStringLiteral("cd /no/such/folder/x"));
            QCOMPARE(pr.Text(), QStringLiteral("cd /no/such/folder/x"));
            QCOMPARE(boxes.texts.size(), 1);
        }

        // Switched off, or with the bar hidden by the user and no prompt mode: nothing runs.
        pr.SetText(QStringLiteral("true policy"));
        m_app->SetPolicies({QStringLiteral("DisableMenuPromptExecute")});
        frame->RunCommand(cmd::PromptExecute);
        QVERIFY(!ctl->IsBusy());
        QCOMPARE(pr.Text(), QStringLiteral("true policy"));
        m_app->SetPolicies({});
        ctl->LeaveMode(true);
        frame->RunCommand(cmd::StatusbarShow);
        frame->RunCommand(cmd::PromptExecute);
        QVERIFY(!ctl->IsBusy());
        QCOMPARE(pr.Text(), QStringLiteral("true policy"));

        // In prompt mode over a hidden bar: the line runs and the mode ends, the bar hides again.
        QVERIFY(ctl->EnterMode());
        execute(QStringLiteral("true hidden"));
        QVERIFY(!ctl->InMode());
        QVERIFY(frame->StatBar()->isHidden());
    }

    void completionOfTheWordUnderTheCaret()
    {
        touch(m_dir->path() + QStringLiteral("/alpha file"));
        touch(m_dir->path() + QStringLiteral("/beta"));
        auto frame = makeFrame();
        PromptController *ctl = frame->Prompt();
        QLineEdit *edit = prompt(*frame).Box()->lineEdit();
        QVERIFY(ctl->EnterMode());
        QTRY_VERIFY(ctl->HasFocus());
        // Relative to the panel's folder; the chosen name goes in quoted.
        QTest::keyClicks(edit, QStringLiteral("cat alp"));
        QTRY_VERIFY_WITH_TIMEOUT(ctl->Completion().IsVisible(), 5000);
        PaneHost *before = frame->ActivePanel();
        QVERIFY(frame->RunCommand(cmd::PanelNext));
        QCOMPARE(edit->text(), QStringLiteral("cat 'alpha file'"));
        QCOMPARE(frame->ActivePanel(), before);
        // An absolute word; then Tab with nothing to complete switches panels, the mode stays.
        QTest::keyClicks(edit, QStringLiteral(" ") + m_dir->path() + QStringLiteral("/be"));
        QTRY_VERIFY_WITH_TIMEOUT(ctl->Completion().IsVisible(), 5000);
        QVERIFY(ctl->Completion().AcceptVisible());
        QCOMPARE(edit->text(), QStringLiteral("cat 'alpha file' ") + m_dir->path() + QStringLiteral("/beta"));
        QVERIFY(frame->RunCommand(cmd::PanelNext));
        QVERIFY(frame->ActivePanel() != before);
        QVERIFY(ctl->InMode());
    }

    void menuHelpGivesThePromptBack()
    {
        auto frame = makeFrame();
        CmdPrompt &pr = prompt(*frame);
        pr.SetText(QStringLiteral("ls -l"), 3);
        frame->StatBar()->showMessage(QStringLiteral("Copy the selected files"));
        QVERIFY(!frame->StatBar()->PromptPane()->isVisible());
        frame->StatBar()->clearMessage();
        QVERIFY(frame->StatBar()->PromptPane()->isVisible());
        QCOMPARE(pr.Text(), QStringLiteral("ls -l"));
        QCOMPARE(pr.Box()->lineEdit()->cursorPosition(), 3);
        // The prompt's own controls give no menu help.
        for (QAction *a : pr.Buttons()->actions())
            QVERIFY(a->statusTip().isEmpty());
        QVERIFY(frame->StatBar()->height() >= pr.MinimumBarHeight());
    }

    void clearUndoAndDeleteWord()
    {
        auto frame = makeFrame();
        CmdPrompt &pr = prompt(*frame);
        PromptController *ctl = frame->Prompt();
        pr.SetText(QStringLiteral("make all"));
        QVERIFY(frame->RunCommand(cmd::PromptClear));
        QCOMPARE(pr.Text(), QString());
        QVERIFY(frame->RunCommand(cmd::PromptUndoInsert));
        QCOMPARE(pr.Text(), QStringLiteral("make all"));

        QVERIFY(ctl->EnterMode());
        QVERIFY(frame->RunCommand(cmd::PromptDeleteWord));
        QCOMPARE(pr.Text(), QStringLiteral("make"));
        pr.SetText(QStringLiteral("make"), 0);
        QVERIFY(frame->RunCommand(cmd::PromptDeleteWord));
        QCOMPARE(pr.Text(), QStringLiteral("make"));

        // Clear over a bar shown only for the mode ends the mode.
        ctl->LeaveMode(true);
        frame->RunCommand(cmd::StatusbarShow);
        QVERIFY(ctl->EnterMode());
        QVERIFY(frame->RunCommand(cmd::PromptClear));
        QVERIFY(!ctl->InMode());
        QVERIFY(frame->StatBar()->isHidden());
        // Hidden by the user: Clear and Undo do nothing.
        pr.SetText(QStringLiteral("keep"));
        frame->RunCommand(cmd::PromptClear);
        frame->RunCommand(cmd::PromptUndoInsert);
        QCOMPARE(pr.Text(), QStringLiteral("keep"));
    }
};

KORV_TEST_MAIN(TestPrompt)
#include "test_prompt.moc"
