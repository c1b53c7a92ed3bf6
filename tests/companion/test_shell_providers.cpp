/*
 * Exercises the shell providers against a fake home folder: the Desktop, Computer and Trash
 * listings through FolderModel and FolderProxy, TrashStore's parsing, restoring and erasing,
 * desktop entry Exec expansion, launching checks, folder entry kinds, pseudo file system detection
 * and the clipboard file formats. initTestCase makes one ShellTree the home folder for the whole
 * run, init wipes and recreates the Trash's files and info folders before every test, and cleanup
 * clears the message box responder after each. Listings are read through shownNames, which waits
 * for the proxy's listingComplete. Each data-driven slot takes its rows from the _data function of
 * the same name.
 */
#include "companion/folderview/foldermodel.h"
#include "companion/folderview/folderproxy.h"
#include "companion/folderview/folderview.h"
#include "companion/msgbox.h"
#include "companion/shell/dataobject.h"
#include "companion/shell/desktopentry.h"
#include "companion/shell/folderentries.h"
#include "companion/shell/launch.h"
#include "companion/shell/providers.h"
#include "companion/shell/trashstore.h"

#include "fifowatch.h"
#include "test_shell_fixture.h"
#include "testmain.h"

#include <QMimeData>
#include <QSignalSpy>
#include <QtTest>

using namespace korv;
using korv::test::ShellTree;

namespace {

QStringList shownNames(const PIDL &folder, FolderProxy **proxyOut = nullptr, FolderModel *model = nullptr)
{
    // The static model and proxy outlive each call, so a call that passes neither reuses the pair
    // the previous call left bound.
    static FolderModel sharedModel;
    static FolderProxy sharedProxy;
    FolderModel &m = model ? *model : sharedModel;
    // The caller's proxy is used only when proxyOut points at a non-null pointer; passing a
    // pointer to nullptr, as desktop() and computer() do, still gets the shared proxy, paired with
    // the caller's model.
    FolderProxy &p = proxyOut && *proxyOut ? **proxyOut : sharedProxy;
    // The source model is set only when the pairing changed, so repeated calls with the same pair
    // leave the proxy as it is.
    if (p.sourceModel() != &m)
        p.setSourceModel(&m);
    // The spy exists before setFolder starts the listing, so an early listingComplete is not
    // missed.
    QSignalSpy done(&p, &FolderProxy::listingComplete);
    m.setFolder(iShellFolder::BindToAbs(folder));
    if (!done.wait(5000))
        return {QStringLiteral("<timeout>")};
    QStringList names;
    for (int row = 0; row < p.rowCount(); ++row)
        names << p.itemAt(row).displayName();
    return names;
}

QByteArray info(const QByteArray &path, const char *date = "2024-03-01T10:20:30")
{
    // Minimal .trashinfo text: the Trash Info group with Path and DeletionDate, the path written
    // as given, so callers pass percent escapes where they want them.
    return "[Trash Info]\nPath=" + path + "\nDeletionDate=" + date + "\n";
}

} // namespace

class TestShellProviders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    // An empty responder after each test keeps one test's canned answer from reaching the next.
    void cleanup() { setMsgResponder({}); }
    void desktop();
    void computer();
    void trashListing();
    void trashRestore();
    void trashEraseAndEmpty();
    void trashInfo_data();
    void trashInfo();
    void trashIds_data();
    void trashIds();
    void nonUtf8Names();
    void execLines_data();
    void execLines();
    void launching();
    void folderEntriesByKind();
    void pseudoFileSystems_data();
    void pseudoFileSystems();
    void clipboardFormats();
    void clipboardRefusesForeign_data();
    void clipboardRefusesForeign();

private:
    // One fake home for the whole class, kept alive from initTestCase until the test object goes.
    std::unique_ptr<ShellTree> m_home;
    // Absolute path of the home Trash inside m_home.
    QByteArray m_trash;
};

void TestShellProviders::initTestCase()
{
    m_home = std::make_unique<ShellTree>();
    // becomeHome makes this tree the home folder the providers look in; the Desktop items below
    // are what desktop() expects, .secret being the one to stay hidden.
    m_home->becomeHome();
    m_trash = m_home->at(".local/share/Trash");
    QVERIFY(m_home->dir("Desktop"));
    QVERIFY(m_home->dir("Desktop/project"));
    QVERIFY(m_home->file("Desktop/todo.txt"));
    QVERIFY(m_home->file("Desktop/.secret"));
}

void TestShellProviders::init()
{
    // Empty files and info folders mean each Trash test sees only what it plants itself.
    removeTree(AT_FDCWD, m_trash);
    QVERIFY(QDir().mkpath(QFile::decodeName(m_trash + "/files")));
    QVERIFY(QDir().mkpath(QFile::decodeName(m_trash + "/info")));
}

void TestShellProviders::desktop()
{
    // The Desktop's own items first, then the desktop folder's entries (hidden ones hidden).
    QCOMPARE(shownNames(PIDL::desktop()), (QStringList{"Computer", "Home", "Network", "Trash", "project", "todo.txt"}));
    FolderModel model;
    FolderProxy *none = nullptr;
    shownNames(PIDL::desktop(), &none, &model);
    // Search the model, not the proxy, for the Home item by its id so its attributes can be
    // checked.
    const int home = [&] {
        for (int row = 0; row < model.count(); ++row) {
            if (model.itemAt(row)->name() == PIDL::kHomeId)
                return row;
        }
        return -1;
    }();
    QVERIFY(home >= 0);
    QVERIFY(model.itemAt(home)->has(Sfgao::Folder | Sfgao::FileSystem));
    // An entry on the Desktop is the entry of the desktop folder.
    const ShellFolderPtr desktop = model.folder();
    for (int row = 0; row < model.count(); ++row) {
        if (model.itemAt(row)->name() == "todo.txt")
            QCOMPARE(desktop->childNativePath(*model.itemAt(row)), m_home->at("Desktop/todo.txt"));
    }
    // A desktop folder that is the home folder adds nothing of its own.
    m_home->file(".config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME\"\n");
    QCOMPARE(shownNames(PIDL::desktop()), (QStringList{"Computer", "Home", "Network", "Trash"}));
    // Removing user-dirs.dirs brings back the default Desktop folder for the tests that follow.
    QVERIFY(::unlink(m_home->at(".config/user-dirs.dirs").constData()) == 0);
}

void TestShellProviders::computer()
{
    FolderModel model;
    FolderProxy *none = nullptr;
    const QStringList names = shownNames(PIDL::computer(), &none, &model);
    // File System comes first in the proxy's order.
    QCOMPARE(names.first(), QStringLiteral("File System"));
    for (int row = 0; row < model.count(); ++row) {
        const ShellItemData &item = *model.itemAt(row);
        const QByteArray path = model.folder()->childNativePath(item);
        // Paths under /proc or /sys and /dev itself must not be listed; any other path passes.
        QVERIFY2(!path.startsWith("/proc") && !path.startsWith("/sys") && path != "/dev", path.constData());
        QVERIFY(item.has(Sfgao::Folder | Sfgao::FileSystem));
        // Every volume can be entered.
        QVERIFY(iShellFolder::BindToAbs(*model.folder()->childPidl(item)));
    }
    // columnOfPid gives a negative value when the model has no such column; the first row's total
    // size must have text.
    const int total = model.columnOfPid(ColumnPid::TotalSize);
    QVERIFY(total >= 0);
    QVERIFY(!model.index(0, total).data().toString().isEmpty());
}

void TestShellProviders::trashListing()
{
    QVERIFY(m_home->file(".local/share/Trash/files/report.txt", "12345"));
    // Path in the info file is the original place; the object in files holds the content, 5 bytes
    // here.
    QVERIFY(m_home->file(".local/share/Trash/info/report.txt.trashinfo", info(m_home->at("docs/report.txt"))));
    // Two objects of the same name from different places: the second got another name in files/.
    QVERIFY(m_home->file(".local/share/Trash/files/report.2.txt"));
    QVERIFY(m_home->file(".local/share/Trash/info/report.2.txt.trashinfo", info(m_home->at("old/report.txt"))));
    QVERIFY(m_home->dir(".local/share/Trash/files/folder"));
    QVERIFY(m_home->file(".local/share/Trash/info/folder.trashinfo", info("/tmp/some%20folder")));
    // No info file: listed under its own name, with no place to go back to.
    QVERIFY(m_home->file(".local/share/Trash/files/orphan"));

    FolderModel model;
    FolderProxy proxy;
    FolderProxy *p = &proxy;
    // The folder is listed under the name decoded from its Path, the orphan under its own name and
    // both report entries as report.txt, in this order.
    QCOMPARE(shownNames(PIDL::desktopItem(PIDL::kTrashId), &p, &model),
             (QStringList{"some folder", "orphan", "report.txt", "report.txt"}));
    const int location = model.columnOfPid(ColumnPid::OriginalLocation);
    const int date = model.columnOfPid(ColumnPid::DeletionDate);
    QVERIFY(location >= 0 && date >= 0);
    // Row 0 is the folder from /tmp/some folder, so its location is the parent /tmp; row 1, the
    // orphan, has no location.
    QCOMPARE(proxy.index(0, location).data().toString(), QStringLiteral("/tmp"));
    QVERIFY(!proxy.index(0, date).data().toString().isEmpty());
    QVERIFY(proxy.index(1, location).data().toString().isEmpty());
    // The two objects named report.txt, each with its own place to go back to.
    QCOMPARE((QSet<QString>{proxy.index(2, location).data().toString(), proxy.index(3, location).data().toString()}),
             (QSet<QString>{m_home->path("docs"), m_home->path("old")}));
    // Sizes add to 5: report.txt holds the 5 bytes of "12345" and report.2.txt is empty, whichever
    // row each lands in.
    QCOMPARE(proxy.itemAt(2).size() + proxy.itemAt(3).size(), 5);
}

void TestShellProviders::trashRestore()
{
    QVERIFY(m_home->file(".local/share/Trash/files/a.txt", "restored"));
    QVERIFY(m_home->file(".local/share/Trash/info/a.txt.trashinfo", info(m_home->at("gone/deeper/a.txt"))));
    QVERIFY(m_home->file(".local/share/Trash/files/b.txt", "from trash"));
    QVERIFY(m_home->file(".local/share/Trash/info/b.txt.trashinfo", info(m_home->at("b.txt"))));
    QVERIFY(m_home->file("b.txt", "already here"));
    QVERIFY(m_home->file(".local/share/Trash/files/c"));

    // An id is the absolute path of the object inside the files folder.
    std::optional<TrashEntry> a = TrashStore::entryForId(m_trash + "/files/a.txt");
    QVERIFY(a);
    // Missing folders on the way are made again.
    QCOMPARE(TrashStore::restore(*a), 0);
    QCOMPARE(m_home->read("gone/deeper/a.txt"), QByteArray("restored"));
    // Restoring removes the info file as well.
    QVERIFY(!m_home->exists(".local/share/Trash/info/a.txt.trashinfo"));

    // Something is in the way: nothing is replaced, the object stays in the Trash.
    std::optional<TrashEntry> b = TrashStore::entryForId(m_trash + "/files/b.txt");
    QVERIFY(b);
    // restore returns an errno value, 0 on success and EEXIST when the original place is taken.
    QCOMPARE(TrashStore::restore(*b), EEXIST);
    QCOMPARE(m_home->read("b.txt"), QByteArray("already here"));
    QCOMPARE(m_home->read(".local/share/Trash/files/b.txt"), QByteArray("from trash"));
    QVERIFY(m_home->exists(".local/share/Trash/info/b.txt.trashinfo"));

    std::optional<TrashEntry> c = TrashStore::entryForId(m_trash + "/files/c");
    // An object with no info file has hasInfo false and cannot be restored, giving ENOENT.
    QVERIFY(c && !c->hasInfo);
    QCOMPARE(TrashStore::restore(*c), ENOENT);
}

void TestShellProviders::trashEraseAndEmpty()
{
    ShellTree outside;
    QVERIFY(outside.file("precious", "keep me"));
    QVERIFY(m_home->dir(".local/share/Trash/files/tree"));
    QVERIFY(m_home->dir(".local/share/Trash/files/tree/sub"));
    QVERIFY(m_home->file(".local/share/Trash/files/tree/sub/f"));
    // A link in the Trash goes; what it points at never does.
    QVERIFY(m_home->link(outside.at("precious"), ".local/share/Trash/files/tree/link"));
    // dirlink points at the outside tree's root; erasing must remove the link without going into
    // it.
    QVERIFY(m_home->link(outside.root(), ".local/share/Trash/files/dirlink"));
    QVERIFY(m_home->file(".local/share/Trash/info/tree.trashinfo", info("/x/tree")));
    QVERIFY(m_home->file(".local/share/Trash/info/dirlink.trashinfo", info("/x/dirlink")));
    QVERIFY(m_home->file(".local/share/Trash/files/one"));
    QVERIFY(m_home->file(".local/share/Trash/info/one.trashinfo", info("/x/one")));
    // stale has an info file but no object in files; emptying must remove it too.
    QVERIFY(m_home->file(".local/share/Trash/info/stale.trashinfo", info("/x/stale")));

    // Delete one item for good from the Trash view (after saying Yes).
    FolderView view;
    QSignalSpy done(&view, &FolderView::listingComplete);
    QVERIFY(view.bindPidl(PIDL::desktopItem(PIDL::kTrashId)));
    QVERIFY(done.wait(5000));
    QVERIFY(view.selectByName(QStringLiteral("one")));
    int asked = 0;
    // Answer Yes to every message box and count them: deleting from the Trash asks exactly once.
    setMsgResponder([&](const MsgRequest &) {
        ++asked;
        return IDYES;
    });
    QVERIFY(view.execCommand(FolderView::CmdDelete));
    QCOMPARE(asked, 1);
    QVERIFY(!m_home->exists(".local/share/Trash/files/one"));
    QVERIFY(!m_home->exists(".local/share/Trash/info/one.trashinfo"));

    // Emptying every Trash folder returns 0 and leaves files and info with no entries at all,
    // hidden ones included.
    QCOMPARE(TrashStore::empty(TrashStore::trashDirs()), 0);
    QCOMPARE(QDir(QFile::decodeName(m_trash + "/files")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 0);
    QCOMPARE(QDir(QFile::decodeName(m_trash + "/info")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 0);
    // The file behind the link is unchanged, so links were removed, not followed.
    QCOMPARE(outside.read("precious"), QByteArray("keep me"));
}

void TestShellProviders::trashInfo_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("volume"); // a per-volume trash at /mnt/vol
    // An empty restoredTo means parseInfo must return nothing for that row.
    QTest::addColumn<QByteArray>("restoredTo");

    QTest::newRow("home, absolute") << info("/home/u/a.txt") << false << QByteArray("/home/u/a.txt");
    // Percent escapes decode byte for byte, with no character set applied.
    QTest::newRow("percent-encoded bytes") << info("/home/u/caf%E9%20x") << false << QByteArray("/home/u/caf\xe9 x");
    // A relative Path is accepted only in a volume trash, where it is taken from the volume root;
    // the home trash refuses it.
    QTest::newRow("home, relative") << info("a.txt") << false << QByteArray();
    QTest::newRow("volume, relative") << info("dir/a.txt") << true << QByteArray("/mnt/vol/dir/a.txt");
    QTest::newRow("volume, absolute inside") << info("/mnt/vol/a") << true << QByteArray("/mnt/vol/a");
    // A planted info file must not send an object elsewhere.
    QTest::newRow("volume, absolute outside") << info("/home/u/.bashrc") << true << QByteArray();
    QTest::newRow("volume, climbing") << info("../../home/u/.bashrc") << true << QByteArray();
    // A .. component in an absolute path is refused, as are / itself and a path holding an encoded
    // NUL.
    QTest::newRow("home, dot-dot inside") << info("/home/u/../v/x") << false << QByteArray();
    QTest::newRow("root itself") << info("/") << false << QByteArray();
    QTest::newRow("NUL in path") << info("/home/u/a%00b") << false << QByteArray();
    // Path must sit under a [Trash Info] group; a bare key or another group does not count.
    QTest::newRow("no group") << QByteArray("Path=/home/u/a\n") << false << QByteArray();
    QTest::newRow("other group") << QByteArray("[Desktop Entry]\nPath=/home/u/a\n") << false << QByteArray();
    QTest::newRow("no path") << QByteArray("[Trash Info]\nDeletionDate=2024-01-01T00:00:00\n") << false << QByteArray();
    // Comment lines, blank lines and CRLF line endings are tolerated.
    QTest::newRow("comments and blanks") << QByteArray("# x\n\n[Trash Info]\r\nPath=/home/u/z\r\n") << false
                                         << QByteArray("/home/u/z");
}

void TestShellProviders::trashInfo()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, volume);
    QFETCH(QByteArray, restoredTo);
    // A TrashDir pairs the trash folder with the volume root it belongs to; the home trash has no
    // volume root.
    const TrashDir trash = volume ? TrashDir{"/mnt/vol/.Trash-1000", "/mnt/vol"} : TrashDir{"/home/u/.local/share/Trash", {}};
    const std::optional<TrashEntry> entry = TrashStore::parseInfo(text, trash, "name");
    QCOMPARE(entry.has_value(), !restoredTo.isEmpty());
    if (entry) {
        QCOMPARE(entry->originalPath, restoredTo);
        // filesPath joins the trash folder, files and the name passed to parseInfo.
        QCOMPARE(entry->filesPath(), trash.path + "/files/name");
    }
}

void TestShellProviders::trashIds_data()
{
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<bool>("valid");
    QTest::newRow("an object of the home trash") << QByteArray("/files/x") << true;
    QTest::newRow("not in the trash") << QByteArray("/etc/files/passwd") << false;
    QTest::newRow("climbing name") << QByteArray("/files/..") << false;
    QTest::newRow("nested name") << QByteArray("/files/x/y") << false;
    QTest::newRow("missing object") << QByteArray("/files/none") << false;
}

void TestShellProviders::trashIds()
{
    QFETCH(QByteArray, id);
    QFETCH(bool, valid);
    // x is created for every row, so only the id decides: only an existing direct child of files
    // is accepted.
    QVERIFY(m_home->file(".local/share/Trash/files/x"));
    // Rows starting with /files/ are made absolute under the home Trash; the /etc one stays as
    // written.
    const QByteArray full = id.startsWith("/files/") ? m_trash + id : id;
    QCOMPARE(TrashStore::entryForId(full).has_value(), valid);
}

void TestShellProviders::nonUtf8Names()
{
    ShellTree tree;
    // Bytes that are not valid UTF-8 must survive listing unchanged.
    const QByteArray raw("caf\xe9\xff.txt");
    QVERIFY(tree.file(raw, "bytes"));
    FolderView view;
    QSignalSpy done(&view, &FolderView::listingComplete);
    QVERIFY(view.bindPidl(*PIDL::fromNativePath(tree.root())));
    QVERIFY(done.wait(5000));
    const ShellDataObject all = view.itemDataObject(2);
    QCOMPARE(all.count(), 1);
    // The item name, the native path list and the absolute PIDL all give back the exact bytes.
    QCOMPARE(all.at(0)->name(), raw);
    QCOMPARE(all.nativePaths(), QList<QByteArray>{tree.at(raw)});
    QCOMPARE(all.absolute(0)->toNativePath(), tree.at(raw));
    // Renaming it to a proper name works on the bytes.
    QVERIFY(view.renameItem(all.at(0), QStringLiteral("café.txt")).isEmpty());
    QCOMPARE(tree.read("caf\xc3\xa9.txt"), QByteArray("bytes"));
}

void TestShellProviders::execLines_data()
{
    QTest::addColumn<QString>("exec");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("expected"); // command lines joined by " | ", arguments by " ; "

    // %F puts every file into one command line, while %f makes one command line per file.
    QTest::newRow("list of files") << "app --open %F" << QStringList{"/a b", "/c"} << "app ; --open ; /a b ; /c";
    QTest::newRow("one file at a time") << "app %f" << QStringList{"/a", "/b"} << "app ; /a | app ; /b";
    // %U gives file URLs with the space percent-encoded.
    QTest::newRow("URLs") << "app %U" << QStringList{"/x y"} << "app ; file:///x%20y";
    QTest::newRow("inside an argument") << "app --file=%f" << QStringList{"/a"} << "app ; --file=/a";
    // With no files a file code expands to nothing and its argument is dropped.
    QTest::newRow("no file, code dropped") << "app %f" << QStringList{} << "app";
    QTest::newRow("quotes and escapes") << R"("my app" "say \"hi\"" %F)" << QStringList{"/a"} << R"(my app ; say "hi" ; /a)";
    // %% gives a literal percent sign and %c the entry's Name.
    QTest::newRow("percent and name") << "app 100%% %c" << QStringList{} << "app ; 100% ; Test App";
    // %d and %m expand to nothing.
    QTest::newRow("deprecated codes go") << "app %d %m %F" << QStringList{"/a"} << "app ; /a";
    // A file name never becomes more than one argument, whatever it holds.
    QTest::newRow("hostile name") << "app %f" << QStringList{"/tmp/x; rm -rf ~ $(id)"} << "app ; /tmp/x; rm -rf ~ $(id)";
    // An unterminated quote or an empty Exec gives no command lines at all.
    QTest::newRow("unterminated quote") << "app \"x" << QStringList{} << "<error>";
    QTest::newRow("empty") << "" << QStringList{} << "<error>";
}

void TestShellProviders::execLines()
{
    QFETCH(QString, exec);
    QFETCH(QStringList, files);
    QFETCH(QString, expected);
    // A minimal Application entry around the row's Exec; Name=Test App is what %c expands to.
    const std::optional<DesktopEntry> entry = DesktopEntry::parse(
        "[Desktop Entry]\nType=Application\nName=Test App\nExec=" + exec.toUtf8() + "\n", QStringLiteral("/x/t.desktop"));
    QVERIFY(entry);
    QList<QByteArray> paths;
    for (const QString &f : files)
        paths << f.toUtf8();
    // commandLines returns nullopt when Exec cannot be parsed, shown here as <error>.
    const std::optional<QList<QStringList>> lines = entry->commandLines(paths);
    QStringList got;
    if (lines) {
        for (const QStringList &argv : *lines)
            got << argv.join(QStringLiteral(" ; "));
    }
    QCOMPARE(lines ? got.join(QStringLiteral(" | ")) : QStringLiteral("<error>"), expected);
}

void TestShellProviders::launching()
{
    ShellTree tree;
    QVERIFY(tree.file("script", "#!/bin/sh\nexit 0\n"));
    QVERIFY(tree.file("text-with-x-bit", "just words\n"));
    QVERIFY(tree.file("plain", "#!/bin/sh\n"));
    // script has a #! line and execute bits, text-with-x-bit only the bits and plain only the #!
    // line; isProgram accepts just the first of them and /bin/sh.
    QVERIFY(::chmod(tree.at("script").constData(), 0755) == 0);
    QVERIFY(::chmod(tree.at("text-with-x-bit").constData(), 0755) == 0);
    QVERIFY(isProgram(tree.at("script")));
    QVERIFY(isProgram("/bin/sh"));
    // Execute bits alone (as on some volumes) do not make a document a program.
    QVERIFY(!isProgram(tree.at("text-with-x-bit")));
    QVERIFY(!isProgram(tree.at("plain")));

    QVERIFY(tree.file("app.desktop", "[Desktop Entry]\nType=Application\nName=X\nExec=/bin/true\n"));
    // isTrustedDesktopEntry is false for the entry until its execute bits are set.
    QVERIFY(!isTrustedDesktopEntry(tree.at("app.desktop")));
    QVERIFY(::chmod(tree.at("app.desktop").constData(), 0755) == 0);
    QVERIFY(isTrustedDesktopEntry(tree.at("app.desktop")));

    // RunPath and RunPidl return an empty string on success and a message otherwise.
    QVERIFY(RunPath(tree.at("missing")).contains(QStringLiteral("does not exist")));
    QVERIFY(RunPath(tree.root()).contains(QStringLiteral("folder")));
    QVERIFY(RunPidl(PIDL::computer()).contains(QStringLiteral("cannot be opened")));
    // These two really run: the script exits 0 and the entry starts /bin/true.
    QCOMPARE(RunPath(tree.at("script")), QString());
    QCOMPARE(RunPath(tree.at("app.desktop")), QString());

    // A FIFO named like an entry and marked trusted is refused without waiting for a writer.
    QCOMPARE(::mkfifo(tree.at("pipe.desktop").constData(), 0755), 0);
    QVERIFY(::chmod(tree.at("pipe.desktop").constData(), 0755) == 0);
    // FifoReaderWatch records whether the FIFO gets opened for reading; the refusal must come
    // without such an open.
    const korv::test::FifoReaderWatch watch(tree.at("pipe.desktop"));
    QVERIFY(RunPath(tree.at("pipe.desktop")).contains(QStringLiteral("not a file")));
    QVERIFY(!watch.ReaderSeen());
}

void TestShellProviders::folderEntriesByKind()
{
    ShellTree tree;
    QVERIFY(tree.dir("sub"));
    QVERIFY(tree.file("file"));
    // toSub links to the folder sub, dangling to a name that does not exist.
    QVERIFY(tree.link("sub", "toSub"));
    QVERIFY(tree.link("nowhere", "dangling"));
    QCOMPARE(::mkfifo(tree.at("pipe").constData(), 0600), 0);
    const korv::test::FifoReaderWatch watch(tree.at("pipe"));
    const std::optional<QList<FolderEntry>> entries = ListFolderEntries(tree.root());
    QVERIFY(entries);
    QMap<QByteArray, QPair<bool, bool>> kinds; // name: link, folder
    for (const FolderEntry &e : *entries)
        kinds.insert(e.name, {e.link, e.folder});
    // A link has link set, plus folder when its target is a folder; a dangling link is no folder,
    // and the FIFO counts as a plain entry.
    const QMap<QByteArray, QPair<bool, bool>> expected = {
        {"sub", {false, true}}, {"file", {false, false}}, {"toSub", {true, true}},
        {"dangling", {true, false}}, {"pipe", {false, false}},
    };
    QCOMPARE(kinds, expected);
    // Listing the folder must not have opened the FIFO.
    QVERIFY(!watch.ReaderSeen());
    // ListFolderEntries gives nullopt for a regular file and for a missing path.
    QVERIFY(!ListFolderEntries(tree.at("file")));
    QVERIFY(!ListFolderEntries(tree.at("missing")));
}

void TestShellProviders::pseudoFileSystems_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<bool>("pseudo");
    QTest::newRow("proc") << QByteArray("/proc/self/status") << true;
    QTest::newRow("proc kmsg") << QByteArray("/proc/kmsg") << true;
    // The temporary folder and a path that does not exist are not on a pseudo file system.
    QTest::newRow("temporary folder") << QFile::encodeName(QDir::tempPath()) << false;
    QTest::newRow("missing") << QByteArray("/nonexistent/x") << false;
}

void TestShellProviders::pseudoFileSystems()
{
    QFETCH(QByteArray, path);
    QFETCH(bool, pseudo);
    QCOMPARE(IsOnPseudoFileSystem(path), pseudo);
}

void TestShellProviders::clipboardFormats()
{
    // Paths with a space, bytes that are not UTF-8 and a percent sign must all round-trip through
    // both formats.
    const QList<QByteArray> paths = {"/tmp/a b", "/tmp/caf\xe9\xff", "/tmp/100%"};
    for (bool cut : {false, true}) {
        std::unique_ptr<QMimeData> mime(makeFilesMimeData(paths, cut));
        // The first line of x-special/gnome-copied-files is copy or cut.
        QVERIFY(mime->hasFormat(QStringLiteral("text/uri-list")));
        QCOMPARE(mime->data(QStringLiteral("x-special/gnome-copied-files")).split('\n').first(),
                 cut ? QByteArray("cut") : QByteArray("copy"));
        const ClipboardFiles back = readFilesMimeData(mime.get());
        QCOMPARE(back.paths, paths);
        QCOMPARE(back.cut, cut);
        // Another file manager that writes only the URI list and the KDE mark.
        QMimeData plain;
        plain.setData(QStringLiteral("text/uri-list"), mime->data(QStringLiteral("text/uri-list")));
        // In application/x-kde-cutselection, 1 means cut and 0 copy.
        plain.setData(QStringLiteral("application/x-kde-cutselection"), cut ? "1" : "0");
        QCOMPARE(readFilesMimeData(&plain).paths, paths);
        QCOMPARE(readFilesMimeData(&plain).cut, cut);
    }
}

void TestShellProviders::clipboardRefusesForeign_data()
{
    QTest::addColumn<QByteArray>("uri");
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("local") << QByteArray("file:///etc/hosts") << QByteArray("/etc/hosts");
    QTest::newRow("localhost") << QByteArray("file://localhost/etc/hosts") << QByteArray("/etc/hosts");
    QTest::newRow("short form") << QByteArray("file:/etc/hosts") << QByteArray("/etc/hosts");
    // Any other host, any other scheme, a relative file URI or an encoded NUL gives no path.
    QTest::newRow("other host") << QByteArray("file://server/etc/hosts") << QByteArray();
    QTest::newRow("web") << QByteArray("https://example.org/x") << QByteArray();
    QTest::newRow("smb") << QByteArray("smb://server/share") << QByteArray();
    QTest::newRow("relative") << QByteArray("file:etc/hosts") << QByteArray();
    QTest::newRow("NUL byte") << QByteArray("file:///tmp/a%00b") << QByteArray();
}

void TestShellProviders::clipboardRefusesForeign()
{
    QFETCH(QByteArray, uri);
    QFETCH(QByteArray, path);
    QMimeData mime;
    // Each list starts with a comment line and uses CRLF endings, both of which the reader must
    // skip.
    mime.setData(QStringLiteral("text/uri-list"), "# a comment\r\n" + uri + "\r\n");
    const ClipboardFiles files = readFilesMimeData(&mime);
    QCOMPARE(files.paths, path.isEmpty() ? QList<QByteArray>() : QList<QByteArray>{path});
}

KORV_TEST_MAIN(TestShellProviders)
#include "test_shell_providers.moc"
