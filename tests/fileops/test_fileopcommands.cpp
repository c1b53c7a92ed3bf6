// The commands as the menu runs them: worker-thread completion, the silent recycle mode, the
// rename journal and its undo, the view's Delete, and the virtual-folder variant.
#include "fileopsfixture.h"

#include "companion/fileop/coreio.h"
#include "companion/fileop/trash.h"
#include "companion/shell/dataobject.h"
#include "companion/shell/specialfolders.h"
#include "fileops/renamejournal.h"
#include "settings/appopts.h"
#include "testmain.h"

#include <QAbstractItemView>
#include <QClipboard>

using namespace korv;
using namespace korv::test;

namespace {

// Makes every rename fail, as a volume that refuses changes would.
class FailRenames : public IoFaultHook
{
public:
    int fault(IoCall call, const QByteArray &, qint64, qint64 *) override
    {
        return call == IoCall::Rename || call == IoCall::Unlink ? EIO : 0;
    }
};

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

class TestFileOpCommands : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TempStore> m_store;
    std::unique_ptr<FileOpsFrame> m_f;
    std::unique_ptr<Tree> m_tree;

private Q_SLOTS:
    void initTestCase() { UseOwnDataHome(); }
    void init()
    {
        m_store = std::make_unique<TempStore>();
        m_f = std::make_unique<FileOpsFrame>(*m_store);
        m_tree = std::make_unique<Tree>();
        QDir(QFile::decodeName(homeTrashPath())).removeRecursively();
    }
    void cleanup()
    {
        QVERIFY(m_f->waitOperations());
        m_f.reset();
        m_tree.reset();
        m_store.reset();
    }

    void withoutSelection_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("verb");
        QTest::newRow("copy") << int(cmd::FileCopy) << "copy";
        QTest::newRow("rename") << int(cmd::FileRename) << "rename";
        QTest::newRow("delete") << int(cmd::FileDelete) << "delete";
    }
    void withoutSelection()
    {
        QFETCH(int, command);
        QFETCH(QString, verb);
        m_tree->file("a.txt");
        QVERIFY(m_f->show(0, m_tree->path()));
        MsgRecorder msgs(IDOK);
        QVERIFY(m_f->frame->RunCommand(command));
        QCOMPARE(msgs.texts, QStringList{"Please select the files and/or folders you want to " + verb + " first."});
        // The policy silences the command altogether.
        const char *policy = command == cmd::FileCopy ? "DisableMenuCommandCopy"
                           : command == cmd::FileRename ? "DisableMenuCommandRename"
                                                        : "DisableMenuCommandDelete";
        m_f->app.SetPolicies({QString::fromLatin1(policy)});
        m_f->frame->RunCommand(command);
        QCOMPARE(msgs.texts.size(), 1);
    }

    // After a Move on a worker thread, the item that followed the selection has the focus.
    void moveFocusesFollower()
    {
        m_tree->dirs({"src", "dst"});
        for (const char *n : {"a.txt", "b.txt", "c.txt"})
            m_tree->file(QStringLiteral("src/") + QLatin1String(n));
        QVERIFY(m_f->show(1, m_tree->path("dst")));
        QVERIFY(m_f->show(0, m_tree->path("src"), {"b.txt"}));
        m_f->frame->SetActivePanel(&m_f->panel(0), true);
        pressOkWhenShown();
        m_f->frame->RunCommand(cmd::FileMove);
        QVERIFY(m_f->waitOperations());
        QVERIFY(QFile::exists(m_tree->path("dst/b.txt")));
        QVERIFY(!QFile::exists(m_tree->path("src/b.txt")));
        QTRY_COMPARE(m_f->panel(0).View().focusedItemName(), QStringLiteral("c.txt"));
    }

    // Copy and Move name their copies by the Rename To box: one object by the typed name, several
    // by the mask, "#" by the counter; an existing name is only replaced at the user's word, and
    // what was left out is told.
    void renameTo_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<bool>("counter");
        QTest::addColumn<QStringList>("arrived"); // the destination folder afterwards, "old.txt" there before
        QTest::addColumn<QStringList>("left");    // the source folder afterwards
        QTest::addColumn<QString>("message");     // the start of what the user is told
        const QStringList ab{"a.txt", "b.txt"};
        QTest::newRow("copy, new name") << int(cmd::FileCopy) << QStringList{"a.txt"} << "report.txt" << false
                                        << QStringList{"old.txt", "report.txt"} << QStringList{"a.txt"} << "";
        QTest::newRow("move, new name") << int(cmd::FileMove) << QStringList{"a.txt"} << "report.txt" << false
                                        << QStringList{"old.txt", "report.txt"} << QStringList{} << "";
        QTest::newRow("copy, *.bak") << int(cmd::FileCopy) << ab << "*.bak" << false << QStringList{"a.bak", "b.bak", "old.txt"}
                                     << ab << "";
        QTest::newRow("move, *.bak") << int(cmd::FileMove) << ab << "*.bak" << false << QStringList{"a.bak", "b.bak", "old.txt"}
                                     << QStringList{} << "";
        QTest::newRow("copy, counter") << int(cmd::FileCopy) << ab << "f##.txt" << true
                                       << QStringList{"f07.txt", "f08.txt", "old.txt"} << ab << "";
        QTest::newRow("move, # without counter") << int(cmd::FileMove) << ab << "*#.txt" << false
                                                 << QStringList{"a#.txt", "b#.txt", "old.txt"} << QStringList{} << "";
        QTest::newRow("copy onto existing") << int(cmd::FileCopy) << QStringList{"a.txt"} << "old.txt" << false
                                            << QStringList{"old.txt"} << QStringList{"a.txt"}
                                            << "Not everything was copied: 1 object(s)";
        QTest::newRow("move onto existing") << int(cmd::FileMove) << ab << "old.txt" << false
                                            << QStringList{"old.txt"} << ab << "Not everything was moved: 2 object(s)";
    }
    void renameTo()
    {
        QFETCH(int, command);
        QFETCH(QStringList, files);
        QFETCH(QString, mask);
        QFETCH(bool, counter);
        QFETCH(QString, message);
        m_tree->dirs({"src", "dst"});
        for (const QString &f : files)
            m_tree->file("src/" + f, f.toUtf8());
        m_tree->file("dst/old.txt", "old");
        m_f->frame->Opts().Set(BoolOpts::Mask(FrameOpts::RenameAutoIncrement), counter);
        m_f->frame->Opts().SetNum(FrameOpts::RenAutoIncrement, 7);
        m_f->frame->Opts().Set(BoolOpts::Mask(FrameOpts::RenameReuseStart), false);
        PolicyQuestions questions; // replacing: No
        FileOpEnv env;
        env.questions = &questions;
        m_f->ops->SetEnv(&env);
        QVERIFY(m_f->show(1, m_tree->path("dst")));
        QVERIFY(m_f->show(0, m_tree->path("src"), files));
        m_f->frame->SetActivePanel(&m_f->panel(0), true);
        MsgRecorder msgs(IDOK);
        pressOkWhenShown([&](QWidget *dlg) { control<QComboBox>(dlg, "renameTo")->setEditText(mask); });
        m_f->frame->RunCommand(command);
        QVERIFY(m_f->waitOperations());
        m_f->ops->SetEnv(nullptr);

        const QStringList arrived = QDir(m_tree->path("dst")).entryList(QDir::Files, QDir::Name);
        QTEST(arrived, "arrived");
        QTEST(QDir(m_tree->path("src")).entryList(QDir::Files, QDir::Name), "left");
        QCOMPARE(readAll(m_tree->path("dst/old.txt")), QByteArray("old"));
        // The first object's copy is the first name made, and holds what it held.
        QStringList made = arrived;
        made.removeAll(QStringLiteral("old.txt"));
        if (!made.isEmpty())
            QCOMPARE(readAll(m_tree->path("dst/" + made.first())), files.first().toUtf8());
        QCOMPARE(questions.asked.size(), message.isEmpty() ? 0 : int(files.size()));
        if (message.isEmpty())
            QVERIFY2(msgs.texts.isEmpty(), qPrintable(msgs.texts.join('|')));
        else
            QVERIFY2(msgs.texts.size() == 1 && msgs.texts.first().startsWith(message), qPrintable(msgs.texts.join('|')));
        if (counter)
            QCOMPARE(m_f->frame->Opts().Num(FrameOpts::RenAutoIncrement), 9u);
    }

    // A worker's failure is reported when it completes: a folder cannot be copied into itself.
    void workerErrorReported()
    {
        m_tree->dirs({"src/dir"});
        QVERIFY(m_f->show(1, m_tree->path()));
        QVERIFY(m_f->show(0, m_tree->path("src"), {"dir"}));
        MsgRecorder msgs(IDOK);
        pressOkWhenShown([this](QWidget *dlg) {
            control<QLineEdit>(dlg, "toFolder")->setText(m_tree->path("src/dir/inner"));
        });
        m_f->frame->RunCommand(cmd::FileCopy);
        QVERIFY(m_f->waitOperations());
        QTRY_COMPARE(msgs.texts.size(), 1);
        QVERIFY2(msgs.texts.first().startsWith(QLatin1String("Cannot copy folder")), qPrintable(msgs.texts.first()));
    }

    // In the silent recycle mode a failure is told and nothing is left waiting unseen.
    void silentRecycleFailureCloses()
    {
        m_tree->dirs({"src"});
        m_tree->file("src/a.txt");
        QVERIFY(m_f->show(1, m_tree->path()));
        QVERIFY(m_f->show(0, m_tree->path("src"), {"a.txt"}));
        m_f->app.Opts().Set(BoolOpts::Mask(AppOpts::RecycleWithoutAsking), true);
        FailRenames hook;
        CoreIO io(&hook);
        PolicyQuestions questions;
        FileOpEnv env;
        env.io = &io;
        env.questions = &questions;
        m_f->ops->SetEnv(&env);
        MsgRecorder msgs(IDOK);
        bool modalSeen = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            // A window left waiting would hang the run: it is noted, and closed.
            if (QWidget *w = QApplication::activeModalWidget()) {
                modalSeen = true;
                QMetaObject::invokeMethod(w, "reject", Qt::QueuedConnection);
            }
        });
        watch.start(0);
        m_f->frame->RunCommand(cmd::FileDelete);
        watch.stop();
        m_f->ops->SetEnv(nullptr);
        QVERIFY(!modalSeen);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QVERIFY(QFile::exists(m_tree->path("src/a.txt")));
        QVERIFY(!questions.asked.isEmpty());
        // The settings of a silent run are not written back.
        QVERIFY(!m_f->app.Opts().opts3().IsOn(AppOpts3::DeleteNoRecycle));

        // Holding Ctrl shows the dialog instead.
        m_f->modifiers = Qt::ControlModifier;
        QString shown;
        QTimer::singleShot(0, [&] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                shown = w->windowTitle();
                QMetaObject::invokeMethod(w, "reject", Qt::QueuedConnection);
            }
        });
        m_f->frame->RunCommand(cmd::FileDelete);
        QCOMPARE(shown, QStringLiteral("Delete"));
    }

    // Undo renames back, newest first, never over an object made since; a second Undo is not ours.
    void undoRename()
    {
        m_tree->dirs({"src"});
        for (const char *n : {"a.txt", "b.txt", "c.txt"})
            m_tree->file(QStringLiteral("src/") + QLatin1String(n), n);
        QVERIFY(m_f->show(1, m_tree->path()));
        QVERIFY(m_f->show(0, m_tree->path("src"), {"a.txt", "b.txt", "c.txt"}));
        pressOkWhenShown([](QWidget *dlg) { control<QComboBox>(dlg, "renameTo")->setEditText("*.bak"); });
        m_f->frame->RunCommand(cmd::FileRename);
        QVERIFY(QFile::exists(m_tree->path("src/a.bak")));
        QCOMPARE(m_f->ops->Journal().Pairs().size(), 3);
        CmdState state;
        QVERIFY(m_f->ops->OnUpdateCommand(cmd::FileUndo, state) && state.enabled);

        // Made under an old name in the meantime: it stays, and its pair is reported.
        m_tree->file("src/b.txt", "new");
        MsgRecorder msgs(IDOK);
        QVERIFY(m_f->frame->RunCommand(cmd::FileUndo));
        QTRY_VERIFY(!m_f->ops->Journal().HasFolder());
        QCOMPARE(readAll(m_tree->path("src/a.txt")), QByteArray("a.txt"));
        QCOMPARE(readAll(m_tree->path("src/c.txt")), QByteArray("c.txt"));
        QCOMPARE(readAll(m_tree->path("src/b.txt")), QByteArray("new"));
        QCOMPARE(readAll(m_tree->path("src/b.bak")), QByteArray("b.txt"));
        QCOMPARE(msgs.texts.size(), 1);
        QVERIFY(msgs.texts.first().contains(QLatin1String("'b.bak' could not be renamed back to 'b.txt'")));

        // The second Undo goes to the view, which keeps no undo: nothing changes.
        QVERIFY(m_f->panel(0).OnCommand(0x701B));
        QTest::qWait(20);
        QVERIFY(m_f->ops->OnUpdateCommand(cmd::FileUndo, state) && !state.enabled);
        QVERIFY(QFile::exists(m_tree->path("src/b.bak")));
    }

    // A chain of renames comes undone only newest first.
    void undoOrder()
    {
        m_tree->file("one", "1");
        m_tree->file("two", "2");
        // The engine renamed "two" to "three" first, then "one" to "two".
        QVERIFY(QFile::rename(m_tree->path("two"), m_tree->path("three")));
        QVERIFY(QFile::rename(m_tree->path("one"), m_tree->path("two")));
        RenameJournal journal;
        journal.Start(QFile::encodeName(m_tree->path()));
        journal.Add("two", "three");
        journal.Add("one", "two");
        QCOMPARE(journal.Undo(), 2);
        QCOMPARE(readAll(m_tree->path("one")), QByteArray("1"));
        QCOMPARE(readAll(m_tree->path("two")), QByteArray("2"));
        QVERIFY(!QFile::exists(m_tree->path("three")));
        QVERIFY(!journal.HasFolder());
    }

    // Ctrl+Z in the list undoes the journalled rename; the view's Delete goes through the engine
    // and then focuses the item after the deleted ones.
    void viewKeys()
    {
        m_tree->dirs({"src"});
        for (const char *n : {"a.txt", "b.txt", "c.txt"})
            m_tree->file(QStringLiteral("src/") + QLatin1String(n));
        QVERIFY(m_f->show(1, m_tree->path()));
        QVERIFY(m_f->show(0, m_tree->path("src"), {"a.txt"}));
        QVERIFY(QFile::rename(m_tree->path("src/a.txt"), m_tree->path("src/x.txt")));
        m_f->ops->Journal().Start(QFile::encodeName(m_tree->path("src")));
        m_f->ops->Journal().Add("a.txt", "x.txt");
        QTest::keyClick(static_cast<QWidget *>(m_f->panel(0).View().currentView()), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(QFile::exists(m_tree->path("src/a.txt")));
        QVERIFY(!m_f->ops->Journal().HasFolder());

        QTRY_VERIFY(m_f->panel(0).View().selectByName(QStringLiteral("b.txt")));
        MsgRecorder msgs(IDOK);
        PolicyQuestions questions;
        FileOpEnv env;
        env.questions = &questions;
        m_f->ops->SetEnv(&env);
        QTest::keyClick(static_cast<QWidget *>(m_f->panel(0).View().currentView()), Qt::Key_Delete, Qt::ShiftModifier);
        m_f->ops->SetEnv(nullptr);
        QVERIFY(!QFile::exists(m_tree->path("src/b.txt")));
        QCOMPARE(questions.asked.size(), 1); // the engine's own confirmation
        QTRY_COMPARE(m_f->panel(0).View().focusedItemName(), QStringLiteral("c.txt"));
        QVERIFY(msgs.texts.isEmpty());
    }

    // In a virtual folder the clipboard note comes first; No changes nothing at all.
    void virtualNote_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("copied");
        QTest::addColumn<quint32>("dontShowAgain");
        QTest::newRow("no, ticked") << (IDNO | MsgResponderTicked) << false << 0u;
        QTest::newRow("yes, ticked") << (IDYES | MsgResponderTicked) << true << quint32(AppOpts::kDsaFileOpVirtualHint);
        QTest::newRow("yes") << IDYES << true << 0u;
    }
    void virtualNote()
    {
        QFETCH(int, answer);
        QFETCH(bool, copied);
        QFETCH(quint32, dontShowAgain);
        m_tree->dirs({"dst"});
        m_tree->file("gone.txt", "kept in the Trash");
        {
            // Something in the Trash to copy out of it (never a volume: that would copy a disk).
            ID_List items;
            items.Init({m_tree->pidl("gone.txt")});
            FileOpSrcData src{nullptr, &items};
            PolicyQuestions questions;
            FileOpEnv env;
            env.questions = &questions;
            QVERIFY(FileOp_DoWork(nullptr, FileOp::Delete, kFileOpDefaultFlags | FOF_NOCONFIRMATION,
                                  FileOpSrcType::DataObject, &src, {}, {}, {}, nullptr, nullptr, nullptr, nullptr,
                                  &env));
        }
        QVERIFY(m_f->show(1, m_tree->path("dst")));
        ViewFrame &p = m_f->panel(0);
        QVERIFY(p.BrowseTo(PIDL::desktopItem(PIDL::kTrashId)));
        QVERIFY(waitListed(p));
        QTRY_VERIFY(p.View().selectByName(QStringLiteral("gone.txt")));
        m_f->frame->SetActivePanel(&p, true);
        QApplication::clipboard()->clear();
        MsgRecorder msgs(answer);
        QString title;
        pressOkWhenShown([&](QWidget *dlg) { title = dlg->objectName(); });
        m_f->frame->RunCommand(cmd::FileCopy);
        QCOMPARE(title, QStringLiteral("DlgFileOpVirtual"));
        QCOMPARE(msgs.texts.size(), 1);
        QVERIFY(msgs.texts.first().startsWith(QLatin1String("Note: This operation does not preserve")));
        QCOMPARE(m_f->app.Opts().Num(AppOpts::DontShowAgain) & AppOpts::kDsaFileOpVirtualHint, dontShowAgain);
        QCOMPARE(m_f->ops->ActivePanel() == &m_f->panel(1), copied);
        if (copied)
            QTRY_COMPARE(readAll(m_tree->path("dst/gone.txt")), QByteArray("kept in the Trash"));
        QVERIFY(m_f->waitOperations());
        QVERIFY(QFile::exists(m_tree->path("dst/gone.txt")) == copied);
    }

    // The Trash refuses Cut: a Move from it pastes nothing, whatever the clipboard held before
    // (here a cut made elsewhere), leaves the panels as they are and says why.
    void virtualMoveRefusedPastesNothing()
    {
        m_tree->dirs({"dst", "elsewhere"});
        m_tree->file("gone.txt", "in the Trash");
        m_tree->file("elsewhere/cut.txt", "cut elsewhere");
        {
            ID_List items;
            items.Init({m_tree->pidl("gone.txt")});
            FileOpSrcData src{nullptr, &items};
            PolicyQuestions questions;
            FileOpEnv env;
            env.questions = &questions;
            QVERIFY(FileOp_DoWork(nullptr, FileOp::Delete, kFileOpDefaultFlags | FOF_NOCONFIRMATION,
                                  FileOpSrcType::DataObject, &src, {}, {}, {}, nullptr, nullptr, nullptr, nullptr,
                                  &env));
        }
        QVERIFY(m_f->show(1, m_tree->path("dst")));
        ViewFrame &p = m_f->panel(0);
        QVERIFY(p.BrowseTo(PIDL::desktopItem(PIDL::kTrashId)));
        QVERIFY(waitListed(p));
        QTRY_VERIFY(p.View().selectByName(QStringLiteral("gone.txt")));
        m_f->frame->SetActivePanel(&p, true);
        QApplication::clipboard()->setMimeData(
            makeFilesMimeData({QFile::encodeName(m_tree->path("elsewhere/cut.txt"))}, true));
        MsgRecorder msgs(IDYES);
        pressOkWhenShown();
        m_f->frame->RunCommand(cmd::FileMove);
        QTest::qWait(200); // a paste would have been posted by now
        QVERIFY(m_f->waitOperations());

        QCOMPARE(msgs.texts.size(), 2);
        QVERIFY(msgs.texts.first().startsWith(QLatin1String("Note: This operation does not preserve")));
        QVERIFY2(msgs.texts.at(1).startsWith(QLatin1String("Cannot move the selected objects out of ")),
                 qPrintable(msgs.texts.at(1)));
        QCOMPARE(m_f->ops->ActivePanel(), &p);
        QVERIFY(QDir(m_tree->path("dst")).isEmpty());
        QCOMPARE(readAll(m_tree->path("elsewhere/cut.txt")), QByteArray("cut elsewhere"));
        QVERIFY(QFile::exists(QFile::decodeName(homeTrashPath()) + QStringLiteral("/files/gone.txt")));
    }
};

KORV_TEST_MAIN(TestFileOpCommands)
#include "test_fileopcommands.moc"
