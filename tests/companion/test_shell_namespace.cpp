/*
 * Tests the shell namespace layer. This covers turning text into PIDLs and back, display names and
 * paths of items, special folders looked up by CSIDL number, UniPath comparisons, binding a PIDL
 * to a folder object, parsing mount tables, name masks, the panel's object filter and MIME lookup
 * by file name. initTestCase makes a ShellTree the process's home, so HOME and the XDG folders
 * point into a throw-away tree. That tree holds Documents, Modelle, a user-dirs.dirs file and
 * file.txt. Data functions that need real paths build them from m_home, which lives until the test
 * object goes away.
 */
#include "companion/shell/masks.h"
#include "companion/shell/mimebyname.h"
#include "companion/shell/namespace.h"
#include "companion/shell/shellfolder.h"
#include "companion/shell/specialfolders.h"
#include "companion/shell/volumes.h"

#include "test_shell_fixture.h"
#include "testmain.h"

#include <QtTest>

using namespace korv;
using korv::test::ShellTree;

class TestShellNamespace : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void pidlOf_data();
    void pidlOf();
    void shellNames_data();
    void shellNames();
    void specialFolders_data();
    void specialFolders();
    void uniPath();
    void binding_data();
    void binding();
    void mountInfo();
    void masks_data();
    void masks();
    void objectFilter_data();
    void objectFilter();
    void mimeByName_data();
    void mimeByName();

private:
    // Created in initTestCase rather than in the constructor, so becomeHome runs before any data
    // function reads the home. The tree is removed when the test object is destroyed.
    std::unique_ptr<ShellTree> m_home;
};

void TestShellNamespace::initTestCase()
{
    m_home = std::make_unique<ShellTree>();
    m_home->becomeHome();
    QVERIFY(m_home->dir("Documents"));
    QVERIFY(m_home->dir("Modelle"));
    // Templates are redirected to Modelle, and music is set to the home folder itself.
    // specialFolders expects the first to be used and the second to count as not set.
    QVERIFY(m_home->file(".config/user-dirs.dirs", "# written by xdg-user-dirs-update\nXDG_TEMPLATES_DIR=\"$HOME/Modelle\"\n"
                                                   "XDG_MUSIC_DIR=\"$HOME/\"\n"));
    QVERIFY(m_home->file("file.txt"));
}

void TestShellNamespace::pidlOf_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("path"); // the path of the list; empty for a virtual one

    // The path is normalized: ".." and the doubled slash go, turning "/usr/../etc//x" into
    // "/etc/x".
    QTest::newRow("absolute") << "/usr/../etc//x" << true << "/etc/x";
    // Percent escapes are decoded, so "%20" becomes a space.
    QTest::newRow("file url") << "file:///tmp/a%20b" << true << "/tmp/a b";
    QTest::newRow("file url localhost") << "file://localhost/tmp" << true << "/tmp";
    // A file URL is accepted only for an empty host or localhost.
    QTest::newRow("file url of another host") << "file://server/share" << false << "";
    QTest::newRow("other scheme") << "http://example.org/x" << false << "";
    QTest::newRow("relative") << "tmp/x" << false << "";
    // Virtual items parse to a valid PIDL that has no file system path.
    QTest::newRow("desktop") << "desktop:///" << true << "";
    QTest::newRow("computer") << "computer:///" << true << "";
    QTest::newRow("trash") << "trash:///" << true << "";
    // The short "network:/" form is accepted as well.
    QTest::newRow("network short") << "network:/" << true << "";
    QTest::newRow("unknown virtual") << "printers:///" << false << "";
}

void TestShellNamespace::pidlOf()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QString, path);
    const std::optional<PIDL> pidl = GetPidlOf(text);
    QCOMPARE(pidl.has_value(), valid);
    if (pidl)
        QCOMPARE(GetPathOf(*pidl), path);
    // What parses back gives the same item.
    if (pidl && path.isEmpty())
        QCOMPARE(*GetPidlOf(GetShellNameOf(*pidl, ShellName::Parsing)), *pidl);
}

void TestShellNamespace::shellNames_data()
{
    QTest::addColumn<PIDL>("pidl");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("path");

    const QString home = m_home->path();
    QTest::newRow("desktop") << PIDL::desktop() << "Desktop" << "Desktop" << "";
    QTest::newRow("computer") << PIDL::computer() << "Computer" << "Computer" << "";
    QTest::newRow("trash") << PIDL::desktopItem(PIDL::kTrashId) << "Trash" << "Trash" << "";
    // Home's plain name is "Home", but its folder name is the full path.
    QTest::newRow("home") << PIDL::desktopItem(PIDL::kHomeId) << "Home" << home << home;
    QTest::newRow("below home") << *PIDL::desktopItem(PIDL::kHomeId).appended(*PidlSegment::fileName("Documents"))
                                << "Documents" << home + "/Documents" << home + "/Documents";
    QTest::newRow("root") << *PIDL::fromPath(QStringLiteral("/")) << "File System" << "/" << "/";
    QTest::newRow("path") << *PIDL::fromPath(QStringLiteral("/usr/share")) << "share" << "/usr/share" << "/usr/share";
    // An unknown desktop item id gives empty strings instead of failing.
    QTest::newRow("unknown virtual item") << PIDL::desktopItem("nowhere") << "" << "" << "";
}

void TestShellNamespace::shellNames()
{
    QFETCH(PIDL, pidl);
    QFETCH(QString, plain);
    QFETCH(QString, folder);
    QFETCH(QString, path);
    QCOMPARE(GetShellNameOf(pidl, ShellName::Plain), plain);
    QCOMPARE(GetShellNameOf(pidl, ShellName::Folder), folder);
    QCOMPARE(GetPathOf(pidl), path);
}

void TestShellNamespace::specialFolders_data()
{
    QTest::addColumn<int>("csidl");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("path");
    const QString home = m_home->path();
    // Virtual special folders exist but have no path.
    QTest::newRow("desktop") << Csidl::Desktop << true << "";
    QTest::newRow("computer") << Csidl::Drives << true << "";
    QTest::newRow("network") << Csidl::Network << true << "";
    QTest::newRow("trash") << Csidl::BitBucket << true << "";
    QTest::newRow("profile") << Csidl::Profile << true << home;
    QTest::newRow("documents") << Csidl::Personal << true << home + "/Documents";
    QTest::newRow("templates from user-dirs") << Csidl::Templates << true << home + "/Modelle";
    // Set to the home folder itself: not set; and ~/Music does not exist.
    QTest::newRow("music not there") << Csidl::MyMusic << false << "";
    QTest::newRow("pictures not there") << Csidl::MyPictures << false << "";
    // Numbers with no folder here give neither a PIDL nor a path.
    QTest::newRow("windows folder") << 36 << false << "";
    QTest::newRow("printers") << 27 << false << "";
}

void TestShellNamespace::specialFolders()
{
    QFETCH(int, csidl);
    QFETCH(bool, exists);
    QFETCH(QString, path);
    const std::optional<PIDL> pidl = SHGetSpecialFolderLocation(csidl);
    QCOMPARE(pidl.has_value(), exists);
    QCOMPARE(GetSpecialFolderPath(csidl), path);
    if (pidl) {
        // Each folder that is found is also recognized by IsSpecialFolder and can be bound.
        QVERIFY(IsSpecialFolder(*pidl, csidl));
        QVERIFY(iShellFolder::BindToAbs(*pidl));
    }
    if (!path.isEmpty())
        QVERIFY(IsSpecialFolder(*PIDL::fromPath(path), csidl));
}

void TestShellNamespace::uniPath()
{
    const UniPath viaHome(*PIDL::desktopItem(PIDL::kHomeId).appended(*PidlSegment::fileName("file.txt")));
    const UniPath viaPath(m_home->path("file.txt"));
    QVERIFY(viaHome.isPath());
    // The same file reached through the Home item and through its path compares equal.
    QVERIFY(viaHome.IsSameAs(viaPath));
    QVERIFY(viaHome.FileExists());
    // FileExists is false for a folder, not only for a missing name.
    QVERIFY(!UniPath(m_home->path("Documents")).FileExists());
    QVERIFY(!UniPath(m_home->path("missing")).FileExists());
    const UniPath virtualItem(PIDL::computer());
    QVERIFY(!virtualItem.isPath());
    QCOMPARE(virtualItem.displayName(), QStringLiteral("Computer"));
    QVERIFY(!virtualItem.IsSameAs(viaPath));
    // Two empty UniPaths are never the same.
    QVERIFY(!UniPath().IsSameAs(UniPath()));
}

void TestShellNamespace::binding_data()
{
    QTest::addColumn<PIDL>("pidl");
    QTest::addColumn<bool>("bound");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("error");

    QTest::newRow("desktop") << PIDL::desktop() << true << int(FolderKind::Desktop) << "";
    QTest::newRow("computer") << PIDL::computer() << true << int(FolderKind::Computer) << "";
    QTest::newRow("home") << PIDL::desktopItem(PIDL::kHomeId) << true << int(FolderKind::FileSystem) << "";
    QTest::newRow("trash") << PIDL::desktopItem(PIDL::kTrashId) << true << int(FolderKind::Trash) << "";
    // Each failure is checked through a substring of the message BindToAbs returns.
    QTest::newRow("missing folder") << *PIDL::fromPath(m_home->path("missing")) << false << 0 << "does not exist";
    QTest::newRow("a file") << *PIDL::fromPath(m_home->path("file.txt")) << false << 0 << "not a folder";
    // An object inside the trash is refused even though the trash itself binds.
    QTest::newRow("object in the trash") << *PIDL::desktopItem(PIDL::kTrashId).appended(*PidlSegment::virtualItem("/x/files/y"))
                                         << false << 0 << "not a folder that can be shown";
}

void TestShellNamespace::binding()
{
    QFETCH(PIDL, pidl);
    QFETCH(bool, bound);
    QFETCH(int, kind);
    QFETCH(QString, error);
    QString message;
    const ShellFolderPtr folder = iShellFolder::BindToAbs(pidl, &message);
    QCOMPARE(bool(folder), bound);
    if (folder) {
        QCOMPARE(int(folder->kind()), kind);
        QCOMPARE(folder->pidl(), pidl);
        // Every bound folder reports the Folder attribute.
        QVERIFY(folder->GetAttributesOf() & Sfgao::Folder);
    } else {
        QVERIFY2(message.contains(error), qPrintable(message));
    }
}

void TestShellNamespace::mountInfo()
{
    // The text follows /proc/self/mountinfo: the mount point is the fifth field, "\040" encodes a
    // space, and the fields after " - " give the fs type and source.
    const QByteArray text =
        "22 1 0:21 / /proc rw - proc proc rw\n"
        "23 1 0:22 / /sys rw shared:7 - sysfs sysfs rw\n"
        "27 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
        "40 27 8:17 / /media/My\\040Disk rw shared:9 master:2 - vfat /dev/sdb1 rw\n"
        "41 27 0:50 / /mnt/share rw - nfs4 server:/export rw\n"
        "42 27 0:51 / /home/u/remote rw - fuse.sshfs u@host: rw\n"
        "43 27 0:52 / /run/user/1000 rw - tmpfs tmpfs rw\n"
        "44 27 0:53 / /tmp rw - tmpfs tmpfs rw\n"
        "45 27 8:18 / /media/My\\040Disk rw - ext4 /dev/sdb2 rw\n"
        "garbage line\n"
        "46 27 8:19 / relative rw - ext4 /dev/sdb3 rw\n";
    const QList<MountEntry> mounts = parseMountInfo(text);
    QStringList points;
    for (const MountEntry &m : mounts)
        points << QString::fromUtf8(m.mountPoint);
    // The later mount on the same point hides the earlier one; malformed lines are skipped.
    QCOMPARE(points, (QStringList{"/proc", "/sys", "/", "/mnt/share", "/home/u/remote", "/run/user/1000", "/tmp",
                                  "/media/My Disk"}));
    auto find = [&](const char *p) { return mounts.at(points.indexOf(QString::fromLatin1(p))); };
    QCOMPARE(find("/media/My Disk").fsType, QByteArray("ext4"));
    // "/run/user/1000" and "/tmp" are both tmpfs, yet only the first is pseudo, so the choice does
    // not rest on the fs type alone.
    QVERIFY(find("/proc").isPseudo && find("/sys").isPseudo && find("/run/user/1000").isPseudo);
    QVERIFY(!find("/").isPseudo && !find("/tmp").isPseudo && !find("/media/My Disk").isPseudo);
    // Both nfs4 and fuse.sshfs count as network mounts.
    QVERIFY(find("/mnt/share").isNetwork && find("/home/u/remote").isNetwork && !find("/").isNetwork);
    QCOMPARE(mountOf("/mnt/share/a/b", mounts)->mountPoint, QByteArray("/mnt/share"));
    // Matching works on whole path components: "/mnt/shared" is not below "/mnt/share" and falls
    // back to "/".
    QCOMPARE(mountOf("/mnt/shared", mounts)->mountPoint, QByteArray("/"));
    QCOMPARE(mountOf("/media/My Disk", mounts)->mountPoint, QByteArray("/media/My Disk"));
    // The running system: "/" is always a volume.
    QCOMPARE(*MakeRoot(*PIDL::fromPath(QStringLiteral("/"))), *PIDL::fromPath(QStringLiteral("/")));
    // A virtual item has no volume.
    QVERIFY(!MakeRoot(PIDL::computer()));
}

void TestShellNamespace::masks_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("match");
    // "*.*" also matches names with no dot at all.
    QTest::newRow("star dot star, no dot") << "*.*" << "Makefile" << true;
    QTest::newRow("star") << "*" << ".hidden" << true;
    // Matching ignores case.
    QTest::newRow("extension") << "*.TXT" << "notes.txt" << true;
    QTest::newRow("extension is the end") << "*.txt" << "notes.txt.bak" << false;
    QTest::newRow("question mark is one") << "a?c" << "abc" << true;
    QTest::newRow("question mark not zero") << "a?c" << "ac" << false;
    QTest::newRow("two stars") << "*b*d*" << "abcde" << true;
    // The star must give back characters: on "aaaab", "*" takes "aa" so that "aab" fits the rest.
    QTest::newRow("backtracking") << "*aab" << "aaaab" << true;
    QTest::newRow("prefix star dot star") << "rep*.*" << "report" << true;
    // A trailing "*." matches only names without an extension.
    QTest::newRow("no extension") << "*." << "README" << true;
    QTest::newRow("no extension refuses one") << "*." << "a.txt" << false;
    QTest::newRow("literal") << "Readme" << "README" << true;
    QTest::newRow("literal other") << "Readme" << "Readme.md" << false;
    // Case folding also covers non-ASCII letters.
    QTest::newRow("non-ASCII case") << "ÄRGER*" << "ärger.txt" << true;
    // Brackets match themselves here, unlike in mimeGlobMatches below.
    QTest::newRow("brackets are plain") << "[ab].txt" << "[ab].txt" << true;
}

void TestShellNamespace::masks()
{
    QFETCH(QString, mask);
    QFETCH(QString, name);
    QFETCH(bool, match);
    QCOMPARE(Filter::matchOne(mask, name), match);
    // Filter splits on ';' and trims blanks, so " x " matches the name "x" and the empty last part
    // adds nothing.
    QCOMPARE(Filter(QStringLiteral(" x ;") + mask + QStringLiteral(";")).Match(name), match || name == QLatin1String("x"));
}

void TestShellNamespace::objectFilter_data()
{
    // Kind values as the panel builds them: a bit and the same bit 16 places up.
    constexpr quint32 file = 0x10001;
    constexpr quint32 folder = 0x20002;
    QTest::addColumn<QString>("include");
    QTest::addColumn<QString>("exclude");
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<QString>("name");
    QTest::addColumn<quint32>("kind");
    QTest::addColumn<bool>("match");

    QTest::newRow("nothing set") << "" << "" << 0u << "a.txt" << file << true;
    QTest::newRow("include mask") << "*.txt" << "" << 0u << "a.doc" << file << false;
    QTest::newRow("exclude mask") << "" << "*.bak" << 0u << "a.bak" << file << false;
    // The quick filter: include mask for files, folder kinds always in.
    QTest::newRow("folder kind included") << "*.txt" << "" << 0x32u << "docs" << folder << true;
    QTest::newRow("file still filtered") << "*.txt" << "" << 0x32u << "a.doc" << file << false;
    // 0x20000 shares the upper bit of folder (0x20002), and the folder is filtered out.
    QTest::newRow("kind excluded") << "" << "" << 0x20000u << "docs" << folder << false;
}

void TestShellNamespace::objectFilter()
{
    QFETCH(QString, include);
    QFETCH(QString, exclude);
    QFETCH(quint32, flags);
    QFETCH(QString, name);
    QFETCH(quint32, kind);
    QFETCH(bool, match);
    ShellObjFilter filter;
    filter.SetFilters(include, exclude);
    filter.SetFlag(flags);
    QCOMPARE(filter.Match(name, kind), match);
}

void TestShellNamespace::mimeByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mime");
    QTest::newRow("extension") << "notes.txt" << "text/plain";
    // Extension lookup ignores case.
    QTest::newRow("extension, other case") << "NOTES.TXT" << "text/plain";
    QTest::newRow("compound extension") << "backup.tar.gz" << "application/x-compressed-tar";
    // A second name with the same compound extension must give the same answer as the first.
    QTest::newRow("same extension, cached") << "other.tar.gz" << "application/x-compressed-tar";
    QTest::newRow("literal name") << "Makefile" << "text/x-makefile";
    QTest::newRow("prefix pattern") << "README" << "text/x-readme";
    QTest::newRow("suffix pattern") << "draft~" << "application/x-trash";
    // A version number after ".so" still counts as a shared library.
    QTest::newRow("versioned library") << "libfoo.so.1" << "application/x-sharedlib";
    // With no pattern matched, the generic type comes back.
    QTest::newRow("nothing known") << "file_000123" << "application/octet-stream";
    QTest::newRow("leading dot only") << ".profile" << "application/octet-stream";
}

void TestShellNamespace::mimeByName()
{
    QFETCH(QString, name);
    QFETCH(QString, mime);
    QCOMPARE(mimeTypeOfFileName(name).name(), mime);
    // The glob checks do not depend on the row. They show character ranges, mixed classes such as
    // "[1-9j]" and "[!...]" negation.
    QVERIFY(mimeGlobMatches(u"[0-9][0-9][0-9].vdr", u"042.vdr"));
    QVERIFY(!mimeGlobMatches(u"[0-9][0-9][0-9].vdr", u"04a.vdr"));
    QVERIFY(mimeGlobMatches(u"*.anim[1-9j]", u"x.animj"));
    QVERIFY(!mimeGlobMatches(u"[!a]x", u"ax"));
}

KORV_TEST_MAIN(TestShellNamespace)
#include "test_shell_namespace.moc"
