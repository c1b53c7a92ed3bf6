#pragma once
// What the panel benchmarks share: the median of the runs, waiting in the event loop, and timing
// the standard tool on the same folder.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QProcess>
#include <QString>

#include <algorithm>
#include <functional>

inline qint64 median(QList<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

// Runs the event loop until `done` holds; false after a minute.
inline bool waitFor(const std::function<bool()> &done)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

inline qint64 timeLs(const QString &dir)
{
    QProcess ls;
    ls.setStandardOutputFile(QProcess::nullDevice());
    ls.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    ls.start(QStringLiteral("ls"), {QStringLiteral("-l"), QStringLiteral("--"), dir});
    ls.waitForFinished(-1);
    return t.elapsed();
}
