#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace korv {

// A freedesktop desktop entry (.desktop file) as far as launching needs it.
class DesktopEntry
{
public:
    // Reads and parses a file (bounded); nothing when it is not a desktop entry.
    [[nodiscard]] static std::optional<DesktopEntry> load(const QString &path);
    // `id` is the desktop-file id ("org.example.App.desktop"), `path` where it was found.
    [[nodiscard]] static std::optional<DesktopEntry> parse(const QByteArray &text, const QString &path = {},
                                                           const QString &id = {});

    QString id() const { return m_id; }
    QString path() const { return m_path; }
    QString name() const { return m_name; }
    QString icon() const { return m_icon; }
    QString exec() const { return m_exec; }
    QString tryExec() const { return m_tryExec; }
    QString workingDir() const { return m_workDir; }
    QString type() const { return m_type; }
    QStringList mimeTypes() const { return m_mimeTypes; }
    bool terminal() const { return m_terminal; }
    bool hidden() const { return m_hidden; }
    bool noDisplay() const { return m_noDisplay; }
    bool isApplication() const { return m_type == QLatin1String("Application"); }

    // The command lines for opening `paths` (local files): the Exec value split into arguments
    // with its quoting rules, field codes replaced inside each argument (never by a shell), one
    // command line per file when the entry takes only one at a time. Nothing, with the reason in
    // `error`, when the Exec value is malformed.
    [[nodiscard]] std::optional<QList<QStringList>> commandLines(const QList<QByteArray> &paths, QString *error = nullptr) const;

    // Splits an Exec value into arguments (double quotes, with \" \` \$ \\ escapes inside them).
    [[nodiscard]] static std::optional<QStringList> splitExec(const QString &exec);

private:
    QString m_id;
    QString m_path;
    QString m_name;
    QString m_icon;
    QString m_exec;
    QString m_tryExec;
    QString m_workDir;
    QString m_type;
    QStringList m_mimeTypes;
    bool m_terminal = false;
    bool m_hidden = false;
    bool m_noDisplay = false;
};

} // namespace korv
