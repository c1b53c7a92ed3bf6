#pragma once

// A throw-away tree for the namespace and folder-view tests: files, folders and links with given
// names (raw bytes allowed), and a private home with its XDG folders, so no test reads or changes
// the user's own files, desktop or trash.

#include "companion/folderview/folderview.h"
#include "companion/pidl.h"
#include "companion/shell/trashstore.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korv::test {

class ShellTree
{
public:
    ShellTree()
    {
        QVERIFY2(m_dir.isValid(), "no temporary folder");
        m_root = QFile::encodeName(m_dir.path());
        m_dir.setAutoRemove(false);
    }
    // Removed by bytes: names that are not UTF-8 defeat QDir's own removal.
    ~ShellTree()
    {
        ::chmod(m_root.constData(), 0755);
        korv::removeTree(AT_FDCWD, m_root);
    }
    ShellTree(const ShellTree &) = delete;
    ShellTree &operator=(const ShellTree &) = delete;

    // The tree's path as bytes; `rel` below it.
    QByteArray root() const { return m_root; }
    QByteArray at(const QByteArray &rel) const { return rel.isEmpty() ? m_root : m_root + '/' + rel; }
    QString path(const QByteArray &rel = {}) const { return QFile::decodeName(at(rel)); }

    bool file(const QByteArray &rel, const QByteArray &content = {}) const
    {
        const int fd = ::open(at(rel).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        const bool ok = content.isEmpty() || ::write(fd, content.constData(), size_t(content.size())) == content.size();
        return ::close(fd) == 0 && ok;
    }
    bool dir(const QByteArray &rel) const { return ::mkdir(at(rel).constData(), 0755) == 0; }
    bool link(const QByteArray &target, const QByteArray &rel) const
    {
        return ::symlink(target.constData(), at(rel).constData()) == 0;
    }
    bool exists(const QByteArray &rel) const
    {
        struct stat st;
        return ::lstat(at(rel).constData(), &st) == 0;
    }
    QByteArray read(const QByteArray &rel) const
    {
        QFile f(path(rel));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Makes the tree the home of this process: HOME and the XDG folders point inside it.
    void becomeHome() const
    {
        qputenv("HOME", m_root);
        qputenv("XDG_DATA_HOME", m_root + "/.local/share");
        qputenv("XDG_CONFIG_HOME", m_root + "/.config");
        qputenv("XDG_CACHE_HOME", m_root + "/.cache");
        QDir().mkpath(path(".local/share"));
        QDir().mkpath(path(".config"));
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_root;
};

// Shows `path` in `view` and waits until its listing is complete.
inline bool bindAndWait(FolderView &view, const QString &path, QString *error = nullptr)
{
    QSignalSpy done(&view, &FolderView::listingComplete);
    if (!view.bindPidl(*PIDL::fromPath(path), error))
        return false;
    return done.wait(10000);
}

} // namespace korv::test
