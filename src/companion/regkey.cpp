#include "companion/regkey.h"

#include "companion/log.h"
#include "companion/regformat.h"
#include "companion/shell/renamenoreplace.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>

namespace korv {

namespace {

QString &overridePath()
{
    static QString path;
    return path;
}

QSettings *&storeHandle()
{
    static QSettings *handle = nullptr;
    return handle;
}

// Moves `path` to "<path>.damaged", or the first free "<path>.damaged.N": an earlier damaged file
// may be the only copy of settings the user still wants back, so none is ever replaced. The
// rename itself refuses an existing name, so two instances starting at once cannot clobber
// each other's copy either.
std::optional<QString> moveAsideNumbered(const QString &path)
{
    constexpr int kMaxCopies = 1000;
    const QByteArray from = QFile::encodeName(path);
    const QString base = path + QStringLiteral(".damaged");
    for (int n = 0; n < kMaxCopies; ++n) {
        const QString to = n == 0 ? base : base + u'.' + QString::number(n);
        const int error = renameNoReplace(AT_FDCWD, from, AT_FDCWD, QFile::encodeName(to));
        if (error == 0)
            return to;
        if (error != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

QString toGroup(const QString &path)
{
    QString group = path;
    group.replace(u'\\', u'/');
    return group;
}

// A single key name, as a subkey argument must be.
bool isValidSubkeyName(const QString &name)
{
    return !name.contains(u'\\') && RegFormat::isValidKeyPath(name);
}

// Every key below `group`, relative to it. RegKey addresses the shared handle with full keys
// only, so no group may be left begun on it.
QStringList keysBelow(QSettings &s, const QString &group)
{
    Q_ASSERT(s.group().isEmpty());
    s.beginGroup(group);
    const QStringList keys = s.allKeys();
    s.endGroup();
    return keys;
}

} // namespace

// ---- RegStore -----------------------------------------------------------------------------------

QString RegStore::filePath()
{
    if (!overridePath().isEmpty())
        return overridePath();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Pellamor/Korvane.reg");
}

void RegStore::setFilePath(const QString &path)
{
    reset();
    overridePath() = path;
}

QSettings &RegStore::settings()
{
    QSettings *&handle = storeHandle();
    if (!handle) {
        handle = new QSettings(filePath(), RegFormat::settingsFormat());
        // Flush while Qt is still alive rather than from a static destructor.
        if (QCoreApplication::instance())
            qAddPostRoutine(&RegStore::reset);
    }
    return *handle;
}

void RegStore::sync()
{
    settings().sync();
}

void RegStore::reset()
{
    QSettings *&handle = storeHandle();
    if (!handle)
        return;
    qRemovePostRoutine(&RegStore::reset);
    delete handle; // syncs pending changes
    handle = nullptr;
}

std::optional<QString> RegStore::quarantineIfDamaged()
{
    reset();
    const QString path = filePath();
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;

    const RegParseLimits limits;
    QString why;
    if (!info.isFile()) {
        why = QStringLiteral("it is not a regular file");
    } else if (info.size() == 0) {
        return std::nullopt; // nothing to keep; QSettings reads it as empty
    } else if (info.size() > limits.maxFileBytes) {
        why = QStringLiteral("it is larger than %1 bytes").arg(limits.maxFileBytes);
    } else {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            // Unreadable is not damaged: leave it for the user to fix; QSettings will not write it.
            qCWarning(lcCompanion).noquote() << "settings file" << path << "cannot be opened:" << file.errorString();
            return std::nullopt;
        }
        if (RegFormat::parse(file.read(limits.maxFileBytes + 1), kRegHeader, &why, limits))
            return std::nullopt;
    }

    const std::optional<QString> damaged = moveAsideNumbered(path);
    if (!damaged) {
        // The format refuses to overwrite a file it cannot read, so the content is still safe.
        qCCritical(lcCompanion).noquote() << "settings file" << path << "is damaged (" << why
                                          << ") and could not be moved aside";
        return std::nullopt;
    }
    qCWarning(lcCompanion).noquote() << "settings file" << path << "is damaged (" << why << "); kept as" << *damaged;
    return damaged;
}

// ---- RegKey -------------------------------------------------------------------------------------

bool RegKey::Open(const QString &path)
{
    if (!Exists(path)) {
        Close();
        return false;
    }
    return Create(path);
}

bool RegKey::Create(const QString &path)
{
    if (!RegFormat::isValidKeyPath(path)) {
        Close();
        return false;
    }
    m_path = path;
    m_group = toGroup(path);
    m_open = true;
    return true;
}

bool RegKey::OpenApp(const QString &subkey, bool create)
{
    QString path = QString::fromLatin1(kAppKeyPath);
    if (!subkey.isEmpty())
        path += u'\\' + subkey;
    return create ? Create(path) : Open(path);
}

void RegKey::Close()
{
    m_path.clear();
    m_group.clear();
    m_open = false;
}

bool RegKey::Exists(const QString &path)
{
    if (!RegFormat::isValidKeyPath(path))
        return false;
    return !keysBelow(RegStore::settings(), toGroup(path)).isEmpty();
}

QString RegKey::valueKey(const QString &name) const
{
    return m_group + u'/' + name;
}

namespace {

std::optional<RegValue> queryValue(const RegKey &key, const QString &name, const QString &fullKey)
{
    if (!key.IsOpen() || !RegFormat::isValidValueName(name))
        return std::nullopt;
    const QVariant v = RegStore::settings().value(fullKey);
    if (!v.isValid())
        return std::nullopt;
    // Judge the type as the value would be written to the file and read back.
    return RegFormat::fromVariant(v);
}

template<typename T>
std::optional<T> queryAs(std::optional<RegValue> v)
{
    if (v)
        if (T *typed = std::get_if<T>(&*v))
            return std::move(*typed);
    return std::nullopt;
}

} // namespace

std::optional<quint32> RegKey::QueryDWORD(const QString &name) const
{
    return queryAs<quint32>(queryValue(*this, name, valueKey(name)));
}

quint32 RegKey::GetDWORD(const QString &name, quint32 def) const
{
    return QueryDWORD(name).value_or(def);
}

std::optional<QString> RegKey::QueryString(const QString &name) const
{
    return queryAs<QString>(queryValue(*this, name, valueKey(name)));
}

std::optional<QByteArray> RegKey::QueryBinary(const QString &name) const
{
    return queryAs<QByteArray>(queryValue(*this, name, valueKey(name)));
}

bool RegKey::HasValue(const QString &name) const
{
    return m_open && RegFormat::isValidValueName(name) && RegStore::settings().contains(valueKey(name));
}

bool RegKey::SetDWORD(const QString &name, quint32 value)
{
    if (!m_open || !RegFormat::isValidValueName(name))
        return false;
    RegStore::settings().setValue(valueKey(name), QVariant::fromValue<uint>(value));
    return true;
}

bool RegKey::SetString(const QString &name, const QString &value)
{
    if (!m_open || !RegFormat::isValidValueName(name))
        return false;
    RegStore::settings().setValue(valueKey(name), value);
    return true;
}

bool RegKey::SetBinary(const QString &name, const QByteArray &value)
{
    if (!m_open || !RegFormat::isValidValueName(name))
        return false;
    RegStore::settings().setValue(valueKey(name), value);
    return true;
}

bool RegKey::DeleteValue(const QString &name)
{
    if (!HasValue(name))
        return false;
    QSettings &s = RegStore::settings();
    const QString key = valueKey(name);
    // QSettings::remove() also drops everything below the key, but a value and a subkey of the
    // same name are unrelated here: keep the subkey.
    QVariantMap keep;
    for (const QString &below : keysBelow(s, key))
        keep.insert(key + u'/' + below, s.value(key + u'/' + below));
    s.remove(key);
    for (auto it = keep.cbegin(); it != keep.cend(); ++it)
        s.setValue(it.key(), *it);
    return true;
}

QStringList RegKey::ValueNames() const
{
    if (!m_open)
        return {};
    QSettings &s = RegStore::settings();
    s.beginGroup(m_group);
    const QStringList names = s.childKeys();
    s.endGroup();
    return names;
}

QStringList RegKey::SubkeyNames() const
{
    if (!m_open)
        return {};
    QSettings &s = RegStore::settings();
    s.beginGroup(m_group);
    const QStringList names = s.childGroups();
    s.endGroup();
    return names;
}

bool RegKey::DeleteSubkey(const QString &name)
{
    if (!m_open || !isValidSubkeyName(name))
        return false;
    return DeleteKey(m_path + u'\\' + name);
}

bool RegKey::RenameSubkey(const QString &from, const QString &to)
{
    if (!m_open || !isValidSubkeyName(from) || !isValidSubkeyName(to) || from == to)
        return false;
    const QString source = m_path + u'\\' + from;
    const QString target = m_path + u'\\' + to;
    if (!Exists(source) || Exists(target))
        return false;
    QSettings &s = RegStore::settings();
    const QString sourceGroup = toGroup(source);
    const QString targetGroup = toGroup(target);
    for (const QString &key : keysBelow(s, sourceGroup))
        s.setValue(targetGroup + u'/' + key, s.value(sourceGroup + u'/' + key));
    return DeleteKey(source);
}

bool RegKey::DeleteKey(const QString &path)
{
    if (!RegFormat::isValidKeyPath(path))
        return false;
    QSettings &s = RegStore::settings();
    const QString group = toGroup(path);
    const QStringList keys = keysBelow(s, group);
    // Removing key by key (not the group) keeps a value of the parent that has the key's name.
    for (const QString &key : keys)
        s.remove(group + u'/' + key);
    return !keys.isEmpty();
}

} // namespace korv
