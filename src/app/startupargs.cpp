#include "app/startupargs.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <cstdio>

namespace korv {

namespace {

const char *const kSwitchWords[] = {"path", "idlist", "minimize", "maximize", "iconize", "nosplash",
                                    "embedding", "automation", "mzhz97xp", "pttb67z5"};

bool same(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

QString absolute(const QString &path, const QString &baseDir)
{
    if (path.isEmpty() || QDir::isAbsolutePath(path))
        return path;
    return QDir(baseDir).absoluteFilePath(path);
}

// The receiver drops a closing quote before it takes a piece as a path (see SetPanelPath), so only
// what stands before that quote is made absolute and the quote is handed on. An absolute path made
// of a lone quote would otherwise name the base folder where the sender named nothing.
QString absolutePiece(const QString &piece, const QString &baseDir)
{
    if (!piece.endsWith(QLatin1Char('"')))
        return absolute(piece, baseDir);
    return absolute(piece.chopped(1), baseDir) + QLatin1Char('"');
}

} // namespace

MyCSCmdLine::MyCSCmdLine(StartupArgs &out, QString baseDir)
    : m_out(out)
    , m_baseDir(std::move(baseDir))
{
}

bool MyCSCmdLine::IsKnownSwitch(const QString &word)
{
    for (const char *w : kSwitchWords)
        if (same(word, w))
            return true;
    return false;
}

bool MyCSCmdLine::IsSwitchWord(const QString &word) const
{
    return IsKnownSwitch(word);
}

MyCSCmdLine::ZipSwitch MyCSCmdLine::ZipFolderSwitch(const QStringList &arguments)
{
    if (arguments.size() != 1)
        return ZipSwitch::None;
    if (same(arguments.first(), "/mzhz97xp"))
        return ZipSwitch::Enable;
    if (same(arguments.first(), "/pttb67z5"))
        return ZipSwitch::Disable;
    return ZipSwitch::None;
}

bool MyCSCmdLine::IsUrlArgument(const QString &argument)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    return scheme.match(argument).hasMatch();
}

QStringList MyCSCmdLine::Absolutized(const QStringList &arguments, const QString &baseDir)
{
    QStringList out;
    out.reserve(arguments.size());
    for (const QString &arg : arguments) {
        if (IsUrlArgument(arg) || arg == QLatin1String("--")) {
            out.append(arg);
            continue;
        }
        const bool marked = arg.startsWith(QLatin1Char('/')) || arg.startsWith(QLatin1Char('-'));
        const qsizetype sep = arg.indexOf(QLatin1Char(','));
        const QString word = marked ? arg.mid(1, sep < 0 ? -1 : sep - 1) : QString();
        if (marked && IsKnownSwitch(word)) {
            if (same(word, "path") && sep >= 0)
                out.append(arg.left(sep + 1) + absolutePiece(arg.mid(sep + 1), baseDir));
            else
                out.append(arg);
            continue;
        }
        QStringList pieces = arg.split(QLatin1Char(','));
        for (QString &p : pieces)
            p = absolutePiece(p, baseDir);
        out.append(pieces.join(QLatin1Char(',')));
    }
    return out;
}

bool MyCSCmdLine::OnWholeArgument(const QString &argument)
{
    // "--" only ends the options of --help and --version (see infooptions.h); it names no folder.
    if (argument == QLatin1String("--"))
        return true;
    if (!IsUrlArgument(argument))
        return false;
    QUrl url(argument, QUrl::StrictMode);
    const QString host = url.host();
    const bool local = url.isValid() && url.isLocalFile()
        && (host.isEmpty() || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0);
    if (!local) {
        // The namespace reaches local folders only; a remote URL must not be read as a local path.
        std::fprintf(stderr, "korvane: not a local folder, ignored: %s\n", qPrintable(argument));
        return true;
    }
    // Qt reads a host into the path ("//localhost/..."); localhost is this machine.
    url.setHost(QString());
    // Each URL takes the next panel: a desktop hands several selected folders as several URLs.
    if (m_urlsTaken < 2)
        SetPanelFolder(m_urlsTaken++, url.toLocalFile());
    return true;
}

void MyCSCmdLine::OnParam(const QString &piece, int position)
{
    if (position == 0 || position == 1)
        SetPanelPath(position, piece);
}

void MyCSCmdLine::OnSwitch(const QString &word, const QString &value)
{
    if (same(word, "path")) {
        SetPanelPath(0, value);
    } else if (same(word, "idlist")) {
        // The number was the address of an identifier list in the sender's memory, used only when
        // it has bits above bit 15. No Linux process can hand over memory that way, so a usable
        // number is accepted and names no folder.
        if (value.startsWith(QLatin1Char(':'))) {
            bool ok = false;
            const quint64 n = value.mid(1).toULongLong(&ok, 10);
            if (ok && (n & 0xFFFF0000u) != 0)
                m_out.idlistAccepted = true;
        }
    } else if (same(word, "minimize")) {
        m_out.show = ShowState::Minimized;
    } else if (same(word, "maximize")) {
        m_out.show = ShowState::Maximized;
    } else if (same(word, "iconize")) {
        m_out.show = ShowState::Iconized;
    } else if (same(word, "nosplash")) {
        m_out.splash = false;
    } else if (same(word, "embedding") || same(word, "automation")) {
        m_out.embedding = true;
    }
}

void MyCSCmdLine::SetPanelPath(int panel, const QString &raw)
{
    QString path = raw;
    if (path.endsWith(QLatin1Char('"')))
        path.chop(1);
    SetPanelFolder(panel, path);
}

void MyCSCmdLine::SetPanelFolder(int panel, const QString &given)
{
    if (given.isEmpty())
        return;
    QString path = absolute(given, m_baseDir);
    QString select;
    const QFileInfo fi(path);
    if (fi.exists() && !fi.isDir()) {
        select = fi.fileName();
        path = fi.absolutePath();
    } else {
        path = QDir::cleanPath(path);
    }
    m_out.folders[size_t(panel)] = path;
    m_out.select[size_t(panel)] = select;
}

} // namespace korv
