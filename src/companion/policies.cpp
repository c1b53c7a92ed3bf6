/*
 * Reads one named value from the policies file on every call: value checks that the file exists
 * and is a regular file, reads at most one byte past the parser's size limit, parses it with
 * header kHeader, then finds the kKey section and the value name through findName. IsOn and GetStr
 * give typed access on top of value, and rootPath turns sets 0 and 1 into the RootPath and
 * RootPath1 texts that the root checks use. Problems go through logProblem, which repeats a
 * message only after the file's state changes; a mutex lets checks from several threads share that
 * state.
 */
#include "companion/policies.h"

#include "companion/log.h"
#include "companion/pathutil.h"
#include "companion/regformat.h"

#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QWidget>

namespace korv {

namespace {

const QByteArray kHeader = QByteArrayLiteral("REGEDIT4");

// Exact match first; registry names never depended on case, so fall back to ignoring it.
template <typename Map>
typename Map::const_iterator findName(const Map &map, const QString &name)
{
    auto it = map.constFind(name);
    if (it != map.cend())
        return it;
    // The case-insensitive scan returns the first match in the map's order, so of two names
    // differing only in case the earlier one wins.
    for (it = map.cbegin(); it != map.cend(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it;
    }
    return map.cend();
}

} // namespace

Policies::Policies(const QString &filePath)
    : m_filePath(filePath)
{
}

void Policies::logProblem(const QString &problem, bool warning) const
{
    // Guards m_lastProblem, which const checks update from any thread.
    QMutexLocker lock(&m_logMutex);
    // A repeated message is dropped, so a file that stays missing is logged once, not at every
    // check.
    if (problem == m_lastProblem)
        return;
    m_lastProblem = problem;
    // An empty problem records success, so the next failure is logged again even if it matches an
    // earlier one.
    if (problem.isEmpty())
        return;
    if (warning)
        qCWarning(lcCompanion).noquote() << problem;
    else
        qCDebug(lcCompanion).noquote() << problem;
}

QVariant Policies::value(const QString &name) const
{
    const QFileInfo info(m_filePath);
    if (!info.exists()) {
        logProblem(QStringLiteral("No policies file %1: no policy is set.").arg(m_filePath), false);
        return {};
    }
    // A FIFO or device here would block or feed us without end; only a plain file is read.
    if (!info.isFile()) {
        logProblem(QStringLiteral("Policies file %1 is not a regular file: no policy is set.").arg(m_filePath),
                   true);
        return {};
    }
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        logProblem(QStringLiteral("Cannot read policies file %1 (%2): no policy is set.")
                       .arg(m_filePath, file.errorString()),
                   true);
        return {};
    }
    const RegParseLimits limits;
    // One byte past the limit is enough for the parser to refuse an oversized file.
    const QByteArray text = file.read(limits.maxFileBytes + 1);
    QString error;
    const std::optional<RegDocument> doc = RegFormat::parse(text, kHeader, &error, limits);
    if (!doc) {
        logProblem(QStringLiteral("Policies file %1 is malformed (%2): no policy is set.").arg(m_filePath, error),
                   true);
        return {};
    }
    // A successful parse clears the last problem.
    logProblem(QString(), false);

    // The key uses the same rule as value names: an exact match first, then one ignoring case.
    const auto key = findName(doc->keys, QString::fromLatin1(kKey));
    if (key == doc->keys.cend())
        return {};
    const auto v = findName(key.value(), name);
    if (v == key.value().cend())
        return {};
    return RegFormat::toVariant(v.value());
}

int Policies::IsOn(const QString &name, int notify) const
{
    const QVariant v = value(name);
    // Only an unsigned dword counts; a text "1" or a binary value reads as off.
    const bool on = v.typeId() == QMetaType::UInt && v.toUInt() != 0;
    // The notifier runs only for an on policy that the user asked about; checks with notify 0 stay
    // silent.
    if (on && notify != 0 && m_notifier)
        m_notifier(name);
    return on ? 1 : 0;
}

void Policies::setNotifier(std::function<void(const QString &)> notifier)
{
    m_notifier = std::move(notifier);
}

bool Policies::GetStr(const QString &name, QString *out) const
{
    const QVariant v = value(name);
    // An empty text counts as not set, and out is left untouched whenever false is returned.
    if (v.typeId() != QMetaType::QString || v.toString().isEmpty())
        return false;
    if (out)
        *out = v.toString();
    return true;
}

std::optional<QString> Policies::rootPath(int set) const
{
    QString path;
    // Set 0 reads RootPath, set 1 reads RootPath1; any other set number is unrestricted.
    if (set == 0 ? GetStr(QStringLiteral("RootPath"), &path)
                 : set == 1 && GetStr(QStringLiteral("RootPath1"), &path))
        return path;
    return std::nullopt;
}

bool Policies::IsRestrictedRootPath(int set) const
{
    return rootPath(set).has_value();
}

bool Policies::IsInvalidRootPath(int set) const
{
    const std::optional<QString> root = rootPath(set);
    // A relative root is invalid even if the directory exists; isSearchableDirectory is consulted
    // only for an absolute root.
    return root && (!root->startsWith(QLatin1Char('/')) || !isSearchableDirectory(*root));
}

std::optional<PIDL> Policies::GetRestrictedRootPidl(int set) const
{
    const std::optional<QString> root = rootPath(set);
    // fromPath refuses a relative root, so such a set yields nothing here although
    // IsRestrictedRootPath is true.
    return root ? PIDL::fromPath(*root) : std::nullopt;
}

bool Policies::IsUnderRoot(int set, const PIDL &pidl) const
{
    const std::optional<QString> root = rootPath(set);
    // With no root, every item counts as under it.
    if (!root)
        return true;
    // Work on the list's own bytes: a name that is not UTF-8 would not survive a QString.
    return pidl.isFileSystem() && isNativePathUnder(pidl.toNativePath(), QFile::encodeName(*root));
}

bool Policies::IsUnderRootPath(int set, const QString &path) const
{
    const std::optional<QString> root = rootPath(set);
    return !root || isPathUnder(path, *root);
}

bool Policies::SetRoot(int set, PIDL &pidl) const
{
    const std::optional<PIDL> root = GetRestrictedRootPidl(set);
    if (!root)
        return false;
    pidl = *root;
    return true;
}

void Policies::SetHwnd(QWidget *mainWindow)
{
    m_mainWindow = mainWindow;
}

QWidget *Policies::mainWindow() const
{
    // QPointer gives null once the window has been destroyed.
    return m_mainWindow.data();
}

} // namespace korv
