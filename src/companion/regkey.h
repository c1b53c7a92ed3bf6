#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

class QSettings;

namespace korv {

// The application's root key; every RegKey path is relative to HKCU and normally starts with it.
inline constexpr char kAppKeyPath[] = "Software\\Pellamor\\Korvane";
inline constexpr char kMakerKeyPath[] = "Software\\Pellamor";

// The per-user store that stands in for HKCU. It is one typed text file (see regformat.h), shared by
// every instance; QSettings gives atomic saves and per-value merging between writers.
class RegStore
{
public:
    // $XDG_CONFIG_HOME/Pellamor/Korvane.reg unless a test pointed the store elsewhere.
    static QString filePath();
    static void setFilePath(const QString &path);

    // The process's handle on the store (main thread only). Use full keys on it and leave no
    // group begun: RegKey relies on that.
    static QSettings &settings();
    // Re-reads what other processes wrote since the last sync, and writes our pending changes.
    static void sync();
    // Drops the cached handle (writing pending changes), e.g. after the file was replaced underneath us.
    static void reset();

    // A store file that cannot be parsed must not take start-up down: it is moved aside to
    // "<file>.damaged", or "<file>.damaged.1", ".2", ... when older copies are there (none is
    // replaced), and the store starts empty.
    // Returns the path the damaged file was kept under, or nothing when the file was sound or absent
    // (or could not be moved: then it stays as it is, and the store never overwrites it).
    // Runs before the store is first used.
    static std::optional<QString> quarantineIfDamaged();
};

// A key of the store, addressed by a backslash path relative to HKCU ("Software\\Pellamor\\Korvane\\Settings").
// Value types are kept: a number is a 32-bit dword, a text a string, a binary block bytes; a value of
// another type than the one asked for is treated as absent.
class RegKey
{
public:
    RegKey() = default;

    // Opens an existing key (one that holds a value or a subkey). Returns false when it does not exist.
    bool Open(const QString &path);
    // Opens a key, creating it on the first write. Fails only for a malformed path (empty
    // component, '/', control characters).
    bool Create(const QString &path);
    // Opens a subkey of the application key ("Settings" -> "Software\\Pellamor\\Korvane\\Settings").
    bool OpenApp(const QString &subkey, bool create);
    void Close();
    bool IsOpen() const { return m_open; }
    QString Path() const { return m_path; }

    static bool Exists(const QString &path);

    std::optional<quint32> QueryDWORD(const QString &name) const;
    // Returns `def` when the value is absent or not a number.
    quint32 GetDWORD(const QString &name, quint32 def) const;
    std::optional<QString> QueryString(const QString &name) const;
    std::optional<QByteArray> QueryBinary(const QString &name) const;
    bool HasValue(const QString &name) const;

    bool SetDWORD(const QString &name, quint32 value);
    bool SetString(const QString &name, const QString &value);
    bool SetBinary(const QString &name, const QByteArray &value);
    bool DeleteValue(const QString &name);

    QStringList ValueNames() const;
    QStringList SubkeyNames() const;

    // Deletes a subkey with everything below it.
    bool DeleteSubkey(const QString &name);
    // Renames a direct subkey; refuses when the new name already exists.
    bool RenameSubkey(const QString &from, const QString &to);

    // Deletes a key given by its full path with everything below it.
    static bool DeleteKey(const QString &path);

private:
    QString valueKey(const QString &name) const;

    QString m_path;   // backslash form
    QString m_group;  // QSettings form ("Software/Pellamor/Korvane/Settings")
    bool m_open = false;
};

} // namespace korv
