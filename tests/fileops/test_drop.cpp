// Drops onto a panel: the decision (mode, origin, file system, option, keys, count -> effect and
// menu), drops carried out by the engine on real files, and drop data as other programs write it.
#include "fileopsfixture.h"

#include "companion/shell/dataobject.h"
#include "companion/shell/namespace.h"
#include "companion/shell/trashstore.h"
#include "fileops/dropdecision.h"
#include "fileops/droppart.h"
#include "testenv.h"
#include "testmain.h"

#include <QDropEvent>
#include <QMimeData>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTreeView>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace korv;
using namespace korv::test;

// Tests how a panel takes drops at three levels. First come the pure decision functions over a
// DropFacts value: which effect applies, whether a menu is shown, and the menu's order. Next,
// DropPart::Perform drives the engine on real files. Last, drag-enter and drop events are sent to
// a panel's details view as another program would send them. A drop delivered through events is
// only held as pending by the panel and carried out later, so those cases poll until nothing is
// pending and then wait for the engine.
class TestDrop : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TempStore> m_store;
    std::unique_ptr<FileOpsFrame> m_f;
    std::unique_ptr<Tree> m_tree;

    // The panel's DropPart is dereferenced without a check, so every panel used here must have
    // one.
    DropPart &drop(int panel) { return *m_f->panel(panel).FindPart<DropPart>(); }

private Q_SLOTS:
    void initTestCase() { UseOwnDataHome(); }
    void init()
    {
        m_store = std::make_unique<TempStore>();
        m_f = std::make_unique<FileOpsFrame>(*m_store);
        m_tree = std::make_unique<Tree>();
    }
    void cleanup()
    {
        QVERIFY(m_f->waitOperations());
        m_f.reset();
        m_tree.reset();
        m_store.reset();
    }

    void decision_data()
    {
        // Mode 2 moves on the same file system and copies elsewhere, unless Shift or the
        // moveAcross option asks for a move. Ctrl copies. Ctrl+Shift links one object only, and
        // several objects fall back to the plain effect. Drops from the same list or folder, and
        // empty drops, are refused. Mode 1 takes no drops. Mode 0 ignores the option and links any
        // count. Into the Trash is always a move, whatever the keys.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("origin");   // "other", "same list", "same folder", "into the trash"
        QTest::addColumn<bool>("sameFs");
        QTest::addColumn<bool>("moveAcross");
        QTest::addColumn<int>("keys");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("effect");
        const int none = Qt::NoModifier, ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier, both = ctrl | shift;
        const int move = Qt::MoveAction, copy = Qt::CopyAction, link = Qt::LinkAction, no = Qt::IgnoreAction;
        QTest::newRow("2: same fs moves") << 2 << "other" << true << false << none << 1 << move;
        QTest::newRow("2: other fs copies") << 2 << "other" << false << false << none << 1 << copy;
        QTest::newRow("2: other fs, Shift moves") << 2 << "other" << false << false << shift << 1 << move;
        QTest::newRow("2: other fs, option moves") << 2 << "other" << false << true << none << 1 << move;
        QTest::newRow("2: Ctrl copies") << 2 << "other" << true << false << ctrl << 3 << copy;
        QTest::newRow("2: Ctrl+Shift links one") << 2 << "other" << true << false << both << 1 << link;
        QTest::newRow("2: Ctrl+Shift, several: no link") << 2 << "other" << true << false << both << 3 << move;
        QTest::newRow("2: same list refused") << 2 << "same list" << true << false << none << 1 << no;
        QTest::newRow("2: same folder refused") << 2 << "same folder" << true << false << none << 1 << no;
        QTest::newRow("2: nothing dragged") << 2 << "other" << true << false << none << 0 << no;
        QTest::newRow("1: no drops") << 1 << "other" << true << false << none << 1 << no;
        QTest::newRow("0: same fs moves") << 0 << "other" << true << false << none << 2 << move;
        QTest::newRow("0: other fs copies, option ignored") << 0 << "other" << false << true << none << 1 << copy;
        QTest::newRow("0: Ctrl+Shift links several") << 0 << "other" << true << false << both << 3 << link;
        QTest::newRow("0: same folder refused") << 0 << "same folder" << true << false << none << 1 << no;
        QTest::newRow("0: into the Trash from elsewhere moves") << 0 << "into the trash" << false << false << none << 2 << move;
        QTest::newRow("0: into the Trash, Ctrl still moves") << 0 << "into the trash" << true << false << ctrl << 1 << move;
        QTest::newRow("0: into the Trash, never a link") << 0 << "into the trash" << true << false << both << 1 << move;
    }
    void decision()
    {
        QFETCH(int, mode);
        QFETCH(QString, origin);
        QFETCH(bool, sameFs);
        QFETCH(bool, moveAcross);
        QFETCH(int, keys);
        QFETCH(int, count);
        QFETCH(int, effect);
        DropFacts f;
        f.mode = mode;
        f.sameList = origin == QLatin1String("same list");
        f.sameFolder = origin == QLatin1String("same folder");
        f.sameFileSystem = sameFs;
        f.moveAcrossFileSystems = moveAcross;
        f.count = count;
        f.intoTrash = origin == QLatin1String("into the trash");
        // The allowed set is derived from the facts first, and the keys then choose an effect
        // within it.
        QCOMPARE(int(DropEffect(f, AllowedDropEffect(f), Qt::KeyboardModifiers(keys))), effect);
        // The Trash offers only one effect, so even a right-button drop gets no menu.
        if (f.intoTrash) {
            // Nothing to ask: a right drop goes to the Trash as well.
            f.rightButton = true;
            QVERIFY(!DropShowsMenu(f));
        }
    }

    void menu_data()
    {
        // In mode 2 a right drop shows the menu unless it is switched off, and a left drop shows
        // it only with its option. In mode 0 a right drop always shows it and a left drop never
        // does.
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("right");
        QTest::addColumn<bool>("leftMenu");
        QTest::addColumn<bool>("rightMenu");
        QTest::addColumn<bool>("shown");
        QTest::newRow("2: left, no option") << 2 << false << false << true << false;
        QTest::newRow("2: left with option") << 2 << false << true << true << true;
        QTest::newRow("2: right") << 2 << true << false << true << true;
        QTest::newRow("2: right switched off") << 2 << true << false << false << false;
        QTest::newRow("0: right") << 0 << true << false << false << true;
        QTest::newRow("0: left") << 0 << false << true << true << false;
    }
    void menu()
    {
        QFETCH(int, mode);
        QFETCH(bool, right);
        QFETCH(bool, leftMenu);
        QFETCH(bool, rightMenu);
        QFETCH(bool, shown);
        DropFacts f;
        f.mode = mode;
        f.rightButton = right;
        f.leftMenu = leftMenu;
        f.rightMenu = rightMenu;
        QCOMPARE(DropShowsMenu(f), shown);
    }

    void menuItems()
    {
        // The default command comes first and the other two follow in a fixed order. A link is
        // offered only for a single object, so with two objects the list has two entries.
        QCOMPARE(DropMenuCommands(DropLink, 1), (QList<int>{DropLink, DropMove, DropCopy}));
        QCOMPARE(DropMenuCommands(DropCopy, 1), (QList<int>{DropCopy, DropMove, DropLink}));
        QCOMPARE(DropMenuCommands(DropMove, 1), (QList<int>{DropMove, DropCopy, DropLink}));
        // A link for one object only.
        QCOMPARE(DropMenuCommands(DropMove, 2), (QList<int>{DropMove, DropCopy}));
    }

    void moveWithin()
    {
        m_tree->dirs({"src", "dst"});
        m_tree->file("src/a.txt", "a");
        QVERIFY(m_f->show(0, m_tree->path("dst")));
        // Perform hands the move to the engine, which runs it as an operation; the files are
        // checked after waiting.
        drop(0).Perform(DropMove, {QFile::encodeName(m_tree->path("src/a.txt"))}, QFile::encodeName(m_tree->path("dst")));
        QVERIFY(m_f->waitOperations());
        QVERIFY(QFile::exists(m_tree->path("dst/a.txt")));
        QVERIFY(!QFile::exists(m_tree->path("src/a.txt")));
    }

    // Another file system (a tmpfs) copies by default: the decision as the panel makes it, then
    // the engine.
    void copyAcrossFileSystems()
    {
        // /dev/shm is used as a second file system. The case is skipped where it is missing or
        // shares a device with the tree, because then the drop would be a move.
        QTemporaryDir shm(QStringLiteral("/dev/shm/korv-drop-XXXXXX"));
        if (!shm.isValid())
            QSKIP("no tmpfs at /dev/shm");
        QFile f(shm.filePath(QStringLiteral("b.txt")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("b");
        f.close();
        struct stat a, b;
        QVERIFY(::stat(QFile::encodeName(shm.path()).constData(), &a) == 0 && ::stat(QFile::encodeName(m_tree->path()).constData(), &b) == 0);
        if (a.st_dev == b.st_dev)
            QSKIP("/dev/shm is no other file system here");
        QVERIFY(m_f->show(0, m_tree->path()));
        ClipboardFiles files{{QFile::encodeName(f.fileName())}, false};
        QByteArray destination;
        // The facts are computed as the panel computes them, and the destination is filled in with
        // the panel's folder.
        const DropFacts facts = drop(0).Facts(nullptr, {}, files, nullptr, false, &destination);
        QCOMPARE(destination, QFile::encodeName(m_tree->path()));
        const Qt::DropAction effect = DropEffect(facts, AllowedDropEffect(facts), Qt::NoModifier);
        QCOMPARE(effect, Qt::CopyAction);
        // The chosen Qt action is mapped back to the panel's own drop command.
        drop(0).Perform(DropCommandOf(effect), files.paths, destination);
        QVERIFY(m_f->waitOperations());
        QVERIFY(QFile::exists(m_tree->path("b.txt")));
        // A copy leaves the source in place.
        QVERIFY(QFile::exists(f.fileName()));
    }

    // A link made by a drop never replaces what is there.
    void linkUnderTakenName()
    {
        m_tree->dirs({"src", "dst"});
        m_tree->file("src/a.txt", "a");
        m_tree->file("dst/a.txt", "mine");
        QVERIFY(m_f->show(0, m_tree->path("dst")));
        const QByteArray object = QFile::encodeName(m_tree->path("src/a.txt"));
        drop(0).Perform(DropLink, {object}, QFile::encodeName(m_tree->path("dst")));
        // Because "a.txt" is taken in dst, the link gets the name "Link to a.txt (2)", and the
        // existing file keeps its content.
        QCOMPARE(korv::test::linkTarget(m_tree->path("dst/Link to a.txt (2)")), object);
        QFile kept(m_tree->path("dst/a.txt"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("mine"));
        // Free: the object's own name.
        m_tree->dirs({"dst2"});
        drop(0).Perform(DropLink, {object}, QFile::encodeName(m_tree->path("dst2")));
        QCOMPARE(korv::test::linkTarget(m_tree->path("dst2/a.txt")), object);
    }

    void folderIntoItself()
    {
        m_tree->dirs({"src/folder"});
        QVERIFY(m_f->show(0, m_tree->path("src")));
        MsgRecorder msgs;
        // The destination is the folder itself, so the engine reports the problem instead of
        // copying.
        drop(0).Perform(DropCopy, {QFile::encodeName(m_tree->path("src/folder"))},
                        QFile::encodeName(m_tree->path("src/folder")));
        QVERIFY(m_f->waitOperations());
        // The message may arrive after the operation has finished, so the count is polled.
        QTRY_COMPARE(msgs.texts.size(), 1);
        QVERIFY2(msgs.texts.first().contains(QLatin1String("to itself")), qPrintable(msgs.texts.first()));
    }

    // Drop data as other file managers write it, delivered to the list: only local files come;
    // remote and other hosts' URLs are left out; names that are not UTF-8 travel as bytes.
    void dropFromOtherPrograms()
    {
        m_tree->dirs({"src", "dst"});
        m_tree->file("src/a.txt", "a");
        // The name ends in a byte that is not valid UTF-8. It is created with open() on raw bytes
        // so that no text conversion touches it.
        const QByteArray odd = QFile::encodeName(m_tree->path("src")) + "/caf\xe9";
        const int fd = ::open(odd.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
        QVERIFY(m_f->show(0, m_tree->path("dst")));
        auto *mime = new QMimeData;
        // The list has two local files, a remote URL and a file URL for another host; only the
        // first two may arrive.
        QByteArray uris = fileUrlOf(QFile::encodeName(m_tree->path("src/a.txt"))) + "\r\n" + fileUrlOf(odd) + "\r\n"
            + "sftp://server/etc/passwd\r\nfile://otherhost/etc/hosts\r\n";
        mime->setData(QStringLiteral("text/uri-list"), uris);
        // The same list is also offered in the "cut" format other file managers write.
        mime->setData(QStringLiteral("x-special/gnome-copied-files"), "cut\n" + uris);
        QTreeView *view = m_f->panel(0).View().detailsView();
        // A point just above the bottom of the viewport lies below the rows, so the drop goes to
        // the listed folder rather than onto an item.
        const QPoint below(5, view->viewport()->height() - 2);
        QDragEnterEvent enter(below, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &enter);
        QVERIFY(enter.isAccepted());
        QCOMPARE(enter.dropAction(), Qt::MoveAction);
        QDropEvent dropEvent(below, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, mime, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &dropEvent);
        QVERIFY(dropEvent.isAccepted());
        // The drop is taken but only held as pending; it is carried out afterwards.
        QVERIFY(drop(0).HasPendingDrop());
        // A second drop waits until the first is carried out.
        QDropEvent second(below, Qt::CopyAction, mime, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &second);
        QVERIFY(!second.isAccepted());
        QTRY_VERIFY(!drop(0).HasPendingDrop());
        QVERIFY(m_f->waitOperations());
        QVERIFY(QFile::exists(m_tree->path("dst/a.txt")));
        struct stat st;
        // stat is given the raw bytes, since the name has no exact text form for QFile.
        QVERIFY(::stat(QByteArray(QFile::encodeName(m_tree->path("dst")) + "/caf\xe9").constData(), &st) == 0);
        QVERIFY(!QFile::exists(m_tree->path("src/a.txt")));
        // The events never own the data, so it is freed here after the last event.
        delete mime;
    }

    // Drop data delivered to panel `i`'s list below its rows, as a drag from another program;
    // true when the drop was taken (it is carried out afterwards).
    bool dropOnto(int i, const QList<QByteArray> &paths)
    {
        QMimeData mime;
        QByteArray uris;
        // Each path becomes a file URL on its own CRLF-ended line.
        for (const QByteArray &path : paths)
            uris += fileUrlOf(path) + "\r\n";
        mime.setData(QStringLiteral("text/uri-list"), uris);
        QTreeView *view = m_f->panel(i).View().detailsView();
        const QPoint below(5, view->viewport()->height() - 2);
        QDragEnterEvent enter(below, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &enter);
        // A refused drag-enter ends it early; no drop event is sent then.
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(below, Qt::CopyAction | Qt::MoveAction, &mime, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &dropped);
        return dropped.isAccepted();
    }

    // The Desktop panel takes drops into the desktop folder the user's folder settings name.
    void dropOntoDesktop_data()
    {
        // The same drop is checked under both modes that take drops.
        QTest::addColumn<int>("mode");
        QTest::newRow("the view's own drops") << 0;
        QTest::newRow("alternative protocol") << 2;
    }
    void dropOntoDesktop()
    {
        QFETCH(int, mode);
        m_tree->dirs({"src", "desk"});
        m_tree->file("src/a.txt", "a");
        QTemporaryDir config;
        // A temporary config folder with a user-dirs.dirs file names the desktop folder, and
        // XDG_CONFIG_HOME points at it. The guard restores or unsets the variable on every exit.
        QFile dirs(config.filePath(QStringLiteral("user-dirs.dirs")));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DESKTOP_DIR=\"" + QFile::encodeName(m_tree->path("desk")) + "\"\n");
        dirs.close();
        const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        const auto restore = qScopeGuard([saved] {
            if (saved.isNull())
                qunsetenv("XDG_CONFIG_HOME");
            else
                qputenv("XDG_CONFIG_HOME", saved);
        });
        // Checks that Qt now reads the desktop folder from that file before anything is dropped.
        QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation), m_tree->path("desk"));
        m_f->app.Opts().opts2().SetNum(AppOpts2::DragAndDrop, quint32(mode));
        ViewFrame &desktop = m_f->panel(0);
        QVERIFY(desktop.BrowseTo(PIDL()));
        QVERIFY(waitListed(desktop));
        QVERIFY(dropOnto(0, {QFile::encodeName(m_tree->path("src/a.txt"))}));
        QTRY_VERIFY(!drop(0).HasPendingDrop());
        QVERIFY(m_f->waitOperations());
        // The file moved from src into the desktop folder.
        QVERIFY(QFile::exists(m_tree->path("desk/a.txt")));
        QVERIFY(!QFile::exists(m_tree->path("src/a.txt")));
    }

    // What is dropped on the Trash goes to the Trash, where Restore finds it.
    void dropOntoTrash()
    {
        m_tree->dirs({"src/folder"});
        m_tree->file("src/a.txt", "a");
        ViewFrame &trash = m_f->panel(0);
        QVERIFY(trash.BrowseTo(*GetPidlOf(QStringLiteral("trash:///"))));
        QVERIFY(waitListed(trash));
        const QList<QByteArray> paths{QFile::encodeName(m_tree->path("src/a.txt")),
                                      QFile::encodeName(m_tree->path("src/folder"))};
        // The recorder answers the engine's question with its default answer.
        MsgRecorder msgs; // the engine's question before objects go to the Trash
        QVERIFY(dropOnto(0, paths));
        QTRY_VERIFY(!drop(0).HasPendingDrop());
        QVERIFY(m_f->waitOperations());
        QVERIFY(!QFile::exists(m_tree->path("src/a.txt")));
        QVERIFY(!QFile::exists(m_tree->path("src/folder")));
        QSet<QByteArray> trashed;
        // Every dropped path must appear as the original path of some Trash entry, which is what
        // Restore relies on.
        for (const TrashEntry &entry : TrashStore::entries(TrashStore::trashDirs()))
            trashed.insert(entry.originalPath);
        for (const QByteArray &path : paths)
            QVERIFY2(trashed.contains(path), path.constData());
    }

    void noDropsWhenSwitchedOff()
    {
        m_tree->dirs({"src", "dst"});
        m_tree->file("src/a.txt", "a");
        // Mode 1 takes no drops, so even the drag-enter is refused.
        m_f->app.Opts().opts2().SetNum(AppOpts2::DragAndDrop, 1);
        QVERIFY(m_f->show(0, m_tree->path("dst")));
        QMimeData mime;
        mime.setData(QStringLiteral("text/uri-list"), fileUrlOf(QFile::encodeName(m_tree->path("src/a.txt"))) + "\r\n");
        QTreeView *view = m_f->panel(0).View().detailsView();
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &enter);
        QVERIFY(!enter.isAccepted());
    }
};

KORV_TEST_MAIN(TestDrop)
#include "test_drop.moc"
