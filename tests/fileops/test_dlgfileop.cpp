// The dialog on its own: what it proposes, what it refuses, how it decides about deleting.
#include "fileopsfixture.h"

#include "companion/fileop/trash.h"
#include "companion/histlist.h"
#include "mainframe/histcombo.h"
#include "testmain.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QScopeGuard>

#include <sys/mount.h>

using namespace korv;
using namespace korv::test;

// Each case builds a fresh temporary store, frame and file tree in init, fills the two panels
// through the fixture's show, and opens a dialog for one command with open. It then sets the
// dialog's controls and presses OK or Cancel, and checks what happened: the message boxes
// recorded, the files on disk, the stored options, the engine's journal and the questions the
// engine asked. cleanup waits for any operation the dialog started before it releases the frame,
// the tree and the store.
class TestDlgFileOp : public QObject
{
    Q_OBJECT

private:
    // The frame is built on this store, so cleanup releases the store only after m_f is gone.
    std::unique_ptr<TempStore> m_store;
    std::unique_ptr<FileOpsFrame> m_f;
    // The temporary tree each case builds its folders and files in; path() turns a relative name
    // into a path inside it.
    std::unique_ptr<Tree> m_tree;

    // Shows the dialog without a modal loop, so the test can press its buttons.
    std::unique_ptr<DlgFileOp> open(int command)
    {
        // The dialog works on the fixture's engine, with a setup made for the command, and its
        // parent is the frame window.
        auto dlg = std::make_unique<DlgFileOp>(*m_f->ops, m_f->setup(command), m_f->frame.get());
        // When Prepare returns true the dialog stays hidden; the silent delete case then runs it
        // through RunPrepared instead of pressing OK.
        if (!dlg->Prepare())
            dlg->show();
        return dlg;
    }
    // The click runs the dialog's OK handling at once, so the caller can check visibility and
    // messages straight after it.
    static void pressOk(DlgFileOp &dlg) { control<QPushButton>(&dlg, "ok")->click(); }

private Q_SLOTS:
    void initTestCase() { UseOwnDataHome(); }
    // Runs before every row, so no row sees another row's files, options or engine.
    void init()
    {
        m_store = std::make_unique<TempStore>();
        m_f = std::make_unique<FileOpsFrame>(*m_store);
        m_tree = std::make_unique<Tree>();
        // Every case starts with an empty Trash, so what is found there is that case's doing.
        QDir(QFile::decodeName(homeTrashPath())).removeRecursively();
    }
    void cleanup()
    {
        // Waiting first keeps an operation still running from touching the tree after it is
        // removed; the frame goes before the store it was built on.
        QVERIFY(m_f->waitOperations());
        m_f.reset();
        m_tree.reset();
        m_store.reset();
    }

    // The mask keeps the characters the names share and marks where they differ. For a.txt, b.txt
    // and c.txt only the first character differs, so the mask is "?.txt". For img1.jpg and
    // img22.jpeg the lengths also differ, so each differing run becomes "?*" and the mask is
    // "img?*.jp?*". A copy of several objects proposes "*.*", and a single object proposes its own
    // name.
    void proposedMask_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("selection");
        QTest::newRow("rename three") << int(cmd::FileRename) << QStringList{"a.txt", "b.txt", "c.txt"} << "?.txt"
                                      << "Selection:" << "3 objects";
        QTest::newRow("rename one") << int(cmd::FileRename) << QStringList{"notes.txt"} << "notes.txt" << "File:"
                                    << "notes.txt";
        QTest::newRow("lengths differ") << int(cmd::FileRename) << QStringList{"img1.jpg", "img22.jpeg"}
                                        << "img?*.jp?*" << "Selection:" << "2 objects";
        QTest::newRow("no extensions") << int(cmd::FileRename) << QStringList{"ab", "ac"} << "a?" << "Selection:"
                                       << "2 objects";
        QTest::newRow("copy several") << int(cmd::FileCopy) << QStringList{"a.txt", "b.txt"} << "*.*"
                                      << "Selection:" << "2 objects";
        QTest::newRow("copy folder") << int(cmd::FileCopy) << QStringList{"dir"} << "dir" << "Folder:" << "dir";
    }
    void proposedMask()
    {
        QFETCH(int, command);
        QFETCH(QStringList, files);
        // The folder "dir" is always created, but it is selected only where the row lists it; that
        // name is skipped here so the folder itself is what gets selected.
        m_tree->dirs({"src", "dst", "src/dir"});
        for (const QString &f : files)
            if (f != QLatin1String("dir"))
                m_tree->file("src/" + f);
        // Panel 1 shows dst, which the copy rows expect to see proposed in toFolder; panel 0 holds
        // the selection.
        QVERIFY(m_f->show(1, m_tree->path("dst")));
        QVERIFY(m_f->show(0, m_tree->path("src"), files));
        auto dlg = open(command);
        QTEST(dlg->ProposedMask(), "mask");
        QTEST(control<QComboBox>(dlg.get(), "renameTo")->currentText(), "mask");
        QTEST(control<QLabel>(dlg.get(), "selectionLabel")->text(), "label");
        QTEST(control<QLineEdit>(dlg.get(), "selection")->text(), "selection");
        // A rename also fills the From box with the mask; a copy fills the destination with the
        // other panel's folder instead.
        if (command == cmd::FileRename)
            QTEST(control<QComboBox>(dlg.get(), "renameFrom")->currentText(), "mask");
        else
            QCOMPARE(control<QLineEdit>(dlg.get(), "toFolder")->text(), m_tree->path("dst"));
    }

    // The starting value is checked only while the counter is used, and the counter moves on
    // unless the starting value is to be reused.
    void counterBounds_data()
    {
        // With the counter on, a start outside 0..32767 is refused and the stored value stays at
        // 1. Without the counter, 40000 is never checked: it is stored as typed and the "#" stays
        // in the name. A start of 32767 names the file f32767.txt and stores 32768, the next
        // value. With reuse on, 5 is used and 5 is stored again.
        QTest::addColumn<bool>("counter");
        QTest::addColumn<bool>("reuse");
        QTest::addColumn<int>("start");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<quint32>("stored");
        QTest::newRow("40000 refused") << true << false << 40000 << false << QString() << 1u;
        QTest::newRow("-1 refused") << true << false << -1 << false << QString() << 1u;
        QTest::newRow("40000 without counter") << false << false << 40000 << true << "f#.txt" << 40000u;
        QTest::newRow("32767 used") << true << false << 32767 << true << "f32767.txt" << 32768u;
        QTest::newRow("5 reused") << true << true << 5 << true << "f5.txt" << 5u;
    }
    void counterBounds()
    {
        QFETCH(bool, counter);
        QFETCH(bool, reuse);
        QFETCH(int, start);
        QFETCH(bool, accepted);
        QFETCH(QString, newName);
        QFETCH(quint32, stored);
        // Every message box is answered with OK and its text is kept, so a refusal can be checked
        // without a modal loop.
        MsgRecorder msgs(IDOK);
        m_tree->dirs({"src"});
        m_tree->file("src/a.txt");
        QVERIFY(m_f->show(1, m_tree->path()));
        QVERIFY(m_f->show(0, m_tree->path("src"), {"a.txt"}));
        auto dlg = open(cmd::FileRename);
        control<QCheckBox>(dlg.get(), "autoIncrement")->setChecked(counter);
        control<QCheckBox>(dlg.get(), "reuseStart")->setChecked(reuse);
        control<QSpinBox>(dlg.get(), "startValue")->setValue(start);
        control<QComboBox>(dlg.get(), "renameTo")->setEditText(QStringLiteral("f#.txt"));
        pressOk(*dlg);
        // A refused start value leaves the dialog open; an accepted one closes it.
        QCOMPARE(dlg->isVisible(), !accepted);
        // Checked on both paths: the refused rows expect 1, so a refused value is never written to
        // the options.
        QCOMPARE(m_f->frame->Opts().Num(FrameOpts::RenAutoIncrement), stored);
        if (!accepted) {
            QCOMPARE(msgs.texts, QStringList{"The starting auto-increment value must be between 0 and 32767."});
            QVERIFY(QFile::exists(m_tree->path("src/a.txt")));
            // Nothing was renamed, so the journal holds no folder.
            QVERIFY(!m_f->ops->Journal().HasFolder());
            return;
        }
        QVERIFY(msgs.texts.isEmpty());
        QVERIFY(QFile::exists(m_tree->path("src/" + newName)));
        QCOMPARE(m_f->frame->Opts().IsOn(FrameOpts::RenameAutoIncrement), counter);
        // Exactly one pair, for the one file that was renamed.
        QCOMPARE(m_f->ops->Journal().Pairs().size(), 1);
    }

    // Which questions come before a delete, and what each answer does.
    void deleteDecisions_data()
    {
        // With wipe on, the dialog asks its own "This will erase" question first and the engine
        // asks nothing; answering No keeps the file and leaves the dialog open. A plain or
        // recycling delete asks nothing in the dialog and leaves the confirmation to the engine.
        // In silent mode nobody asks, and the file goes to the Trash even though the row has
        // recycling off. On a volume without a Trash, both answers keep the file and leave the
        // dialog open.
        QTest::addColumn<QString>("where");       // "home", "readonly" (a volume without a Trash)
        QTest::addColumn<bool>("recycle");
        QTest::addColumn<bool>("wipe");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("message");      // the question asked first, by its start
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("engineAsked");  // "confirm", "none"
        QTest::addColumn<QString>("outcome");      // "trash", "gone", "kept"
        QTest::newRow("recycle") << "home" << true << false << false << IDYES << "" << true << "confirm" << "trash";
        QTest::newRow("plain") << "home" << false << false << false << IDYES << "" << true << "confirm" << "gone";
        QTest::newRow("wipe yes") << "home" << false << true << false << IDYES << "This will erase" << true << "none"
                                  << "gone";
        QTest::newRow("wipe no") << "home" << false << true << false << IDNO << "This will erase" << false << "none"
                                 << "kept";
        QTest::newRow("silent") << "home" << false << false << true << IDYES << "" << true << "none" << "trash";
        QTest::newRow("no trash, no") << "readonly" << true << false << false << IDNO
                                      << "Cannot move to the Trash (volume " << false << "none" << "kept";
        QTest::newRow("no trash, yes") << "readonly" << true << false << false << IDYES
                                       << "Cannot move to the Trash (volume " << false << "none" << "kept";
    }
    void deleteDecisions()
    {
        QFETCH(QString, where);
        QFETCH(bool, recycle);
        QFETCH(bool, wipe);
        QFETCH(bool, silent);
        QFETCH(int, answer);
        QFETCH(QString, message);
        QFETCH(bool, closed);
        QFETCH(QString, engineAsked);
        QFETCH(QString, outcome);

        // The home rows delete from src; the read-only row moves the folder to the mounted volume.
        QString folder = m_tree->path("src");
        m_tree->dirs({"src"});
        m_tree->file("src/victim.txt", "secret");
        QByteArray mountPoint;
        if (where == QLatin1String("readonly")) {
            // A read-only volume has no Trash and cannot get one.
            mountPoint = QFile::encodeName(m_tree->path("ro"));
            m_tree->dirs({"ro"});
            // Mounting needs privileges, so the row is skipped where the call fails.
            if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=64k") != 0)
                QSKIP("mounting a tmpfs is not possible here");
            // The file is written while the tmpfs is still writable, and only then is the volume
            // remounted read-only.
            QFile f(m_tree->path("ro/victim.txt"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.close();
            QVERIFY(::mount(nullptr, mountPoint.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0);
            folder = m_tree->path("ro");
            // This is the row's precondition: no Trash can be used for this folder.
            QVERIFY(!CanRecycle(folder));
        }
        // The guard detaches the mount on every exit, including a failed check; mountPoint stays
        // empty for the home rows, so nothing is unmounted there.
        const auto unmount = qScopeGuard([&] {
            if (!mountPoint.isEmpty())
                ::umount2(mountPoint.constData(), MNT_DETACH);
        });

        // The engine's questions are recorded here, and any error question is answered with
        // Cancel.
        PolicyQuestions questions;
        questions.errorAnswer = ErrorChoice::Cancel;
        FileOpEnv env;
        env.questions = &questions;
        m_f->ops->SetEnv(&env);
        MsgRecorder msgs(answer);
        m_f->app.Opts().Set(BoolOpts::Mask(AppOpts::RecycleWithoutAsking), silent);
        // The option is stored the other way round: it is on when the row does not recycle.
        m_f->app.Opts().opts3().Set(BoolOpts::Mask(AppOpts3::DeleteNoRecycle), !recycle);
        m_f->app.Opts().opts3().Set(BoolOpts::Mask(AppOpts3::DeleteWipe), wipe);
        QVERIFY(m_f->show(1, m_tree->path()));
        QVERIFY(m_f->show(0, folder, {"victim.txt"}));

        auto dlg = open(cmd::FileDelete);
        QCOMPARE(dlg->IsSilent(), silent);
        // The silent mode checks the recycle box, which takes the wipe box out of play.
        QCOMPARE(control<QCheckBox>(dlg.get(), "wipe")->isEnabled(), !recycle && !silent);
        // The passes box is usable only for a wipe that neither recycles nor runs silently.
        QCOMPARE(control<QComboBox>(dlg.get(), "passes")->isEnabled(), !recycle && wipe && !silent);
        if (!silent)
            pressOk(*dlg);
        else
            QCOMPARE(dlg->RunPrepared(), int(QDialog::Accepted));
        // Files are checked only after the engine has finished, because the delete runs as an
        // operation.
        QVERIFY(m_f->waitOperations());

        // With no expected message nothing may be shown. Otherwise the first box must begin with
        // the expected text. On failure every text is printed, joined by "|".
        if (message.isEmpty())
            QVERIFY2(msgs.texts.isEmpty(), qPrintable(msgs.texts.join('|')));
        else
            QVERIFY2(!msgs.texts.isEmpty() && msgs.texts.first().startsWith(message), qPrintable(msgs.texts.join('|')));
        QCOMPARE(!dlg->isVisible(), closed);
        bool confirmed = false;
        // The engine counts as having asked if any recorded question was a confirmation or a
        // delete-for-good question.
        for (const PolicyQuestions::Asked &a : std::as_const(questions.asked))
            confirmed |= a.kind == PolicyQuestions::Asked::Confirm || a.kind == PolicyQuestions::Asked::ForGood;
        QCOMPARE(confirmed, engineAsked == QLatin1String("confirm"));

        const QString victim = folder + QStringLiteral("/victim.txt");
        // Trashed objects land in the "files" folder of the home Trash, as the freedesktop layout
        // has it.
        const bool inTrash = QFile::exists(QFile::decodeName(homeTrashPath()) + QStringLiteral("/files/victim.txt"));
        // "kept" leaves the file in place, "trash" finds it in the Trash, and "gone" means it is
        // in neither.
        QCOMPARE(QFile::exists(victim), outcome == QLatin1String("kept"));
        QCOMPARE(inTrash, outcome == QLatin1String("trash"));
        m_f->ops->SetEnv(nullptr);
    }

    // A typed destination is checked where it really leads: relative to the From folder, through
    // "..", through links.
    void destinationPolicy_data()
    {
        // Every typed path is read relative to src, the From folder. "../dst" lands in root/dst,
        // and "sub" creates a new folder under src. "../../outside" leaves root. "out" is a link
        // to outside. "../../root2" starts with the text of root but is not inside it, so a plain
        // prefix comparison must not let it through.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("landed"); // relative to the tree; empty when refused
        QTest::newRow("relative") << "../dst" << "root/dst/a.txt";
        QTest::newRow("relative new folder") << "sub" << "root/src/sub/a.txt";
        QTest::newRow("dot-dot out") << "../../outside" << "";
        QTest::newRow("link out") << "out" << "";
        QTest::newRow("prefix is not a parent") << "../../root2" << "";
    }
    void destinationPolicy()
    {
        QFETCH(QString, typed);
        QFETCH(QString, landed);
        m_tree->dirs({"root/src", "root/dst", "outside", "root2"});
        m_tree->file("root/src/a.txt");
        m_tree->link(m_tree->path("outside"), "root/src/out");
        // Copy destinations are limited to the tree's root folder.
        m_f->app.SetPolicies({}, m_tree->path("root"));
        MsgRecorder msgs(IDOK);
        QVERIFY(m_f->show(1, m_tree->path("root/dst")));
        QVERIFY(m_f->show(0, m_tree->path("root/src"), {"a.txt"}));
        auto dlg = open(cmd::FileCopy);
        control<QLineEdit>(dlg.get(), "toFolder")->setText(typed);
        pressOk(*dlg);
        QVERIFY(m_f->waitOperations());
        if (landed.isEmpty()) {
            QVERIFY(dlg->isVisible());
            // Exactly one message is shown, and the dialog stays open for another try.
            QCOMPARE(msgs.texts.size(), 1);
            QVERIFY2(msgs.texts.first().startsWith(QLatin1String("Cannot copy into the folder ")),
                     qPrintable(msgs.texts.first()));
            // Neither outside target got the file, not even by way of the link.
            QVERIFY(!QFile::exists(m_tree->path("outside/a.txt")));
            QVERIFY(!QFile::exists(m_tree->path("root2/a.txt")));
        } else {
            QVERIFY(!dlg->isVisible());
            QVERIFY2(msgs.texts.isEmpty(), qPrintable(msgs.texts.join('|')));
            QVERIFY(QFile::exists(m_tree->path(landed)));
        }
    }

    // Delete in the open list of either history box takes the highlighted entry out of the
    // stored history too.
    void historyDelete_data()
    {
        // The box to press Delete in, and the name of the stored list it draws on.
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("list");
        QTest::newRow("From") << "renameFrom" << "FileOpSrcMRU";
        QTest::newRow("To") << "renameTo" << "RenameToMRU";
    }
    void historyDelete()
    {
        QFETCH(QString, box);
        QFETCH(QString, list);
        {
            // The list is seeded and stored in its own scope, so it is saved before the dialog
            // loads it. Added as c*, b*, a*, it reads a*, b*, c*, because the entry added last
            // comes first.
            CSHistList h;
            h.Load(list);
            for (const char *e : {"c*", "b*", "a*"})
                h.Add(QLatin1String(e));
            QVERIFY(h.Store());
        }
        m_tree->dirs({"src"});
        m_tree->file("src/a.txt");
        QVERIFY(m_f->show(1, m_tree->path()));
        QVERIFY(m_f->show(0, m_tree->path("src"), {"a.txt"}));
        auto dlg = open(cmd::FileRename);
        // The dialog looks up its box by object name; a rename dialog has both boxes.
        auto *combo = dlg->findChild<CHistComboBox *>(box);
        QVERIFY(combo);
        combo->showPopup();
        QVERIFY(combo->IsDroppedDown());
        // Row 1 is "b*", so after Delete the stored list must read a*, c*.
        combo->view()->setCurrentIndex(combo->model()->index(1, 0));
        QTest::keyClick(combo->view(), Qt::Key_Delete);
        combo->hidePopup();
        // A fresh load from storage shows the entry was removed from the stored history, not only
        // from the box.
        CSHistList stored;
        stored.Load(list);
        QCOMPARE(stored.all(), QStringList({"a*", "c*"}));
    }

    // The placement of each layout is kept under its own name.
    void placementPerLayout()
    {
        m_tree->dirs({"src"});
        m_tree->file("src/a.txt");
        QVERIFY(m_f->show(1, m_tree->path()));
        QVERIFY(m_f->show(0, m_tree->path("src"), {"a.txt"}));
        auto dlg = open(cmd::FileRename);
        // Cancel still saves the placement. The rename layout keeps it under DlgFileOpRen and
        // leaves the generic DlgFileOp entry empty, and the next rename dialog opens at that size.
        dlg->resize(640, 300);
        control<QPushButton>(dlg.get(), "cancel")->click();
        const QRect saved = CResizingDialog::DecodePlacement(m_f->frame->Opts().Bin(FrameOpts::DlgFileOpRen));
        QCOMPARE(saved.size(), QSize(640, 300));
        QVERIFY(m_f->frame->Opts().Bin(FrameOpts::DlgFileOp).isEmpty());
        auto again = open(cmd::FileRename);
        QCOMPARE(again->size(), QSize(640, 300));
    }
};

KORV_TEST_MAIN(TestDlgFileOp)
#include "test_dlgfileop.moc"
