/*
 * Resolves a view's items to absolute lists and native paths, and converts local paths to and from
 * the clipboard and drag formats. ShellDataObject asks its folder for each item. makeFilesMimeData
 * writes every path through fileUrlOf, and readFilesMimeData reads entries back through
 * pathOfFileUrl, so absolute paths and the cut flag written by one come back from the other.
 */
#include "companion/shell/dataobject.h"

#include <QFile>
#include <QMimeData>

#include <sys/stat.h>

namespace korv {

namespace {

const char kUriList[] = "text/uri-list";
const char kGnomeCopied[] = "x-special/gnome-copied-files";
const char kKdeCut[] = "application/x-kde-cutselection";

} // namespace

std::optional<PIDL> ShellDataObject::absolute(int i) const
{
    // Without a folder, as when default-constructed, no index gives a list.
    if (!m_folder || i < 0 || i >= m_items.size())
        return std::nullopt;
    return m_folder->childPidl(*m_items.at(i));
}

QList<PIDL> ShellDataObject::absoluteItems() const
{
    QList<PIDL> out;
    for (int i = 0; i < m_items.size(); ++i) {
        if (std::optional<PIDL> pidl = absolute(i))
            out.append(std::move(*pidl));
    }
    return out;
}

QList<QByteArray> ShellDataObject::nativePaths() const
{
    QList<QByteArray> out;
    if (!m_folder)
        return out;
    // Items without a path are dropped, so indices here need not match at().
    for (const ShellItem &item : m_items) {
        const QByteArray path = m_folder->childNativePath(*item);
        if (!path.isEmpty())
            out.append(path);
    }
    return out;
}

int ShellDataObject::fileCount() const
{
    int n = 0;
    for (const QByteArray &path : nativePaths()) {
        struct stat st;
        // stat() follows links: a link to a folder counts as a folder, and a path stat() cannot
        // reach, such as a dangling link, counts in neither total.
        if (::stat(path.constData(), &st) == 0 && !S_ISDIR(st.st_mode))
            ++n;
    }
    return n;
}

int ShellDataObject::folderCount() const
{
    int n = 0;
    for (const QByteArray &path : nativePaths()) {
        struct stat st;
        if (::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode))
            ++n;
    }
    return n;
}

QByteArray fileUrlOf(const QByteArray &nativePath)
{
    return "file://" + nativePath.toPercentEncoding("/");
}

QByteArray pathOfFileUrl(const QByteArray &url)
{
    QByteArray rest;
    if (url.startsWith("file:///"))
        rest = url.mid(7);
    else if (url.startsWith("file://localhost/"))
        rest = url.mid(16);
    else if (url.startsWith("file:/") && !url.startsWith("file://"))
        rest = url.mid(5);
    else
        return {};
    const QByteArray path = QByteArray::fromPercentEncoding(rest);
    if (!path.startsWith('/') || path.contains('\0'))
        return {};
    return path;
}

QMimeData *makeFilesMimeData(const QList<QByteArray> &paths, bool cut)
{
    auto *mime = new QMimeData;
    QByteArray uris;
    QByteArray gnome = cut ? "cut" : "copy";
    QStringList text;
    for (const QByteArray &path : paths) {
        const QByteArray url = fileUrlOf(path);
        uris += url + "\r\n";
        gnome += '\n' + url;
        text << QFile::decodeName(path);
    }
    mime->setData(QString::fromLatin1(kUriList), uris);
    mime->setData(QString::fromLatin1(kGnomeCopied), gnome);
    mime->setData(QString::fromLatin1(kKdeCut), cut ? "1" : "0");
    mime->setText(text.join(QLatin1Char('\n')));
    return mime;
}

ClipboardFiles readFilesMimeData(const QMimeData *mime)
{
    ClipboardFiles files;
    if (!mime)
        return files;
    QList<QByteArray> urls;
    // The GNOME format wins when both are present; otherwise the KDE flag beside the URI list
    // decides cut.
    if (mime->hasFormat(QString::fromLatin1(kGnomeCopied))) {
        const QList<QByteArray> lines = mime->data(QString::fromLatin1(kGnomeCopied)).split('\n');
        files.cut = !lines.isEmpty() && lines.first().trimmed() == "cut";
        urls = lines.mid(1);
    } else if (mime->hasFormat(QString::fromLatin1(kUriList))) {
        for (const QByteArray &line : mime->data(QString::fromLatin1(kUriList)).split('\n')) {
            if (!line.startsWith('#'))
                urls.append(line);
        }
        files.cut = mime->data(QString::fromLatin1(kKdeCut)).trimmed() == "1";
    }
    // trimmed() drops the '\r' of CRLF lines; blank and rejected entries give no path.
    for (const QByteArray &url : urls) {
        const QByteArray path = pathOfFileUrl(url.trimmed());
        if (!path.isEmpty())
            files.paths.append(path);
    }
    return files;
}

} // namespace korv
