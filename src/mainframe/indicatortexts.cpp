/*
 * Builds the status bar's indicator strings and derives the figures behind some of them.
 * FreeSpaceText scales a KB count to KB, MB or GB with a truncated tenth. MemoryInUsePercent
 * parses MemTotal and MemAvailable through meminfoValue, and its parameterless overload feeds it
 * the text of /proc/meminfo. Date and time texts come from localtime_r and strftime.
 */
#include "mainframe/indicatortexts.h"

#include <QFile>

namespace korv::indicators {

QString FreeSpaceText(quint64 kb, bool compact)
{
    QString text;
    if (kb < 1024) {
        text = QStringLiteral("%1 KB").arg(kb);
    } else if (kb < 1048576) {
        const quint64 m = kb / 1024;
        // The tenth is the KB remainder scaled down: 1536 KB gives m 1, t 512*10/1024 = 5, so "1.5
        // MB"; 2047 KB gives t 9, so "1.9 MB", not 2.0.
        const quint64 t = (kb % 1024) * 10 / 1024;
        text = t == 0 ? QStringLiteral("%1 MB").arg(m) : QStringLiteral("%1.%2 MB").arg(m).arg(t);
    } else {
        const quint64 g = kb / 1048576;
        // The KB below a whole MB are dropped first: 1572864 KB gives g 1 and 1536 MB % 1024 =
        // 512, so t 5 and "1.5 GB".
        const quint64 t = ((kb / 1024) % 1024) * 10 / 1024;
        text = t == 0 ? QStringLiteral("%1 GB").arg(g) : QStringLiteral("%1.%2 GB").arg(g).arg(t);
    }
    if (!compact)
        text += QStringLiteral(" free");
    return text;
}

QString MemoryText(int percentInUse, bool compact)
{
    QString text = QStringLiteral("%1%").arg(percentInUse);
    if (!compact)
        text += QStringLiteral(" RAM used");
    return text;
}

namespace {

std::optional<quint64> meminfoValue(const QByteArray &meminfo, QByteArrayView name)
{
    for (const QByteArray &line : meminfo.split('\n')) {
        // The name must be followed directly by ':', so a longer key that only starts with it is
        // skipped.
        if (!line.startsWith(name) || line.size() <= name.size() || line.at(name.size()) != ':')
            continue;
        QByteArray rest = line.mid(name.size() + 1).trimmed();
        if (rest.endsWith(" kB"))
            rest.chop(3);
        bool ok = false;
        const quint64 value = rest.trimmed().toULongLong(&ok);
        // The first matching line decides; a value that does not parse gives nothing rather than a
        // later line's value.
        return ok ? std::optional<quint64>(value) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace

std::optional<int> MemoryInUsePercent(const QByteArray &meminfo)
{
    const std::optional<quint64> total = meminfoValue(meminfo, "MemTotal");
    const std::optional<quint64> available = meminfoValue(meminfo, "MemAvailable");
    if (!total || !available || *total == 0)
        return std::nullopt;
    // Available above total counts as nothing used, never as an unsigned wrap.
    const quint64 used = *available > *total ? 0 : *total - *available;
    // Adding half the total rounds to nearest: 125 used of 1000 gives (12500 + 500) / 1000 = 13.
    return int((used * 100 + *total / 2) / *total);
}

std::optional<int> MemoryInUsePercent()
{
    QFile f(QStringLiteral("/proc/meminfo"));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The kernel's text is a few KB; reading more than that would be a wrong file.
    return MemoryInUsePercent(f.read(64 * 1024));
}

QString ObjectsText(int items, int selected, bool compact)
{
    // With zero or one selected the count is of all items.
    if (selected < 2)
        return QStringLiteral(" %1 obj%2").arg(items).arg(compact ? QString() : QStringLiteral("ects"));
    return QStringLiteral(" %1 sel%2").arg(selected).arg(compact ? QString() : QStringLiteral("ected"));
}

QString SizeText(const QString &panelText)
{
    return panelText.isEmpty() ? QString() : QLatin1Char(' ') + panelText;
}

namespace {

QString formatTime(std::time_t when, const char *format)
{
    struct tm local;
    if (!::localtime_r(&when, &local))
        return {};
    char buffer[256];
    const size_t n = std::strftime(buffer, sizeof buffer, format, &local);
    // strftime returns 0 when the text does not fit the buffer, which yields an empty string.
    return n == 0 ? QString() : QString::fromLocal8Bit(buffer, qsizetype(n));
}

} // namespace

QString DateText(std::time_t when)
{
    return formatTime(when, "%x");
}

QString TimeText(std::time_t when)
{
    return formatTime(when, "%X");
}

} // namespace korv::indicators
