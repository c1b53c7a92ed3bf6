#pragma once

#include <QHash>
#include <QString>

namespace korv {

class ShellItemData;

// Texts of the columns, in the user's locale.

// A file's size as the details view shows it: whole kilobytes, rounded up ("0 KB" only for an
// empty file), with the locale's digit grouping.
QString sizeText(qint64 bytes);
// A volume's or total size: in the largest unit that keeps it readable ("931 GB").
QString bigSizeText(qint64 bytes);
// A time in nanoseconds since the epoch (kNoTime gives an empty text).
QString timeText(qint64 nanoseconds);
// "drwxr-xr-x" from st_mode.
QString permissionsText(quint32 mode);

// The user and group names of ids, looked up once each (name services can be slow).
class AccountNames
{
public:
    QString user(quint32 uid);
    QString group(quint32 gid);

private:
    QHash<quint32, QString> m_users;
    QHash<quint32, QString> m_groups;
};

// Type names ("Plain text document", "Folder") from the MIME database by name only (the content
// is never read for a listing), interned: a folder of 100,000 items holds a few dozen texts.
class TypeNames
{
public:
    // Index of the item's type text; never 0.
    quint16 indexOf(const ShellItemData &item);
    const QString &text(quint16 index) const { return m_texts.at(index - 1); }
    // The MIME type name behind a type index (for icons); empty for folders.
    const QString &mimeName(quint16 index) const { return m_mimeNames.at(index - 1); }

private:
    quint16 intern(const QString &text, const QString &mimeName);

    QList<QString> m_texts;
    QList<QString> m_mimeNames;
    QHash<QString, quint16> m_byMime;
};

} // namespace korv
