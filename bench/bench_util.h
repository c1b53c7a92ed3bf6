#pragma once
// What the panel benchmarks share: the median of the runs, waiting in the event loop, and timing
// the standard tool on the same folder.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <functional>

inline qint64 median(QList<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

// Sleeps in the event loop until an event comes, at most about `ms`. processEvents with a time
// limit drops WaitForMoreEvents and polls without sleeping: a waiting benchmark would then take a
// whole core from the work it measures.
inline void waitForEvents(int ms)
{
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(ms);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Runs the event loop until `done` holds; false after `limitMs` (a minute).
inline bool waitFor(const std::function<bool()> &done, qint64 limitMs = 60000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs)
            return false;
        waitForEvents(5);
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
