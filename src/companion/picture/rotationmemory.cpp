/*
 * Remembers a quarter-turn count per picture in a small text file with sections. Rotation and Set
 * both load the whole file through read() and Parse into a folder-to-name map. Set changes one
 * entry, then writes the whole map back through Serialize and QSaveFile. Escape and Unescape let
 * any folder or file name survive that round trip unchanged.
 */
#include "companion/picture/rotationmemory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace korv {

namespace {

bool special(char c)
{
    // Control characters include '\n' and '\r', so no name can break a line.
    return c == '%' || c == '[' || c == ']' || c == '=' || c == ';' || c == '#' || uchar(c) < 0x20 || c == 0x7F;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The folder and file name a picture is remembered under, as raw bytes.
std::pair<QByteArray, QByteArray> keyOf(const QString &imagePath)
{
    const QFileInfo info(imagePath);
    return {QFile::encodeName(info.absolutePath()), QFile::encodeName(info.fileName())};
}

} // namespace

QString RotationMemory::MakeRotationInfoPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/Pellamor/Korvane/ImageRotation.ini");
}

RotationMemory::RotationMemory(QString filePath)
    : m_path(std::move(filePath))
{
}

QByteArray RotationMemory::Escape(QByteArrayView raw)
{
    QByteArray out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        // Parse trims keys and section names, so a blank at either end is escaped to keep it. For
        // example "a b " becomes "a b%20" and "x=1" becomes "x%3D1".
        const bool edgeBlank = (c == ' ' || c == '\t') && (i == 0 || i == raw.size() - 1);
        if (special(c) || edgeBlank) {
            static const char kHex[] = "0123456789ABCDEF";
            out += '%';
            out += kHex[uchar(c) >> 4];
            out += kHex[uchar(c) & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

QByteArray RotationMemory::Unescape(QByteArrayView escaped)
{
    QByteArray out;
    out.reserve(escaped.size());
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        const char c = escaped[i];
        // A '%' without two hex digits after it is kept as it is: "%4" at the end stays "%4".
        if (c == '%' && i + 2 < escaped.size() && hexValue(escaped[i + 1]) >= 0
            && hexValue(escaped[i + 2]) >= 0) {
            out += char(hexValue(escaped[i + 1]) << 4 | hexValue(escaped[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

RotationMemory::Entries RotationMemory::Parse(QByteArrayView text)
{
    Entries entries;
    QByteArray section;
    bool inSection = false;
    qsizetype pos = 0;
    while (pos < text.size()) {
        qsizetype end = text.indexOf('\n', pos);
        if (end < 0)
            end = text.size();
        QByteArrayView line = text.sliced(pos, end - pos);
        pos = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            // A header without a closing ']' ends the current section, so its keys are dropped
            // until the next valid header.
            inSection = line.endsWith(']') && line.size() >= 2;
            if (inSection)
                section = Unescape(line.sliced(1, line.size() - 2));
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        // Lines with no '=' or an empty key are skipped, as are keys before any section.
        if (!inSection || eq <= 0)
            continue;
        const QByteArrayView value = line.sliced(eq + 1).trimmed();
        // Only a single digit 1-3 is kept. "photo.jpg=2" yields 2, while "photo.jpg=12" or "=0" is
        // dropped.
        if (value.size() != 1 || value[0] < '1' || value[0] > '3')
            continue;
        // A repeated key keeps the last value.
        entries[section][Unescape(line.first(eq).trimmed())] = value[0] - '0';
    }
    return entries;
}

QByteArray RotationMemory::Serialize(const Entries &entries)
{
    QByteArray out;
    for (auto folder = entries.cbegin(); folder != entries.cend(); ++folder) {
        // An empty folder writes no header.
        if (folder->isEmpty())
            continue;
        out += '[' + Escape(folder.key()) + "]\n";
        for (auto file = folder->cbegin(); file != folder->cend(); ++file)
            out += Escape(file.key()) + '=' + QByteArray::number(file.value()) + '\n';
        out += '\n';
    }
    return out;
}

bool RotationMemory::Exists() const
{
    return QFileInfo(m_path).isFile();
}

bool RotationMemory::read(Entries *entries) const
{
    entries->clear();
    QFile file(m_path);
    // A missing file counts as no entries, not as a failure.
    if (!file.exists())
        return true;
    const QFileInfo info(m_path);
    if (!info.isFile() || info.size() > kMaxFileSize || !file.open(QIODevice::ReadOnly))
        return false;
    // Reading one byte past the limit catches a file that grew after the size check.
    const QByteArray text = file.read(kMaxFileSize + 1);
    if (text.size() > kMaxFileSize)
        return false;
    *entries = Parse(text);
    return true;
}

int RotationMemory::Rotation(const QString &imagePath) const
{
    Entries entries;
    if (!read(&entries))
        return 0;
    const auto [folder, name] = keyOf(imagePath);
    return entries.value(folder).value(name, 0);
}

bool RotationMemory::Set(const QString &imagePath, int rotation)
{
    Entries entries;
    if (!read(&entries))
        return false;
    const auto [folder, name] = keyOf(imagePath);
    // Any count maps to 0-3: 5 stores 1, and 4 removes the entry.
    rotation &= 3;
    if (rotation == 0) {
        auto it = entries.find(folder);
        if (it == entries.end() || !it->contains(name))
            return true;
        it->remove(name);
        if (it->isEmpty())
            entries.erase(it);
    } else {
        // An unchanged value returns true without rewriting the file.
        if (entries.value(folder).value(name) == rotation)
            return true;
        entries[folder][name] = rotation;
    }
    // Creates the folder on the first write.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile out(m_path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(Serialize(entries));
    // QSaveFile replaces the file only on commit, so a failed write leaves the old entries.
    return out.commit();
}

bool RotationMemory::Forget()
{
    // A file that is already gone counts as forgotten.
    return !QFile::exists(m_path) || QFile::remove(m_path);
}

} // namespace korv
