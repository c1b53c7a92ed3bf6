#pragma once

#include <QByteArray>
#include <QMap>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <optional>
#include <variant>

namespace korv {

// One typed value of the store: a 32-bit number (dword), a text, or a binary block.
using RegValue = std::variant<quint32, QString, QByteArray>;

// The header line of the settings store and of the policies file.
inline constexpr char kRegHeader[] = "REGEDIT4";

// The typed text format shared by the settings store, option files and the policies file
// (REGEDIT4 style):
//
//   REGEDIT4                      <- header line; option files use their own header
//
//   [Software\Pellamor\Korvane\Settings]
//   "MRVF_HistSize"=dword:00000014
//   "QEPath"="xdg-open"
//   "FS1"=hex:04,00,00,00,01,00,00,00
//
// Texts are UTF-8 with \\, \", \n, \r, \t (and \0 for a NUL character) escaped. Keys are backslash
// paths; value names are unique within a key. A long binary value continues over lines that end
// in a backslash, as regedit writes it. Blank lines and lines starting with ';' are ignored.
// Reading is bounded and strict: it is also how outside input (option files) is read.
struct RegDocument
{
    // key path (backslash form, as written) -> value name -> value; keys without values are kept.
    QMap<QString, QMap<QString, RegValue>> keys;
};

struct RegParseLimits
{
    qint64 maxFileBytes = 16 * 1024 * 1024;
    int maxLineBytes = 1024 * 1024;   // per physical line
    int maxValues = 200000;
    int maxKeys = 100000;
    int maxKeyDepth = 32;
    int maxNameChars = 16383;         // a value name, or one component of a key path
};

class RegFormat
{
public:
    // Parses a whole document. `header` is the exact first line expected (e.g. "REGEDIT4");
    // on failure returns nothing and, when `error` is given, says what and on which line.
    [[nodiscard]] static std::optional<RegDocument> parse(const QByteArray &text, const QByteArray &header,
                                                          QString *error = nullptr,
                                                          const RegParseLimits &limits = {});
    // Keys in the map's (stable) order. Entries that could not be read back (a key or value name
    // that is not valid, a text longer than a line may be) are left out with a warning.
    [[nodiscard]] static QByteArray write(const RegDocument &doc, const QByteArray &header);

    // QSettings' map form: "Software/Pellamor/Korvane/Settings/QEPath" -> QVariant(uint | QString | QByteArray).
    [[nodiscard]] static QVariantMap toSettingsMap(const RegDocument &doc);
    [[nodiscard]] static RegDocument fromSettingsMap(const QVariantMap &map);

    static QVariant toVariant(const RegValue &v);
    // Numbers of an integral type (and booleans) that fit in 32 bits become dwords (negative ones
    // as their two's complement); byte arrays stay binary; everything else becomes its text.
    static RegValue fromVariant(const QVariant &v);

    // A backslash key path with non-empty components free of '/' and control characters.
    static bool isValidKeyPath(const QString &path, const RegParseLimits &limits = {});
    // A non-empty value name without '/' (QSettings' separator) or NUL.
    static bool isValidValueName(const QString &name, const RegParseLimits &limits = {});

    // The QSettings custom format (registered once) that stores the map as a typed text file with
    // the header "REGEDIT4" and case-sensitive keys. A file that does not parse is never
    // overwritten through this format: writes to it fail until it is moved aside or repaired.
    static QSettings::Format settingsFormat();
};

} // namespace korv
