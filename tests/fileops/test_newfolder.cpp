// New Folder (names, paths, the panel's root, what the dialog refuses, the new folder selected) and
// New Junction Point (made, a taken name, a passive folder without a path, the link's deletion).
#include "fileopsfixture.h"

#include "companion/fileop/trash.h"
#include "companion/shell/specialfolders.h"
#include "fileops/fileoppanelpart.h"
#include "fileops/newfolder.h"
#include "mainframe/histcombo.h"
#include "panel/folderbar.h"
#include "panel/foldertreemodel.h"
#include "panel/foldertreepart.h"
#include "testenv.h"
#include "testmain.h"

#include <QSignalSpy>
#include <QTreeView>

#include <QLineEdit>

#include <sys/stat.h>
#include <unistd.h>

using namespace korv;
using namespace korv::test;

namespace {

// stat() follows symlinks, so a link that leads to a folder also counts as a folder here. A path
// that cannot be stat'ed, such as a missing one, gives false.
bool isDir(const QByteArray &path)
{
    struct stat st;
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Types `name` into the dialog that the next command opens and presses OK; a dialog that stays
// open is then cancelled so the test goes on. Returns whether it was still open after OK.
struct DialogRun
{
    // True when the dialog was still the active modal widget right after OK was clicked, which
    // means it refused the input.
    bool stayedOpen = false;
    // Text of the dialog's "1085" line edit when it has one, and empty otherwise. Tests compare it
    // with the folder the command works in.
    QString shownFolder;
};
DialogRun typeAndOk(const char *field, const QString &name, const std::function<void()> &command)
{
    DialogRun run;
    // A zero-delay timer fires only when an event loop handles events, here the dialog's modal
    // loop that command() enters. By then the dialog is the active modal widget.
    QTimer::singleShot(0, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        // No modal widget means the command finished without a dialog, so run keeps its defaults:
        // not open, no folder shown.
        if (!dialog)
            return;
        if (auto *folder = control<QLineEdit>(dialog, "1085"))
            run.shownFolder = folder->text();
        // An editable combo takes the text through setEditText and a plain line edit through
        // setText. The combo lookup comes first.
        if (auto *combo = control<QComboBox>(dialog, field))
            combo->setEditText(name);
        else if (auto *edit = control<QLineEdit>(dialog, field))
            edit->setText(name);
        // The click runs synchronously. If OK accepts, QDialog hides the dialog, and the next line
        // no longer sees it as the active modal widget.
        control<QPushButton>(dialog, "ok")->click();
        run.stayedOpen = QApplication::activeModalWidget() == dialog;
        if (run.stayedOpen)
            QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
    });
    // The command runs the dialog's modal loop, and the timer above fires inside it.
    command();
    return run;
}

} // namespace

// init gives every test function and data row a fresh store, frame and tree. cleanup drops them
// again.
class TestNewFolder : public QObject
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
        // The frame is built from *m_store, so the store must outlive it. cleanup therefore resets
        // m_f before m_store.
        m_f = std::make_unique<FileOpsFrame>(*m_store);
        m_tree = std::make_unique<Tree>();
    }
    void cleanup()
    {
        // Teardown starts only once waitOperations reports success, so no operation still runs
        // while the frame is destroyed.
        QVERIFY(m_f->waitOperations());
        m_f.reset();
        m_tree.reset();
        m_store.reset();
    }

    void makeNewFolder_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("root");      // relative to the tree; empty: none
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("made");      // relative to the tree, must be a folder afterwards
        QTest::addColumn<QString>("topmost");   // relative to the tree
        using R = NewFolderResult;
        // One new folder: it is both the folder made and the topmost one created.
        QTest::newRow("plain") << "Reports" << "" << int(R::Created) << "cur/Reports" << "cur/Reports";
        // Every missing level is created. topmost is the first level that did not exist, "cur/a",
        // not the deepest one.
        QTest::newRow("intermediate folders") << "a/b/c" << "" << int(R::Created) << "cur/a/b/c" << "cur/a";
        // "old" already exists, so the first created level, and so topmost, is "cur/old/new".
        QTest::newRow("under an existing folder") << "old/new" << "" << int(R::Created) << "cur/old/new" << "cur/old/new";
        // The folder already exists, giving Exists. topmost is empty here and is not compared.
        QTest::newRow("existing folder") << "old" << "" << int(R::Exists) << "cur/old" << "";
        // A file named "file" blocks the name. That gives Failed, and the check further down
        // expects EEXIST in r.error.
        QTest::newRow("existing file") << "file" << "" << int(R::Failed) << "" << "";
        QTest::newRow("empty") << "" << "" << int(R::EmptyName) << "" << "";
        // No shell expansion: "~" and "$HOME" end up as literal folder names.
        QTest::newRow("tilde is a name") << "~" << "" << int(R::Created) << "cur/~" << "cur/~";
        QTest::newRow("variable is a name") << "$HOME" << "" << int(R::Created) << "cur/$HOME" << "cur/$HOME";
        // '@' is replaced with the tree's path below, so this becomes an absolute path inside the
        // root "cur".
        QTest::newRow("absolute inside root") << "@/cur/abs" << "cur" << int(R::Created) << "cur/abs" << "cur/abs";
        QTest::newRow("absolute outside root") << "@/outside" << "cur" << int(R::OutsideRoot) << "" << "";
        QTest::newRow("dot-dot out of root") << "../escaped" << "cur" << int(R::OutsideRoot) << "" << "";
        // "cur/out" is a symlink to "elsewhere" (made in makeNewFolder), so "out/x" would resolve
        // outside the root.
        QTest::newRow("link out of root") << "out/x" << "cur" << int(R::OutsideRoot) << "" << "";
        // "old/../sib" lands in cur/sib, inside the root. topmost is left empty, so it is not
        // compared.
        QTest::newRow("dot-dot inside root") << "old/../sib" << "cur" << int(R::Created) << "cur/sib" << "";
    }
    void makeNewFolder()
    {
        QFETCH(QString, typed);
        QFETCH(QString, root);
        QFETCH(int, kind);
        QFETCH(QString, made);
        QFETCH(QString, topmost);
        // Fixture for every row: cur/old, a folder "elsewhere" outside cur, the file cur/file, and
        // cur/out linking to elsewhere.
        m_tree->dirs({"cur/old", "elsewhere"});
        m_tree->file("cur/file");
        m_tree->link(m_tree->path("elsewhere"), "cur/out");
        typed.replace(QLatin1Char('@'), m_tree->path());
        const QByteArray current = QFile::encodeName(m_tree->path("cur"));
        // Rows with an empty root column pass an empty byte array as the root.
        const QByteArray rootPath = root.isEmpty() ? QByteArray() : QFile::encodeName(m_tree->path(root));
        const NewFolderResult r = MakeNewFolder(current, typed, rootPath);
        QCOMPARE(int(r.kind), kind);
        if (!made.isEmpty())
            QVERIFY(isDir(QFile::encodeName(m_tree->path(made))));
        if (!topmost.isEmpty())
            QCOMPARE(r.topmost, QFile::encodeName(m_tree->path(topmost)));
        // Only the "existing file" row expects Failed, and it must carry EEXIST.
        if (kind == NewFolderResult::Failed)
            QCOMPARE(r.error, EEXIST);
        // Nothing was made outside the root.
        QVERIFY(!QFileInfo::exists(m_tree->path("outside")));
        // These three paths are where the refused rows would have created something. Every row
        // checks they stay absent.
        QVERIFY(!QFileInfo::exists(m_tree->path("escaped")));
        QVERIFY(!QFileInfo::exists(m_tree->path("elsewhere/x")));
    }

    void nonUtf8Folder()
    {
        // The name ends in byte 0xE9, which is not valid UTF-8 on its own. So the path is built
        // and compared as raw bytes, never through QString.
        const QByteArray current = QFile::encodeName(m_tree->path()) + "/caf\xe9";
        QVERIFY(::mkdir(current.constData(), 0777) == 0);
        const NewFolderResult r = MakeNewFolder(current, QStringLiteral("inner"), {});
        QCOMPARE(int(r.kind), int(NewFolderResult::Created));
        QVERIFY(isDir(current + "/inner"));
        QCOMPARE(r.topmost, current + "/inner");
    }

    // The dialog: the refusals keep it open with their messages; OK makes the folder, stores the
    // history and the panel selects what was made.
    void dialogFlow()
    {
        m_tree->dirs({"cur/old"});
        // Panel 0 shows cur and panel 1 the tree root. The command works in panel 0, as
        // shownFolder confirms.
        QVERIFY(m_f->show(0, m_tree->path("cur")));
        QVERIFY(m_f->show(1, m_tree->path()));
        // Messages accumulate across the three runs, so their indexes 0 and 1 belong to the first
        // two refusals.
        MsgRecorder msgs;
        const auto run = [&] { m_f->frame->RunCommand(cmd::NewFolder); };

        // An empty name is refused, and the dialog shows panel 0's folder.
        DialogRun r = typeAndOk("1086", QString(), run);
        QVERIFY(r.stayedOpen);
        QCOMPARE(r.shownFolder, m_tree->path("cur"));
        QCOMPARE(msgs.texts.value(0), QStringLiteral("Please enter a name for the new folder to create."));

        r = typeAndOk("1086", QStringLiteral("old"), run);
        QVERIFY(r.stayedOpen);
        QCOMPARE(msgs.texts.value(1), QStringLiteral("The folder 'old' already exists."));

        // A nested name is accepted without any new message, so the count stays 2.
        r = typeAndOk("1086", QStringLiteral("fresh/deeper"), run);
        QVERIFY(!r.stayedOpen);
        QCOMPARE(msgs.texts.size(), 2);
        QVERIFY(QFileInfo(m_tree->path("cur/fresh/deeper")).isDir());
        ViewFrame &panel = m_f->panel(0);
        // The panel focuses "fresh", the topmost folder created, not "deeper". The wait allows up
        // to 5000 ms for the selection to appear.
        QVERIFY(QTest::qWaitFor([&] {
            return panel.SelectedCount() == 1 && panel.View().focusedItemName() == QLatin1String("fresh");
        }, 5000));
        // A new CHistComboBox initialised with the "NewFolderMRU" key reads back the stored
        // history. Its current text is the last accepted input.
        CHistComboBox probe;
        probe.Init(QStringLiteral("NewFolderMRU"), 0);
        QCOMPARE(probe.currentText(), QStringLiteral("fresh/deeper"));
    }

    void newFolderRefusedOutsideRoot()
    {
        m_tree->dirs({"root/cur"});
        // Confines the panels to "root". The absolute path typed below lies outside it, so it must
        // be refused with exactly one message.
        m_f->app.SetPolicies({}, m_tree->path("root"));
        QVERIFY(m_f->show(0, m_tree->path("root/cur")));
        MsgRecorder msgs;
        const DialogRun r = typeAndOk("1086", m_tree->path("escaped"), [&] { m_f->frame->RunCommand(cmd::NewFolder); });
        QVERIFY(r.stayedOpen);
        QVERIFY(!QFileInfo::exists(m_tree->path("escaped")));
        QCOMPARE(msgs.texts.size(), 1);
    }

    // With the keyboard in the folder tree, New Folder works in the tree's folder: the panel goes
    // there first. A tree folder that is gone ends the command before any dialog.
    void treeStep()
    {
        m_tree->dirs({"list", "treeFolder", "vanished"});
        QVERIFY(m_f->show(0, m_tree->path("list")));
        ViewFrame &panel = m_f->panel(0);
        FolderTreePart *part = panel.FindPart<FolderTreePart>();
        FolderTreeModel &model = part->Bar().Model();
        // Roots the folder tree at the tree's top. fetchMore starts listing it, and the spy is
        // created before that so the listed signal cannot be missed.
        model.setRoot(m_tree->pidl());
        QSignalSpy listed(&model, &FolderTreeModel::listed);
        model.fetchMore(model.rootIndex());
        // The root may already be listed; otherwise wait up to 5000 ms for the signal.
        QVERIFY(model.isListed(model.rootIndex()) || listed.wait(5000));
        // Selects a folder in the tree and gives the tree keyboard focus, which makes New Folder
        // act in that folder. find must match exactly.
        const auto select = [&](const QString &name) {
            bool exact = false;
            const QModelIndex i = model.find(m_tree->pidl(name), &exact);
            QVERIFY(exact);
            part->Bar().Tree()->setCurrentIndex(i);
            part->SetTreeFocus(true);
        };
        MsgRecorder msgs;
        select(QStringLiteral("treeFolder"));
        const DialogRun r = typeAndOk("1086", QStringLiteral("made"), [&] { m_f->frame->RunCommand(cmd::NewFolder); });
        QVERIFY(!r.stayedOpen);
        // The dialog shows the tree's folder, not the panel's "list".
        QCOMPARE(r.shownFolder, m_tree->path("treeFolder"));
        QVERIFY(QFileInfo(m_tree->path("treeFolder/made")).isDir());
        // The panel moved to treeFolder and focus left the tree.
        QCOMPARE(PIDL::CompareAbs(panel.CurrentFolder(), m_tree->pidl("treeFolder")), 0);
        QVERIFY(!part->HasTreeFocus());

        select(QStringLiteral("vanished"));
        // Removing the folder after selecting it leaves the tree pointing at a folder that no
        // longer exists.
        QVERIFY(QDir().rmdir(m_tree->path("vanished")));
        bool opened = false;
        // Flags any modal dialog that opens and closes it, so a wrongly opened dialog cannot block
        // the test.
        QTimer::singleShot(0, [&] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                opened = true;
                QMetaObject::invokeMethod(w, "reject", Qt::QueuedConnection);
            }
        });
        m_f->frame->RunCommand(cmd::NewFolder);
        QVERIFY(!opened);
        // The panel stays in treeFolder, the folder the previous step moved it to.
        QCOMPARE(PIDL::CompareAbs(panel.CurrentFolder(), m_tree->pidl("treeFolder")), 0);
    }

    void junctionPoint()
    {
        m_tree->dirs({"active", "target/sub"});
        m_tree->file("target/keep.txt", "kept");
        QVERIFY(m_f->show(0, m_tree->path("active")));
        // Panel 1 shows "target", and the link made in panel 0 must lead to that folder.
        QVERIFY(m_f->show(1, m_tree->path("target")));
        MsgRecorder msgs;
        const auto run = [&] { m_f->frame->RunCommand(cmd::NewJunctionPoint); };

        // The name comes prefilled with the target's.
        DialogRun r = typeAndOk("none", QString(), run);
        QVERIFY(!r.stayedOpen);
        // The link was named after the target, active/target, and leads to the tree's "target"
        // folder.
        QCOMPARE(korv::test::linkTarget(m_tree->path("active/target")), QFile::encodeName(m_tree->path("target")));
        ViewFrame &panel = m_f->panel(0);
        QVERIFY(QTest::qWaitFor([&] { return panel.View().focusedItemName() == QLatin1String("target"); }, 5000));

        // A taken name is refused and nothing is replaced; so are names that are no single entry.
        m_tree->file("active/taken", "mine");
        // Each of these names must keep the dialog open and add exactly one message: an existing
        // file, an empty name, ".", "..", a name with a slash, and "/".
        for (const QString &bad : {QStringLiteral("taken"), QString(), QStringLiteral("."), QStringLiteral(".."),
                                   QStringLiteral("a/b"), QStringLiteral("/")}) {
            // Counting from the current size checks the one-message rule separately for each name.
            const int before = int(msgs.texts.size());
            r = typeAndOk("name", bad, run);
            QVERIFY2(r.stayedOpen, qPrintable(bad));
            QCOMPARE(int(msgs.texts.size()), before + 1);
        }
        // The refused "taken" still holds "mine", so nothing replaced it.
        QFile taken(m_tree->path("active/taken"));
        QVERIFY(taken.open(QIODevice::ReadOnly));
        QCOMPARE(taken.readAll(), QByteArray("mine"));

        // Deleting the link for good leaves the folder it led to as it was.
        QVERIFY(m_f->show(0, m_tree->path("active"), {"target"}));
        // Deleting the link must remove only the link itself, which the three checks after it
        // confirm.
        panel.FindPart<FileOpPanelPart>()->DeleteRequested(panel.Selection(1), false);
        QVERIFY(!QFileInfo::exists(m_tree->path("active/target")));
        QVERIFY(QFileInfo(m_tree->path("target/sub")).isDir());
        QVERIFY(QFileInfo::exists(m_tree->path("target/keep.txt")));
    }

    void junctionToVirtualPassive()
    {
        m_tree->dirs({"active"});
        QVERIFY(m_f->show(0, m_tree->path("active")));
        // An empty PIDL gives panel 1 a folder without a file system path, so there is nothing for
        // a link to lead to.
        QVERIFY(m_f->panel(1).BrowseTo(PIDL()));
        MsgRecorder msgs;
        bool opened = false;
        QTimer::singleShot(0, [&] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                opened = true;
                QMetaObject::invokeMethod(w, "reject", Qt::QueuedConnection);
            }
        });
        m_f->frame->RunCommand(cmd::NewJunctionPoint);
        // The command ends before any dialog, with exactly one message.
        QVERIFY(!opened);
        QCOMPARE(msgs.texts.size(), 1);
        // QDir::System also lists broken symlinks, so a half-made link would make this list
        // non-empty.
        QVERIFY(QDir(m_tree->path("active")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).isEmpty());
    }

    // The second panel may be confined elsewhere than the first: a link from the first panel's
    // root to the second's folder would lead out of it, and is refused.
    void junctionTargetOutsideRoot()
    {
        m_tree->dirs({"root0/active", "root1/shown"});
        // Panel 0 is confined to root0 and panel 1 to root1. A link in root0/active to root1/shown
        // would lead out of panel 0's root.
        m_f->app.SetPolicies({}, m_tree->path("root0"), m_tree->path("root1"));
        QVERIFY(m_f->show(0, m_tree->path("root0/active")));
        QVERIFY(m_f->show(1, m_tree->path("root1/shown")));
        MsgRecorder msgs;
        const DialogRun r = typeAndOk("name", QStringLiteral("way"), [&] { m_f->frame->RunCommand(cmd::NewJunctionPoint); });
        QVERIFY(r.stayedOpen);
        QCOMPARE(msgs.texts.size(), 1);
        QVERIFY(!QFileInfo::exists(m_tree->path("root0/active/way")));
    }
};

KORV_TEST_MAIN(TestNewFolder)
#include "test_newfolder.moc"
