#pragma once

// Builds small trees from a line per object, for the comparison and synchronization tests:
//   "f path SIZE MTIME"   a file of SIZE bytes ('x' times SIZE, or the text after a fifth field)
//   "d path"              a folder
//   "l path TARGET [MTIME]" a symbolic link
// MTIME is seconds since the epoch, optionally with ".fraction".

#include "../companion/test_fileop_fixture.h"

#include <QApplication>
#include <QStringList>
#include <QTimer>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fixture {

// Runs `fn` on the modal dialog that is up once the event loop turns.
inline void onModal(const std::function<void(QWidget *)> &fn)
{
    QTimer::singleShot(0, [fn] {
        if (QWidget *dialog = QApplication::activeModalWidget())
            fn(dialog);
    });
}

inline void setTime(const QByteArray &path, const QByteArray &when)
{
    const double t = when.toDouble();
    struct timespec ts;
    ts.tv_sec = time_t(t);
    ts.tv_nsec = long((t - double(ts.tv_sec)) * 1e9 + 0.5);
    const struct timespec times[2] = {ts, ts};
    ::utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW);
}

inline void buildTree(const QByteArray &root, const QStringList &lines)
{
    ::mkdir(root.constData(), 0755);
    QList<QPair<QByteArray, QByteArray>> folderTimes;
    for (const QString &line : lines) {
        const QList<QByteArray> f = line.toUtf8().split(' ');
        const QByteArray path = root + '/' + f.value(1);
        if (f[0] == "f") {
            const QByteArray content = f.size() > 4 ? f[4] : QByteArray(f.value(2).toInt(), 'x');
            writeFile(path, content);
            if (f.size() > 3)
                setTime(path, f[3]);
        } else if (f[0] == "d") {
            ::mkdir(path.constData(), 0755);
            if (f.size() > 2)
                folderTimes.append({path, f[2]});
        } else if (f[0] == "l") {
            if (::symlink(f.value(2).constData(), path.constData()) != 0)
                qFatal("cannot link %s", path.constData());
            if (f.size() > 3)
                setTime(path, f[3]);
        }
    }
    for (const auto &ft : std::as_const(folderTimes))
        setTime(ft.first, ft.second);
}

} // namespace fixture
