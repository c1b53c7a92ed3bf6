// What a copy or a move across file systems keeps besides the data: hard links inside the copied
// tree, holes of sparse files and extended attributes.

#include "test_fileop_fixture.h"
#include "testmain.h"

#include <array>
#include <memory>

#include <sys/xattr.h>

using namespace korv;
using namespace fixture;

namespace {

struct stat statOf(const QByteArray &path)
{
    struct stat st = {};
    if (::lstat(path.constData(), &st) != 0)
        qFatal("cannot stat %s", path.constData());
    return st;
}

QByteArray xattr(const QByteArray &path, const char *name)
{
    char value[256];
    const ssize_t n = ::lgetxattr(path.constData(), name, value, sizeof value);
    return n < 0 ? QByteArray("<none>") : QByteArray(value, int(n));
}

void setXattr(const QByteArray &path, const char *name, const QByteArray &value)
{
    if (::lsetxattr(path.constData(), name, value.constData(), size_t(value.size()), 0) != 0)
        qFatal("cannot set %s on %s: %s", name, path.constData(), strerror(errno));
}

// A POSIX ACL as the kernel stores it: version 2, then (tag, permissions, id) entries.
QByteArray aclValue(std::initializer_list<std::array<quint32, 3>> entries)
{
    QByteArray v;
    auto put = [&v](quint32 x, int bytes) {
        for (int i = 0; i < bytes; ++i)
            v.append(char((x >> (8 * i)) & 0xff));
    };
    put(2, 4);
    for (const auto &e : entries) {
        put(e[0], 2);
        put(e[1], 2);
        put(e[2], 4);
    }
    return v;
}

const QByteArray kAcl = aclValue({{0x01, 6, ~0u}, {0x02, 4, 1234}, {0x04, 4, ~0u}, {0x10, 4, ~0u}, {0x20, 0, ~0u}});

// File capabilities, revision 2: cap_net_bind_service permitted and effective.
QByteArray capValue()
{
    QByteArray v(20, '\0');
    v[3] = 0x02; // revision 2
    v[0] = 0x01; // effective
    v[5] = 0x04; // bit 10 of the permitted set
    return v;
}

// A file with `holes` around two data regions: 1 MiB hole, 8 KiB data, 2 MiB hole, 4 KiB data,
// and a 1 MiB hole at the end.
void makeSparse(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0640);
    QVERIFY(fd >= 0);
    const QByteArray a = pattern(8192, 'a'), b = pattern(4096, 'k');
    QCOMPARE(::pwrite(fd, a.constData(), size_t(a.size()), 1 << 20), ssize_t(a.size()));
    QCOMPARE(::pwrite(fd, b.constData(), size_t(b.size()), (3 << 20) + 8192), ssize_t(b.size()));
    QCOMPARE(::ftruncate(fd, (4 << 20) + 8192 + 4096), 0);
    ::close(fd);
}

} // namespace

class TestFileOpKeep : public QObject
{
    Q_OBJECT

private:
    // Where the copy goes: the same file system as the source, or a tmpfs of its own.
    static QByteArray destination(const QByteArray &base, fixture::Tmpfs *other)
    {
        if (other)
            return other->path();
        const QByteArray d = base + "/dst";
        ::mkdir(d.constData(), 0755);
        return d;
    }

private Q_SLOTS:
    void hardLinksStayLinked_data()
    {
        QTest::addColumn<FileOp>("op");
        QTest::addColumn<bool>("otherFs");
        QTest::newRow("copy, same file system") << FileOp::Copy << false;
        QTest::newRow("copy, other file system") << FileOp::Copy << true;
        QTest::newRow("move, other file system") << FileOp::Move << true;
    }

    void hardLinksStayLinked()
    {
        QFETCH(FileOp, op);
        QFETCH(bool, otherFs);
        WorkDir work;
        std::unique_ptr<Tmpfs> fs(otherFs ? new Tmpfs(64 << 20) : nullptr);
        if (fs && !fs->ok())
            QSKIP("mounting a tmpfs is not possible here (needs root)");
        const QByteArray t = work.path() + "/tree";
        ::mkdir(t.constData(), 0755);
        ::mkdir(QByteArray(t + "/sub").constData(), 0755);
        writeFile(t + "/a", pattern(50000));
        ::link(QByteArray(t + "/a").constData(), QByteArray(t + "/sub/b").constData());
        ::link(QByteArray(t + "/a").constData(), QByteArray(t + "/c").constData());
        // One name inside the tree, one outside: the copy has only the one.
        writeFile(t + "/d", "outside");
        ::link(QByteArray(t + "/d").constData(), QByteArray(work.path() + "/d-outside").constData());
        const QByteArray dst = destination(work.path(), fs.get());

        const Result r = run(op, {t}, dst);

        QCOMPARE(r.ok, 1);
        const QByteArray c = dst + "/tree";
        const struct stat a = statOf(c + "/a"), b = statOf(c + "/sub/b"), cc = statOf(c + "/c");
        QCOMPARE(a.st_nlink, nlink_t(3));
        QCOMPARE(b.st_ino, a.st_ino);
        QCOMPARE(cc.st_ino, a.st_ino);
        QCOMPARE(readAll(c + "/sub/b"), pattern(50000));
        QCOMPARE(statOf(c + "/d").st_nlink, nlink_t(1));
        QCOMPARE(readAll(c + "/d"), QByteArray("outside"));
        QCOMPARE(exists(t), op != FileOp::Move);
        if (op == FileOp::Copy)
            QVERIFY(statOf(t + "/a").st_ino != a.st_ino || otherFs);
        QVERIFY(leftovers(dst).isEmpty());
    }

    // A name that already exists in the destination is replaced by a further link only with
    // consent, and the linked copy never shows under a temporary name.
    void linkedNameRespectsConflicts()
    {
        WorkDir work;
        const QByteArray t = work.path() + "/tree";
        ::mkdir(t.constData(), 0755);
        writeFile(t + "/a", "same");
        ::link(QByteArray(t + "/a").constData(), QByteArray(t + "/b").constData());
        const QByteArray dst = destination(work.path(), nullptr);
        ::mkdir(QByteArray(dst + "/tree").constData(), 0755);
        writeFile(dst + "/tree/b", "mine");
        ScriptedQuestions q;
        q.replies = {YesNoAll::Yes, YesNoAll::No}; // merge the folder, keep "b"
        FileOpEnv env;
        env.questions = &q;

        const Result r = run(FileOp::Copy, {t}, dst, env, 0);

        QCOMPARE(r.ok, 1);
        QCOMPARE(readAll(dst + "/tree/a"), QByteArray("same"));
        QCOMPARE(readAll(dst + "/tree/b"), QByteArray("mine"));
        QVERIFY(leftovers(dst).isEmpty());
    }

    void sparseFilesStaySparse_data()
    {
        QTest::addColumn<bool>("otherFs");
        QTest::addColumn<bool>("kernelCopy");
        QTest::newRow("same file system") << false << true;
        QTest::newRow("to a tmpfs") << true << true;
        QTest::newRow("to a tmpfs, read and write") << true << false;
    }

    void sparseFilesStaySparse()
    {
        QFETCH(bool, otherFs);
        QFETCH(bool, kernelCopy);
        WorkDir work;
        std::unique_ptr<Tmpfs> fs(otherFs ? new Tmpfs(64 << 20) : nullptr);
        if (fs && !fs->ok())
            QSKIP("mounting a tmpfs is not possible here (needs root)");
        const QByteArray src = work.path() + "/sparse";
        makeSparse(src);
        const struct stat sst = statOf(src);
        if (qint64(sst.st_blocks) * 512 >= sst.st_size)
            QSKIP("the work folder's file system does not make holes");
        const QByteArray dst = destination(work.path(), fs.get());
        FaultHook hook;
        if (!kernelCopy)
            hook.rules << FaultHook::Rule{IoCall::CopyRange, "sparse", 0, EOPNOTSUPP};
        CoreIO io(&hook);
        FileOpEnv env;
        env.io = &io;

        const Result r = run(FileOp::Copy, {src}, dst, env);

        QCOMPARE(r.ok, 1);
        const struct stat dst_st = statOf(dst + "/sparse");
        QCOMPARE(dst_st.st_size, sst.st_size);
        QCOMPARE(readAll(dst + "/sparse"), readAll(src));
        // 12 KiB of data in a file of over 4 MiB: allow the file system its block rounding.
        QVERIFY2(qint64(dst_st.st_blocks) * 512 <= 256 * 1024,
                 QByteArray::number(qint64(dst_st.st_blocks) * 512).constData());
        QCOMPARE(r.stats.bytes, qint64(sst.st_size));
    }

    void extendedAttributesTravel_data()
    {
        QTest::addColumn<FileOp>("op");
        QTest::addColumn<bool>("otherFs");
        QTest::newRow("copy, same file system") << FileOp::Copy << false;
        QTest::newRow("copy to a tmpfs") << FileOp::Copy << true;
        QTest::newRow("move to a tmpfs") << FileOp::Move << true;
    }

    void extendedAttributesTravel()
    {
        QFETCH(FileOp, op);
        QFETCH(bool, otherFs);
        WorkDir work;
        std::unique_ptr<Tmpfs> fs(otherFs ? new Tmpfs(64 << 20) : nullptr);
        if (fs && !fs->ok())
            QSKIP("mounting a tmpfs is not possible here (needs root)");
        const QByteArray t = work.path() + "/tree";
        ::mkdir(t.constData(), 0755);
        writeFile(t + "/f", "data", 0400);
        setXattr(t + "/f", "user.origin", "here");
        setXattr(t + "/f", "system.posix_acl_access", kAcl);
        ::chmod(QByteArray(t + "/f").constData(), 0440); // read-only copies must still take them
        // Capabilities travel with a file of the copier's own, not with someone else's.
        writeFile(t + "/mine", "m", 0755);
        writeFile(t + "/theirs", "t", 0755);
        if (::geteuid() == 0) {
            // Changing the owner drops capabilities, so the owner comes first.
            QCOMPARE(::chown(QByteArray(t + "/theirs").constData(), 1234, 1234), 0);
            setXattr(t + "/mine", "security.capability", capValue());
            setXattr(t + "/theirs", "security.capability", capValue());
        }
        // Set last, so that the files above did not inherit it.
        setXattr(t, "user.folder", "yes");
        setXattr(t, "system.posix_acl_default", kAcl);
        // The mode and the list's owner entry are one: chmod changed both.
        const QByteArray acl = xattr(t + "/f", "system.posix_acl_access");
        QVERIFY(acl != kAcl && acl.size() == kAcl.size());
        const QByteArray dst = destination(work.path(), fs.get());

        const Result r = run(op, {t}, dst);

        QCOMPARE(r.ok, 1);
        const QByteArray c = dst + "/tree";
        QCOMPARE(xattr(c + "/f", "user.origin"), QByteArray("here"));
        QCOMPARE(xattr(c + "/f", "system.posix_acl_access"), acl);
        QCOMPARE(statOf(c + "/f").st_mode & 07777, mode_t(0440));
        QCOMPARE(xattr(c, "user.folder"), QByteArray("yes"));
        QCOMPARE(xattr(c, "system.posix_acl_default"), kAcl);
        // A folder's default list is not inherited by what was copied into it.
        QCOMPARE(xattr(c + "/mine", "system.posix_acl_access"), QByteArray("<none>"));
        if (::geteuid() == 0) {
            QCOMPARE(xattr(c + "/mine", "security.capability"), capValue());
            QCOMPARE(xattr(c + "/theirs", "security.capability"), QByteArray("<none>"));
        }
    }

    // A destination that refuses attributes keeps the data; an I/O error fails the copy and
    // leaves no file under the final name.
    void refusedAttributes_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("copied");
        QTest::newRow("not supported") << EOPNOTSUPP << true;
        QTest::newRow("not permitted") << EPERM << true;
        QTest::newRow("no room for attributes") << ENOSPC << true;
        QTest::newRow("I/O error") << EIO << false;
    }

    void refusedAttributes()
    {
        QFETCH(int, error);
        QFETCH(bool, copied);
        WorkDir work;
        const QByteArray src = work.path() + "/f";
        writeFile(src, "data");
        setXattr(src, "user.a", "1");
        const QByteArray dst = destination(work.path(), nullptr);
        FaultHook hook;
        hook.rules << FaultHook::Rule{IoCall::Xattr, "/dst/f", 0, error};
        CoreIO io(&hook);
        FileOpEnv env;
        env.io = &io;

        const Result r = run(FileOp::Copy, {src}, dst, env, kFileOpDefaultFlags | FOF_NOERRORUI);

        QCOMPARE(r.ok, int(copied));
        QCOMPARE(exists(dst + "/f"), copied);
        if (copied) {
            QCOMPARE(readAll(dst + "/f"), QByteArray("data"));
            QCOMPARE(xattr(dst + "/f", "user.a"), QByteArray("<none>"));
        } else {
            QCOMPARE(r.errorPath, dst + "/f");
        }
        QVERIFY(leftovers(dst).isEmpty());
    }
};

KORV_TEST_GUILESS_MAIN(TestFileOpKeep)
#include "test_fileop_keep.moc"
