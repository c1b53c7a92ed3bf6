/*
 * Reads and rewrites the user's mimeapps.list so that this program becomes the folder handler, and
 * adds an "open with" desktop entry for folders, writing .desktop files under the user's
 * applications folder when they are needed. MimeAppsFile holds the list as lines: value and
 * setValue address one key within a [group], and write saves the lines back.
 * IsRegisteredFolderCtxMenuCommands reads the current state from the list and the entry file.
 * RegisterFolderCtxMenuCommands compares that state with the wanted one and changes only what
 * differs. It keeps the folder default it replaces under the Shell key, so that withdrawing the
 * choice can restore it.
 */
#include "companion/regkey.h"
#include "companion/shell/mimeapps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace korv {

namespace {

constexpr qint64 kMaxUserListBytes = 4 * 1024 * 1024;
// The one MIME type this registration touches: folders.
constexpr char kFolderType[] = "inode/directory";
// Where the default we replaced is kept until the user withdraws the choice.
constexpr char kShellKey[] = "Shell";
// Value name under the Shell key; it holds the ';'-joined folder default list as it was just
// before this program's id was put first.
constexpr char kPreviousValue[] = "FolderDefaultBefore";

// Under the usual XDG settings this is ~/.config/mimeapps.list.
QString userListPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/mimeapps.list");
}

// The folder for the user's own desktop entries; each entry written here is named by its desktop
// id.
QString userApplications()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/applications");
}

// The user's mimeapps.list as lines, edited in place so that every line we do not touch (comments,
// other groups, other types) is written back exactly as it was.
class MimeAppsFile
{
public:
    // A missing file counts as success with no lines, so a first registration starts from an empty
    // list; only an existing file that cannot be opened fails. m_path is set before the check, so
    // write() targets the path either way.
    bool read(const QString &path)
    {
        m_path = path;
        QFile f(path);
        if (!f.exists())
            return true;
        if (!f.open(QIODevice::ReadOnly))
            return false;
        const QByteArray data = f.read(kMaxUserListBytes);
        m_lines = QString::fromUtf8(data).split(QLatin1Char('\n'));
        // A file that ends in '\n' splits into a last empty element; dropping it keeps write(),
        // which appends one '\n', from adding a blank line on every round.
        if (!m_lines.isEmpty() && m_lines.last().isEmpty())
            m_lines.removeLast();
        return true;
    }

    // Returns the text after the first '=' of the key's line, trimmed. It is empty when the group
    // or the key is absent, so to callers an absent key and an empty value look the same.
    QString value(const QString &group, const QString &key) const
    {
        const qsizetype at = find(group, key);
        return at < 0 ? QString() : m_lines[at].mid(m_lines[at].indexOf(QLatin1Char('=')) + 1).trimmed();
    }

    // An empty value removes the key.
    void setValue(const QString &group, const QString &key, const QString &value)
    {
        // An existing key keeps its position: it is rewritten as "key=value" or removed.
        const qsizetype at = find(group, key);
        if (at >= 0) {
            if (value.isEmpty())
                m_lines.removeAt(at);
            else
                m_lines[at] = key + QLatin1Char('=') + value;
            return;
        }
        if (value.isEmpty())
            return;
        // A new key goes directly under its group's header, so it becomes the group's first key. A
        // missing group is appended at the end, after a blank separator line unless the last line
        // is already blank.
        qsizetype header = m_lines.indexOf(QLatin1Char('[') + group + QLatin1Char(']'));
        if (header < 0) {
            if (!m_lines.isEmpty() && !m_lines.last().trimmed().isEmpty())
                m_lines.append(QString());
            m_lines.append(QLatin1Char('[') + group + QLatin1Char(']'));
            header = m_lines.size() - 1;
        }
        m_lines.insert(header + 1, key + QLatin1Char('=') + value);
    }

    // The folder is created first. QSaveFile writes to a temporary file and replaces the target
    // only on commit, so a failed write leaves the old list in place. Each line is written with a
    // following '\n'.
    bool write(QString *why) const
    {
        QDir().mkpath(QFileInfo(m_path).absolutePath());
        QSaveFile out(m_path);
        if (!out.open(QIODevice::WriteOnly)) {
            if (why)
                *why = out.errorString();
            return false;
        }
        out.write((m_lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        if (!out.commit()) {
            if (why)
                *why = out.errorString();
            return false;
        }
        return true;
    }

private:
    // Scans the lines in order; each header line switches inGroup on or off, so a key counts only
    // between its group's header and the next header. Returns the index of the first match, or -1;
    // lines without '=' or starting with '=' are skipped.
    qsizetype find(const QString &group, const QString &key) const
    {
        bool inGroup = false;
        for (qsizetype i = 0; i < m_lines.size(); ++i) {
            const QString line = m_lines[i].trimmed();
            if (line.startsWith(QLatin1Char('['))) {
                inGroup = line == QLatin1Char('[') + group + QLatin1Char(']');
                continue;
            }
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (inGroup && eq > 0 && line.left(eq).trimmed() == key)
                return i;
        }
        return -1;
    }

    QString m_path;
    QStringList m_lines;
};

// "a;b;" gives ["a", "b"]; empty parts from ";;" or a trailing ';' are dropped.
QStringList listOf(const QString &value)
{
    return value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

// The inverse of listOf, with the trailing ';' of the file format: ["a", "b"] gives "a;b;". An
// empty list gives an empty string, which setValue treats as removing the key.
QString joined(const QStringList &ids)
{
    return ids.isEmpty() ? QString() : ids.join(QLatin1Char(';')) + QLatin1Char(';');
}

// Quotes the program for an Exec line. The backslash is escaped first so that the backslashes
// added later are not doubled; then '"', '$' and '`' are escaped. For example, x$y becomes "x\$y".
QString quotedExec(QString program)
{
    program.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    program.replace(QLatin1Char('$'), QLatin1String("\\$")).replace(QLatin1Char('`'), QLatin1String("\\`"));
    return QLatin1Char('"') + program + QLatin1Char('"');
}

bool writeEntry(const QString &path, const QString &text, QString *why)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile out(path);
    // The comma expression writes only after open succeeded, then takes commit's result; either
    // failure reports the save file's error text.
    if (!out.open(QIODevice::WriteOnly) || (out.write(text.toUtf8()), !out.commit())) {
        if (why)
            *why = out.errorString();
        return false;
    }
    return true;
}

} // namespace

// opensFolders is true only when this program's id is first in the folder default list. openWith
// only checks that the entry file exists in the user folder, not that it is listed. An unread list
// gives false.
FolderRegistration IsRegisteredFolderCtxMenuCommands()
{
    FolderRegistration r;
    MimeAppsFile list;
    list.read(userListPath());
    r.opensFolders = listOf(list.value(QStringLiteral("Default Applications"), QLatin1String(kFolderType)))
                         .value(0) == QLatin1String(kKorvaneDesktopId);
    r.openWith = QFileInfo::exists(userApplications() + QLatin1Char('/') + QLatin1String(kOpenWithDesktopId));
    return r;
}

bool RegisterFolderCtxMenuCommands(const FolderRegistration &wanted, const QString &program, QString *why)
{
    // The state is taken before any change, so each branch acts only on a transition; a part whose
    // wanted state equals its current state is left alone.
    const FolderRegistration now = IsRegisteredFolderCtxMenuCommands();
    MimeAppsFile list;
    if (!list.read(userListPath())) {
        if (why)
            *why = QStringLiteral("%1 cannot be read.").arg(userListPath());
        return false;
    }
    const QString defaults = QStringLiteral("Default Applications");
    const QString added = QStringLiteral("Added Associations");
    const QString type = QLatin1String(kFolderType);
    const QString korvaneId = QLatin1String(kKorvaneDesktopId);
    const QString openWithId = QLatin1String(kOpenWithDesktopId);
    RegKey shell;
    shell.OpenApp(QLatin1String(kShellKey), true);

    if (wanted.opensFolders && !now.opensFolders) {
        // An installed entry is used as it is; only a program run from elsewhere writes its own.
        if (!findApplication(korvaneId)) {
            const QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=Korvane\n"
                                                 "GenericName=File Manager\nIcon=korvane\nExec=%1 %U\n"
                                                 "Terminal=false\nMimeType=inode/directory;\nNoDisplay=true\n")
                                      .arg(quotedExec(program));
            if (!writeEntry(userApplications() + QLatin1Char('/') + korvaneId, entry, why))
                return false;
        }
        // The whole previous list is saved before our id is prepended. "a.desktop;b.desktop;"
        // becomes our id followed by "a.desktop;b.desktop;", and any earlier copy of our id is
        // removed so that it appears once.
        const QStringList previous = listOf(list.value(defaults, type));
        shell.SetString(QLatin1String(kPreviousValue), joined(previous));
        QStringList ids = previous;
        ids.removeAll(korvaneId);
        ids.prepend(korvaneId);
        list.setValue(defaults, type, joined(ids));
    } else if (!wanted.opensFolders && now.opensFolders) {
        // Restores the list saved at registration, minus our id. When nothing was saved, the
        // joined empty list removes the key. The saved value is then deleted.
        const QString previous = shell.QueryString(QLatin1String(kPreviousValue)).value_or(QString());
        QStringList ids = listOf(previous);
        ids.removeAll(korvaneId);
        list.setValue(defaults, type, joined(ids));
        shell.DeleteValue(QLatin1String(kPreviousValue));
    }

    // The folder's Added Associations: our open-with id is appended once, or removed together with
    // its file.
    QStringList addedIds = listOf(list.value(added, type));
    const QString openWithPath = userApplications() + QLatin1Char('/') + openWithId;
    if (wanted.openWith && !now.openWith) {
        const QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=Open with Korvane\nIcon=korvane\n"
                                             "Exec=%1 %f\nTerminal=false\nMimeType=inode/directory;\nNoDisplay=true\n")
                                  .arg(quotedExec(program));
        if (!writeEntry(openWithPath, entry, why))
            return false;
        if (!addedIds.contains(openWithId))
            addedIds.append(openWithId);
    } else if (!wanted.openWith && now.openWith) {
        QFile::remove(openWithPath);
        addedIds.removeAll(openWithId);
    }
    // Always set, even when unchanged; an empty list removes the key. The list is saved only here,
    // so an early return after a failed entry write leaves mimeapps.list on disk unchanged.
    list.setValue(added, type, joined(addedIds));
    return list.write(why);
}

} // namespace korv
