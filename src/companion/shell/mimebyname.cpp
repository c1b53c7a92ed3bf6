#include "companion/shell/mimebyname.h"

#include <QFile>
#include <QHash>
#include <QStandardPaths>
#include <QMimeDatabase>
#include <QMutex>

namespace korv {

namespace {

struct NoExtensionPatterns
{
    QList<std::pair<QString, QString>> patterns; // case-folded pattern, MIME type name
};

bool isSimpleExtension(const QString &glob)
{
    return glob.startsWith(QLatin1String("*.")) && glob.size() > 2 && !glob.mid(2).contains(QLatin1Char('*'))
        && !glob.mid(2).contains(QLatin1Char('?')) && !glob.mid(2).contains(QLatin1Char('['));
}

// The patterns that are not "*.ext": the only ones a name without an extension can match. Read
// from the shared MIME database's globs2 files (a few dozen lines matter); loading every MIME type
// through Qt only to ask for its patterns would cost megabytes that a view keeps for nothing.
const NoExtensionPatterns &noExtensionPatterns()
{
    static const NoExtensionPatterns table = [] {
        NoExtensionPatterns t;
        QStringList dirs = {QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)};
        dirs += qEnvironmentVariable("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"))
                    .split(QLatin1Char(':'), Qt::SkipEmptyParts);
        for (const QString &dir : std::as_const(dirs)) {
            QFile file(dir + QStringLiteral("/mime/globs2"));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray &line : file.read(4 * 1024 * 1024).split('\n')) {
                if (line.isEmpty() || line.startsWith('#'))
                    continue;
                // weight:type:pattern[:flags]
                const QList<QByteArray> fields = line.split(':');
                if (fields.size() < 3)
                    continue;
                const QString glob = QString::fromUtf8(fields.at(2));
                if (!glob.isEmpty() && !isSimpleExtension(glob))
                    t.patterns.append({glob.toCaseFolded(), QString::fromUtf8(fields.at(1))});
            }
        }
        if (t.patterns.isEmpty()) {
            const QMimeDatabase db;
            for (const QMimeType &type : db.allMimeTypes()) {
                for (const QString &glob : type.globPatterns()) {
                    if (!isSimpleExtension(glob))
                        t.patterns.append({glob.toCaseFolded(), type.name()});
                }
            }
        }
        // Literal names first: "Makefile" beats "*~"-like catch-alls.
        std::stable_sort(t.patterns.begin(), t.patterns.end(), [](const auto &a, const auto &b) {
            const bool la = !a.first.contains(QLatin1Char('*')) && !a.first.contains(QLatin1Char('?')) && !a.first.contains(QLatin1Char('['));
            const bool lb = !b.first.contains(QLatin1Char('*')) && !b.first.contains(QLatin1Char('?')) && !b.first.contains(QLatin1Char('['));
            return la && !lb;
        });
        return t;
    }();
    return table;
}

bool classMatches(QStringView pattern, qsizetype &pi, QChar c)
{
    // pattern.at(pi) is '['; on return pi is past the closing ']'.
    qsizetype i = pi + 1;
    bool negate = false;
    if (i < pattern.size() && (pattern.at(i) == QLatin1Char('!') || pattern.at(i) == QLatin1Char('^'))) {
        negate = true;
        ++i;
    }
    bool hit = false;
    bool first = true;
    while (i < pattern.size() && (first || pattern.at(i) != QLatin1Char(']'))) {
        first = false;
        const QChar lo = pattern.at(i);
        if (i + 2 < pattern.size() && pattern.at(i + 1) == QLatin1Char('-') && pattern.at(i + 2) != QLatin1Char(']')) {
            hit = hit || (c >= lo && c <= pattern.at(i + 2));
            i += 3;
        } else {
            hit = hit || c == lo;
            ++i;
        }
    }
    pi = i < pattern.size() ? i + 1 : i;
    return hit != negate;
}

} // namespace

bool mimeGlobMatches(QStringView pattern, QStringView name)
{
    qsizetype pi = 0;
    qsizetype ni = 0;
    qsizetype starPi = -1;
    qsizetype starNi = 0;
    while (ni < name.size()) {
        if (pi < pattern.size() && pattern.at(pi) == QLatin1Char('*')) {
            starPi = pi++;
            starNi = ni;
            continue;
        }
        if (pi < pattern.size()) {
            const QChar p = pattern.at(pi);
            if (p == QLatin1Char('[')) {
                qsizetype next = pi;
                if (classMatches(pattern, next, name.at(ni))) {
                    pi = next;
                    ++ni;
                    continue;
                }
            } else if (p == QLatin1Char('?') || p == name.at(ni)) {
                ++pi;
                ++ni;
                continue;
            }
        }
        if (starPi < 0)
            return false;
        pi = starPi + 1;
        ni = ++starNi;
    }
    while (pi < pattern.size() && pattern.at(pi) == QLatin1Char('*'))
        ++pi;
    return pi == pattern.size();
}

QMimeType mimeTypeOfFileName(const QString &fileName)
{
    static const QMimeDatabase db;
    // A plain mutex rather than a read-write lock: the lookups it guards are short, and the thread
    // checker sees its inline lock, while Qt's read-write lock is hidden inside the library.
    static QMutex lock;
    static QHash<QString, QString> byExtension;

    const qsizetype dot = fileName.indexOf(QLatin1Char('.'), 1);
    if (dot > 0 && dot < fileName.size() - 1) {
        // Everything after the first dot, so "a.tar.gz" keeps its compound extension; the stem
        // never decides, so one answer serves every name with that extension.
        const QString key = fileName.mid(dot + 1).toCaseFolded();
        {
            QMutexLocker read(&lock);
            const auto it = byExtension.constFind(key);
            if (it != byExtension.cend())
                return db.mimeTypeForName(*it);
        }
        const QList<QMimeType> types = db.mimeTypesForFileName(QStringLiteral("x.") + key);
        const QString name = types.isEmpty() ? QStringLiteral("application/octet-stream") : types.first().name();
        QMutexLocker write(&lock);
        byExtension.insert(key, name);
        return db.mimeTypeForName(name);
    }
    const QString folded = fileName.toCaseFolded();
    for (const auto &[pattern, mime] : noExtensionPatterns().patterns) {
        if (mimeGlobMatches(pattern, folded))
            return db.mimeTypeForName(mime);
    }
    return db.mimeTypeForName(QStringLiteral("application/octet-stream"));
}

} // namespace korv
