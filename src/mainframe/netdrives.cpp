/*
 * Connects and disconnects network locations by running the `gio` program. MapNetworkDrive
 * proposes a location worked out from a GVfs folder path and asks for one in a dialog with
 * history. It checks the answer with NetworkLocation and asks again on bad input, then hands a
 * `gio mount` run to GioMount. DisconnectNetworkDrive lists the mounts with a blocking `gio mount
 * -l` that gives up after a time limit, and lets the user pick one. It then starts GioMount with
 * `-u`. GioMount runs without blocking, answers gio's prompts, reports a failure and deletes
 * itself once the process ends.
 */
#include "mainframe/netdrives.h"

#include "companion/msgbox.h"
#include "companion/strings.h"
#include "mainframe/histcombo.h"
#include "mainframe/log.h"
#include "mainframe/strids.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace korv {

namespace {

const QStringList &networkSchemes()
{
    // Kept in lower case. Callers lower-case a URL scheme before looking it up.
    static const QStringList schemes{QStringLiteral("smb"),  QStringLiteral("sftp"), QStringLiteral("ftp"),
                                     QStringLiteral("ftps"), QStringLiteral("dav"),  QStringLiteral("davs"),
                                     QStringLiteral("afp"),  QStringLiteral("nfs")};
    return schemes;
}

QString gioProgram()
{
    // Searches PATH. An empty result means gio is absent, and GioAvailable relies on that.
    return QStandardPaths::findExecutable(QStringLiteral("gio"));
}

// The history of typed locations, with the clear entry and Delete in the open list.
constexpr char kLocationHistory[] = "MapNetworkDriveMRU";
constexpr quint32 kLocationHistoryOptions = CHistComboBox::OfferClear | CHistComboBox::DeleteRemoves;

// Returns nullopt on Cancel, otherwise the trimmed text, which may be empty. Commit runs only
// after OK, so cancelled text is never committed to the history.
std::optional<QString> askLocation(QWidget *owner, const QString &proposed)
{
    QDialog dlg(owner);
    dlg.setWindowTitle(ResStr(IDS_NET_MAP_TITLE));
    auto *layout = new QVBoxLayout(&dlg);
    auto *label = new QLabel(ResStr(IDS_NET_MAP_LABEL), &dlg);
    auto *box = new CHistComboBox(&dlg);
    box->Init(QString::fromLatin1(kLocationHistory), kLocationHistoryOptions);
    if (!proposed.isEmpty())
        box->setEditText(proposed);
    box->setMinimumWidth(420);
    label->setBuddy(box);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    layout->addWidget(label);
    layout->addWidget(box);
    layout->addWidget(buttons);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    box->Commit();
    return box->currentText().trimmed();
}

// Runs `gio mount` and answers its questions (user, domain, password) by asking the user. The
// password goes to gio through its input, never on its command line.
class GioMount : public QObject
{
public:
    // The object is parented to the owner and deletes itself in onFinished, so callers start it
    // with new and keep no pointer. The busy cursor pushed here is popped exactly once, in
    // onFinished.
    GioMount(QWidget *owner, const QStringList &args, const QString &user, int failureText)
        : QObject(owner)
        , m_owner(owner)
        , m_user(user)
        , m_failureText(failureText)
    {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        connect(&m_process, &QProcess::readyReadStandardOutput, this, &GioMount::onOutput);
        connect(&m_process, &QProcess::finished, this, &GioMount::onFinished);
        // A program that fails to start never emits finished. It is sent through onFinished as a
        // crash exit so the cursor is restored and the failure reported.
        connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
            if (e == QProcess::FailedToStart)
                onFinished(-1, QProcess::CrashExit);
        });
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
        m_process.start(gioProgram(), args);
    }

private:
    void onOutput()
    {
        // Output can arrive in pieces. The text after the last newline counts as a prompt only
        // when it ends in ':' or '?'. Otherwise the text is kept and the next chunk is awaited.
        m_pending += QString::fromLocal8Bit(m_process.readAllStandardOutput());
        const qsizetype nl = m_pending.lastIndexOf(u'\n');
        // Example: "Authentication Required\nPassword:" gives nl at the newline and prompt
        // "Password:". With no newline, nl is -1 and the whole buffer is the prompt.
        const QString prompt = m_pending.mid(nl + 1).trimmed();
        if (!prompt.endsWith(u':') && !prompt.endsWith(u'?'))
            return;
        m_pending.clear();
        QString answer;
        bool ok = true;
        if (prompt.startsWith(QLatin1String("Domain"), Qt::CaseInsensitive)) {
            // An empty line accepts gio's default domain.
            answer.clear(); // the offered default
        } else if (prompt.startsWith(QLatin1String("User"), Qt::CaseInsensitive) && !m_user.isEmpty()) {
            answer = m_user;
        } else {
            const bool secret = prompt.contains(QLatin1String("assword"), Qt::CaseInsensitive);
            // The busy cursor is popped while the dialog waits for the user, then pushed again so
            // the push and pop counts stay balanced.
            QGuiApplication::restoreOverrideCursor();
            answer = QInputDialog::getText(m_owner, ResStr(IDS_NET_MAP_TITLE), prompt,
                                           secret ? QLineEdit::Password : QLineEdit::Normal, QString(), &ok);
            QGuiApplication::setOverrideCursor(Qt::BusyCursor);
        }
        // On Cancel the input is closed and the process terminated. m_cancelled keeps the
        // resulting non-zero exit from being reported as a failure.
        if (!ok) {
            m_process.closeWriteChannel();
            m_process.terminate();
            m_cancelled = true;
            return;
        }
        m_process.write(answer.toLocal8Bit() + '\n');
    }

    void onFinished(int exitCode, QProcess::ExitStatus status)
    {
        // Guards against a second call, so the cursor is restored and deleteLater is requested
        // once.
        if (m_done)
            return;
        m_done = true;
        QGuiApplication::restoreOverrideCursor();
        if (!m_cancelled && (status != QProcess::NormalExit || exitCode != 0)) {
            // gio's error output is preferred. QProcess's own message is used when gio wrote
            // nothing, for example when it failed to start.
            QString why = QString::fromLocal8Bit(m_process.readAllStandardError()).trimmed();
            if (why.isEmpty())
                why = m_process.errorString();
            MsgFmt(m_owner, m_failureText, MB_OK | MB_ICONERROR, why);
        }
        deleteLater();
    }

    QPointer<QWidget> m_owner;
    QProcess m_process;
    QString m_user;
    QString m_pending;
    int m_failureText;
    bool m_cancelled = false;
    bool m_done = false;
};

} // namespace

bool GioAvailable()
{
    return !gioProgram().isEmpty();
}

std::optional<QUrl> NetworkLocation(const QString &typed, QString *why)
{
    const QUrl url(typed.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || !networkSchemes().contains(url.scheme().toLower()) || url.host().isEmpty()) {
        if (why)
            *why = QStringLiteral("not a network location");
        return std::nullopt;
    }
    if (!url.password().isEmpty()) {
        if (why)
            *why = QStringLiteral("a password in the location");
        return std::nullopt;
    }
    return url;
}

QString GvfsPathToLocation(const QString &path)
{
    // Captures the type (e.g. "smb-share" or "sftp"), the comma-separated key=value list, and the
    // remaining path.
    static const QRegularExpression re(QStringLiteral("/gvfs/([a-z]+(?:-share)?):([^/]+)(/.*)?$"));
    const QRegularExpressionMatch m = re.match(path);
    if (!m.hasMatch())
        return {};
    QString type = m.captured(1);
    QHash<QString, QString> fields;
    for (const QString &kv : m.captured(2).split(u',')) {
        const qsizetype eq = kv.indexOf(u'=');
        // Items without '=' or with an empty key are skipped. Values are percent-decoded.
        if (eq > 0)
            fields.insert(kv.left(eq), QUrl::fromPercentEncoding(kv.mid(eq + 1).toUtf8()));
    }
    QUrl url;
    if (type == QLatin1String("smb-share")) {
        url.setScheme(QStringLiteral("smb"));
        url.setHost(fields.value(QStringLiteral("server")));
        // For smb-share the share becomes the first path segment, followed by the rest of the
        // path.
        url.setPath(QLatin1Char('/') + fields.value(QStringLiteral("share")) + m.captured(3));
    } else if (networkSchemes().contains(type)) {
        url.setScheme(type);
        url.setHost(fields.value(QStringLiteral("host")));
        if (fields.contains(QStringLiteral("port")))
            url.setPort(fields.value(QStringLiteral("port")).toInt());
        url.setPath(m.captured(3).isEmpty() ? QStringLiteral("/") : m.captured(3));
    } else {
        // Types outside networkSchemes, including other "-share" forms, give an empty result.
        return {};
    }
    url.setUserName(fields.value(QStringLiteral("user")));
    // A match without a server or host field gives an empty result rather than a URL with no host.
    if (url.host().isEmpty())
        return {};
    return url.toString();
}

QStringList ParseGioMountList(const QString &output)
{
    QStringList out;
    // Takes the last non-space token after "->" on a line.
    static const QRegularExpression re(QStringLiteral("->\\s*(\\S+)\\s*$"));
    for (const QString &line : output.split(u'\n')) {
        const QRegularExpressionMatch m = re.match(line);
        if (!m.hasMatch())
            continue;
        const QUrl url(m.captured(1));
        // Only network schemes are kept. Duplicates are dropped, and the order of first appearance
        // is preserved.
        if (networkSchemes().contains(url.scheme().toLower()) && !out.contains(m.captured(1)))
            out.append(m.captured(1));
    }
    return out;
}

void MapNetworkDrive(QWidget *owner, const QString &activeFolder)
{
    if (!GioAvailable()) {
        Msg(owner, IDS_NET_NO_GIO, MB_OK | MB_ICONINFORMATION);
        return;
    }
    // Empty when the active folder is not under a GVfs mount, and the dialog then starts blank.
    QString proposed = GvfsPathToLocation(activeFolder);
    for (;;) {
        const std::optional<QString> typed = askLocation(owner, proposed);
        // Cancel or an empty entry ends the loop silently.
        if (!typed || typed->isEmpty())
            return;
        QString why;
        if (const std::optional<QUrl> url = NetworkLocation(*typed, &why)) {
            // "--" ends gio's options, so no location can be read as one.
            new GioMount(owner, {QStringLiteral("mount"), QStringLiteral("--"), url->toString()}, url->userName(),
                         IDS_NET_MAP_FAILED);
            return;
        }
        MsgFmt(owner, IDS_NET_BAD_LOCATION, MB_OK | MB_ICONEXCLAMATION, *typed, why);
        // A bad entry is reported and offered again for editing.
        proposed = *typed;
    }
}

void DisconnectNetworkDrive(QWidget *owner)
{
    if (!GioAvailable()) {
        Msg(owner, IDS_NET_NO_GIO, MB_OK | MB_ICONINFORMATION);
        return;
    }
    QProcess list;
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    list.start(gioProgram(), {QStringLiteral("mount"), QStringLiteral("-l")});
    // The list comes from the GVfs daemon; a daemon that does not answer must not hang the window.
    const bool listed = list.waitForFinished(5000);
    QGuiApplication::restoreOverrideCursor();
    if (!listed)
        list.kill();
    const QStringList locations = listed ? ParseGioMountList(QString::fromLocal8Bit(list.readAllStandardOutput()))
                                         : QStringList();
    if (locations.isEmpty()) {
        Msg(owner, IDS_NET_NO_MOUNTS, MB_OK | MB_ICONINFORMATION);
        return;
    }
    bool ok = false;
    // The list is not editable and starts on the first location. Only a location gio itself
    // reported can be chosen.
    const QString chosen = QInputDialog::getItem(owner, ResStr(IDS_NET_DISCONNECT_TITLE),
                                                 ResStr(IDS_NET_DISCONNECT_LABEL), locations, 0, false, &ok);
    if (!ok || chosen.isEmpty())
        return;
    new GioMount(owner, {QStringLiteral("mount"), QStringLiteral("-u"), QStringLiteral("--"), chosen}, QString(),
                 IDS_NET_UNMOUNT_FAILED);
}

} // namespace korv
