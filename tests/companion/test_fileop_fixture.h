#pragma once

// Shared by the file-operation tests: a temporary tree of real files, a scripted question
// answerer, a fault hook with rules, and a small tmpfs for tests that need another file system
// or a disk that really fills up.

#include "companion/fileop/coreio.h"
#include "companion/fileop/fileop.h"
#include "companion/fileop/fileopquestions.h"

#include <QDir>
#include <QList>
#include <QMap>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fixture {

inline QByteArray readAll(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QByteArray("<missing>");
    QByteArray out;
    char buf[65536];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        out.append(buf, n);
    ::close(fd);
    return out;
}

inline void writeFile(const QByteArray &path, const QByteArray &content, mode_t mode = 0644)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        qFatal("cannot create %s: %s", path.constData(), strerror(errno));
    if (::write(fd, content.constData(), size_t(content.size())) != content.size())
        qFatal("cannot write %s", path.constData());
    ::fchmod(fd, mode);
    ::close(fd);
}

// rm -rf, independent of the engine under test; QTemporaryDir cannot remove names that are not
// UTF-8.
inline void removeAll(const QByteArray &path)
{
    ::nftw(path.constData(),
           [](const char *p, const struct stat *, int type, struct FTW *) {
               return type == FTW_DP ? ::rmdir(p) : ::unlink(p), 0;
           },
           64, FTW_DEPTH | FTW_PHYS);
}

// A QTemporaryDir that can also remove what it cannot.
class WorkDir
{
public:
    explicit WorkDir(const QString &templ = {}) : m_dir(templ.isEmpty() ? QDir::tempPath() + QStringLiteral("/korv-XXXXXX") : templ) {}
    ~WorkDir() { removeAll(path()); }
    QByteArray path() const { return QFile::encodeName(m_dir.path()); }
    bool isValid() const { return m_dir.isValid(); }

private:
    QTemporaryDir m_dir;
};

inline QByteArray pattern(qint64 size, char seed = 'a')
{
    QByteArray b(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        b[i] = char(seed + (i * 7 + i / 4096) % 23);
    return b;
}

inline bool exists(const QByteArray &path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0;
}

// Every path under `root`, relative, sorted, with a marker for its type: "/" folder, "@" link
// (with its target), "|" FIFO. Files are listed with their size.
inline QStringList listTree(const QByteArray &root, const QByteArray &rel = {})
{
    QStringList out;
    const QByteArray here = rel.isEmpty() ? root : root + '/' + rel;
    // Raw names: QDir cannot list names that are not UTF-8.
    QList<QByteArray> names;
    if (DIR *d = ::opendir(here.constData())) {
        while (const struct dirent *e = ::readdir(d)) {
            const QByteArray n(e->d_name);
            if (n != "." && n != "..")
                names << n;
        }
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    for (const QByteArray &name : std::as_const(names)) {
        const QByteArray r = rel.isEmpty() ? name : rel + '/' + name;
        const QByteArray full = root + '/' + r;
        struct stat st;
        if (::lstat(full.constData(), &st) != 0)
            continue;
        const QString shown = QString::fromLatin1(r.toPercentEncoding("/ .-_()"));
        if (S_ISDIR(st.st_mode)) {
            out << shown + u'/';
            out << listTree(root, r);
        } else if (S_ISLNK(st.st_mode)) {
            char target[4096];
            const ssize_t len = ::readlink(full.constData(), target, sizeof target);
            out << shown + u'@' + QString::fromLatin1(QByteArray(target, int(qMax<ssize_t>(len, 0))).toPercentEncoding("/ .-_()"));
        } else if (S_ISFIFO(st.st_mode)) {
            out << shown + u'|';
        } else {
            out << shown + u'=' + QString::number(st.st_size);
        }
    }
    return out;
}

// No temporary copy left anywhere under root.
inline QStringList leftovers(const QByteArray &root)
{
    QStringList found;
    for (const QString &p : listTree(root))
        if (p.contains(QLatin1String(".korv-")))
            found << p;
    return found;
}

inline korv::ID_List items(const QList<QByteArray> &paths)
{
    QList<korv::PIDL> list;
    for (const QByteArray &p : paths) {
        const auto pidl = korv::PIDL::fromNativePath(p);
        if (!pidl)
            qFatal("bad fixture path %s", p.constData());
        list << *pidl;
    }
    korv::ID_List ids;
    ids.Init(list);
    return ids;
}

struct Result
{
    int ok = 0;
    korv::FileOpErr error = korv::FileOpErr::None;
    QByteArray errorPath;
    korv::FileOpStats stats;
    QList<QByteArray> changed;
};

inline Result run(korv::FileOp op, const QList<QByteArray> &sources, const QByteArray &dest,
                  korv::FileOpEnv env = {}, quint32 flags = korv::kFileOpDefaultFlags,
                  const QString &mask = QStringLiteral("*.*"), qint32 *counter = nullptr,
                  const QString *fromPattern = nullptr, const korv::RenameCallback &onRename = {})
{
    Result r;
    const korv::ID_List ids = items(sources);
    korv::FileOpSrcData src;
    src.items = &ids;
    src.fromPattern = fromPattern;
    env.stats = &r.stats;
    env.foldersChanged = [&r](const QList<QByteArray> &f) { r.changed = f; };
    r.ok = korv::FileOp_DoWork(nullptr, op, flags, korv::FileOpSrcType::DataObject, &src, dest, mask,
                               onRename, nullptr, counter, &r.error, &r.errorPath, &env);
    return r;
}

// Answers from a script, in order; asks beyond the script answer Cancel.
class ScriptedQuestions : public korv::PolicyQuestions
{
public:
    QList<korv::YesNoAll> replies;
    int replaceAsked = 0;

    korv::YesNoAll askReplace(const korv::ObjectFacts &existing, const korv::ObjectFacts &incoming) override
    {
        korv::PolicyQuestions::askReplace(existing, incoming);
        return replaceAsked < replies.size() ? replies.at(replaceAsked++) : korv::YesNoAll::Cancel;
    }
};

// Fails chosen calls: a rule matches a call and a path (a substring) and, for Read and Write,
// the first call that reaches `atOffset`. Writes are cut short at exactly that offset, so a
// rule at 1000 leaves 1000 bytes written before the error, as a filling disk does.
class FaultHook : public korv::IoFaultHook
{
public:
    struct Rule
    {
        korv::IoCall call;
        QByteArray pathPart;
        qint64 atOffset = 0;
        int error = EIO;
        int times = 1 << 30; // how often it may fire
    };
    QList<Rule> rules;

    FaultHook() = default;
    // Fails every call of one kind, wherever and however often it comes, with `error`.
    FaultHook(korv::IoCall call, int error) { rules.append({call, {}, 0, error}); }

    // Set when a Write reaches this offset, to cancel in the middle of a file.
    std::atomic_bool *cancelFlag = nullptr;
    qint64 cancelAt = -1;
    QList<QPair<korv::IoCall, QByteArray>> log; // every call seen, for tests that watch the engine
    bool logging = false;

    int fault(korv::IoCall call, const QByteArray &path, qint64 offset, qint64 *length) override
    {
        if (logging)
            log.append({call, path});
        if (cancelFlag && call == korv::IoCall::Write && cancelAt >= 0 && offset >= cancelAt)
            cancelFlag->store(true);
        for (Rule &r : rules) {
            if (r.call != call || r.times <= 0 || !path.contains(r.pathPart))
                continue;
            if (call == korv::IoCall::Read || call == korv::IoCall::Write || call == korv::IoCall::CopyRange) {
                if (offset + *length <= r.atOffset)
                    continue;
                if (offset < r.atOffset) {
                    *length = r.atOffset - offset; // the part before the fault still goes through
                    return 0;
                }
            }
            --r.times;
            return r.error;
        }
        return 0;
    }
};

// A tmpfs of `bytes` mounted on a fresh folder for the lifetime of the object.
class Tmpfs
{
public:
    explicit Tmpfs(qint64 bytes, bool readOnly = false)
    {
        m_path = QFile::encodeName(m_dir.path());
        const QByteArray opts = "size=" + QByteArray::number(bytes) + ",mode=0755";
        m_ok = ::mount("tmpfs", m_path.constData(), "tmpfs", readOnly ? MS_RDONLY : 0, opts.constData()) == 0;
    }
    ~Tmpfs()
    {
        if (m_ok)
            ::umount2(m_path.constData(), MNT_DETACH);
    }
    bool ok() const { return m_ok; }
    QByteArray path() const { return m_path; }

private:
    QTemporaryDir m_dir;
    QByteArray m_path;
    bool m_ok = false;
};

#define FIXTURE_TMPFS(var, bytes)                                                   \
    fixture::Tmpfs var(bytes);                                                      \
    if (!var.ok())                                                                  \
        QSKIP("mounting a tmpfs is not possible here (needs root)");

} // namespace fixture
