#include "quickfind/qfsearch.h"

#include "companion/fileop/coreio.h"
#include "companion/fileop/fileservices.h"
#include "companion/fileop/names.h"
#include "companion/shell/masks.h"
#include "companion/strings.h"
#include "htmlctrl/htmlmarkup.h"
#include "quickfind/qftext.h"
#include "quickfind/strids.h"

#include <QElapsedTimer>
#include <QMutexLocker>
#include <QScopeGuard>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korv {

void QfSearchState::Append(QfItem item)
{
    if (m_collecting.empty())
        m_collecting.reserve(kChunk);
    m_collecting.push_back(std::move(item));
    if (m_collecting.size() >= kChunk)
        Flush();
}

void QfSearchState::Flush()
{
    if (m_collecting.empty())
        return;
    const QMutexLocker lock(&m_mutex);
    m_chunks.push_back(std::move(m_collecting));
    m_collecting = {};
}

void QfSearchState::SetStatus(const QString &markup)
{
    Flush();
    const QMutexLocker lock(&m_mutex);
    m_status = markup;
}

void QfSearchState::Finish(const QfCounters &counters, QfEnd end)
{
    Flush();
    const QMutexLocker lock(&m_mutex);
    m_counters = counters;
    m_end = end;
    if (m_wake)
        m_wake();
}

void QfSearchState::SetWake(std::function<void()> wake)
{
    const QMutexLocker lock(&m_mutex);
    m_wake = std::move(wake);
}

QfSearchState::Taken QfSearchState::Take()
{
    Taken t;
    const QMutexLocker lock(&m_mutex);
    t.chunks.swap(m_chunks);
    t.status = std::exchange(m_status, std::nullopt);
    t.end = m_end;
    t.counters = m_counters;
    return t;
}

// A mask pair as the finder applies it: the include masks (none meaning all) and not the exclude
// masks.
class MaskPair
{
public:
    MaskPair(const QString &include, const QString &exclude)
        : m_include(include, u";|,")
        , m_exclude(exclude, u";|,")
    {
    }
    bool Passes(const QByteArray &name) const
    {
        const QString text = textFromName(name);
        return (m_include.isEmpty() || m_include.Match(text)) && (m_exclude.isEmpty() || !m_exclude.Match(text));
    }

private:
    Filter m_include;
    Filter m_exclude;
};

namespace {

QString errorText(int error)
{
    return error == 0 ? QString() : QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

// The folder whose files are being read, held open so that each file is opened by its name
// alone: a full path costs the kernel a look-up of every component for every file. The walk has
// already opened the folder through the I/O layer, so this handle (which reads nothing) is not
// taken through it again.
class QfFolderHandle
{
public:
    QfFolderHandle() = default;
    QfFolderHandle(const QfFolderHandle &) = delete;
    QfFolderHandle &operator=(const QfFolderHandle &) = delete;
    ~QfFolderHandle() { reset(); }

    // A descriptor of `folder`, or -1 when it cannot be had; asked once per folder.
    int fdFor(const QByteArray &folder)
    {
        if (folder == m_path)
            return m_fd;
        reset();
        m_path = folder;
        m_fd = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        return m_fd;
    }
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        m_path.clear();
    }

private:
    QByteArray m_path;
    int m_fd = -1;
};

class QfSearch::Impl
{
public:
    Impl(FIF_DATA data, std::shared_ptr<QfSearchState> state, CoreIO *io)
        : m_data(std::move(data))
        , m_state(std::move(state))
        , m_io(io ? *io : m_ownIo)
        , m_needle(m_data.findText, m_data.matchCase)
        , m_files(m_data.inclMask, m_data.exclMask)
        , m_subfolders(m_data.inclSubfolders, m_data.exclSubfolders)
    {
        m_mode = m_data.findText.isEmpty() ? 1 : 2;
        if (!m_data.folderPath.isEmpty())
            m_root = m_data.folderPath.endsWith('/') ? m_data.folderPath : m_data.folderPath + '/';
        m_limit = qBound(FIF_DATA::kMinLimit, m_data.limit, FIF_DATA::kMaxLimit);
        // The worker never reads the string table: every text it needs is taken here.
        for (int id = IDS_QF_FOLDER_GONE; id <= IDS_QF_NOT_TEXT; ++id)
            m_texts[id - IDS_QF_FOLDER_GONE] = ResStr(id);
    }

    void Run();

    int m_mode = 1;
    QByteArray m_root;

private:
    QString text(int id) const { return m_texts[id - IDS_QF_FOLDER_GONE]; }
    QString displayPath(const QByteArray &path) const
    {
        const QByteArray shown = !m_root.isEmpty() && path.startsWith(m_root) && path.size() > m_root.size()
            ? path.mid(m_root.size())
            : path;
        return textFromName(shown);
    }
    QString skippedMarkup(const QByteArray &path, const QString &why) const
    {
        return u"<a>" + HtmlEscape(displayPath(path)) + u"</a><br><red>" + HtmlEscape(why) + u"</red>";
    }
    bool stopped() const { return m_state->StopRequested(); }
    // Shows `path` (made by `pathOf` only when shown) in the status line, at most every interval.
    void status(const std::function<QByteArray()> &pathOf);
    void status(const QByteArray &path) { status([&] { return path; }); }
    // The clock is read for every so many objects and items only: reading it costs more than
    // looking at a name.
    bool clockDue() { return (++m_ticks & 15) == 1; }
    // What was found reaches the window about this often, however sparse the results.
    static constexpr int kHandOverMs = 50;
    void handOver();
    bool addItem(QString markup, const QByteArray &path, int kind);
    void skip(const QByteArray &path, int kind, const QString &why) { addItem(skippedMarkup(path, why), path, kind); }
    void unreadableFolder(const QByteArray &path, int error);
    void walk(const QByteArray &folder);
    // `path` as `name` in the folder `dirFd` (AT_FDCWD: `name` is the path).
    void examine(const QByteArray &path, int dirFd, const QByteArray &name);
    void examine(const QByteArray &path) { examine(path, AT_FDCWD, path); }
    void searchText(const QByteArray &path, QByteArrayView bytes);

    FIF_DATA m_data;
    std::shared_ptr<QfSearchState> m_state;
    CoreIO m_ownIo;
    CoreIO &m_io;
    QfNeedle m_needle;
    MaskPair m_files;
    MaskPair m_subfolders;
    quint32 m_limit = 1000;
    QString m_texts[IDS_QF_NOT_TEXT - IDS_QF_FOLDER_GONE + 1];

    QfCounters m_counters;
    quint32 m_listed = 0; // items of every kind
    bool m_limitReached = false;
    QByteArray m_lastMatch;
    int m_occurrence = 0;
    QElapsedTimer m_statusTimer;
    quint32 m_ticks = 0;
    QElapsedTimer m_flushTimer;
    // One buffer for every file read, the largest a file searched may be.
    QByteArray m_buffer;
    QfFolderHandle m_folder;
};

void QfSearch::Impl::handOver()
{
    if (!m_flushTimer.isValid() || m_flushTimer.hasExpired(kHandOverMs)) {
        m_state->Flush();
        m_flushTimer.start();
    }
}

void QfSearch::Impl::status(const std::function<QByteArray()> &pathOf)
{
    if (!clockDue())
        return;
    handOver();
    if (m_statusTimer.isValid() && m_statusTimer.elapsed() < kStatusIntervalMs)
        return;
    m_statusTimer.start();
    m_state->SetStatus(HtmlEscape(textFromName(pathOf())));
}

bool QfSearch::Impl::addItem(QString markup, const QByteArray &path, int kind)
{
    if (stopped())
        return false;
    if (m_listed >= m_limit) {
        m_limitReached = true;
        m_state->RequestStop();
        return false;
    }
    ++m_listed;
    QfResult record{path, 0, kind};
    if (kind == QF_FOUND) {
        // Names are bytes and case matters: "a.txt" and "A.txt" are two files.
        if (path != m_lastMatch) {
            m_lastMatch = path;
            ++m_counters.found;
            m_occurrence = 0;
        } else {
            ++m_occurrence;
        }
        record.occurrence = m_occurrence;
    } else {
        ++m_counters.skipped;
    }
    m_state->Append(QfItem{std::move(markup), std::move(record)});
    if (clockDue())
        handOver();
    return true;
}

void QfSearch::Impl::unreadableFolder(const QByteArray &path, int error)
{
    skip(path, QF_SKIP_UNREADABLE, text(IDS_QF_FOLDER_ERROR).replace(QLatin1String("%s"), errorText(error)));
}

void QfSearch::Impl::walk(const QByteArray &folder)
{
    bool ended = false;
    const FileObjectCallbackEx callback = [&](int event, const QByteArray &where, const FileFindData &d, void *) {
        if (stopped()) {
            ended = true;
            return 0;
        }
        switch (event) {
        case FEFO_EVENT_FILE: {
            status([&] { return joinPath(where, d.name); });
            if (m_mode == 1)
                ++m_counters.searched;
            // The walk leaves links and special files out; only regular files get this far.
            if (m_files.Passes(d.name)) {
                const QByteArray path = joinPath(where, d.name);
                if (m_mode == 1) {
                    examine(path);
                } else {
                    const int dirFd = m_folder.fdFor(where);
                    examine(path, dirFd < 0 ? AT_FDCWD : dirFd, dirFd < 0 ? path : d.name);
                }
            }
            break;
        }
        case FEFO_EVENT_UNREADABLE:
            unreadableFolder(joinPath(where, d.name), d.error);
            break;
        case FEFO_EVENT_ENTER:
            return m_subfolders.Passes(d.name) ? 1 : 0;
        default:
            break;
        }
        return 1;
    };
    const quint32 flags = FEFO_REPORT_ERRORS | FEFO_ASK_ENTER | FEFO_SKIP_SPECIAL | FEFO_SKIP_LINKS | FEFO_TYPES_ONLY;
    errno = 0;
    const bool walked = ForEachFileObjectEx(flags, folder, QString(), callback, nullptr, &m_io);
    const int error = errno;
    m_folder.reset();
    if (!walked && !ended && !stopped())
        unreadableFolder(folder, error); // the folder itself cannot be opened
}

void QfSearch::Impl::examine(const QByteArray &path, int dirFd, const QByteArray &name)
{
    if (m_mode == 1) {
        addItem(u"<a>" + HtmlEscape(displayPath(path)) + u"</a>", path, QF_FOUND);
        return;
    }
    const auto cannotRead = [&](int error) {
        skip(path, QF_SKIP_UNREADABLE,
             error == 0 ? text(IDS_QF_CANNOT_OPEN) : text(IDS_QF_FILE_ERROR).replace(QLatin1String("%s"), errorText(error)));
    };
    // The size decides before the rights do: an empty file is passed over and a large one is too
    // large, whether it could be opened or not.
    const auto bySize = [&](qint64 size) {
        if (size == 0)
            return true;
        if (size >= kMaxFileSize) {
            skip(path, QF_SKIP_SIZE, text(IDS_QF_FILE_TOO_LARGE));
            return true;
        }
        return false;
    };
    // Non-blocking, and checked once open: only a regular file is ever read, whatever took the
    // name meanwhile.
    const int fd = m_io.openAt(dirFd, name, O_RDONLY | O_NONBLOCK | O_NOCTTY, 0, path);
    if (fd < 0) {
        const int error = errno;
        struct stat st;
        if (::fstatat(dirFd, name.constData(), &st, 0) != 0) {
            if (errno == ENOENT || errno == ENOTDIR)
                skip(path, QF_SKIP_SIZE, text(IDS_QF_FILE_GONE));
            else
                cannotRead(error);
        } else if (!S_ISREG(st.st_mode) || !bySize(st.st_size)) {
            cannotRead(error);
        }
        return;
    }
    const auto closeFd = qScopeGuard([&] { m_io.close(fd, path); });
    struct stat opened;
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        cannotRead(S_ISDIR(opened.st_mode) ? EISDIR : ENODEV);
        return;
    }
    if (bySize(opened.st_size))
        return;
    if (m_buffer.isEmpty())
        m_buffer.resize(kMaxFileSize);
    qint64 done = 0;
    while (done < opened.st_size) {
        const ssize_t n = m_io.pread(fd, m_buffer.data() + done, size_t(opened.st_size - done), done, path);
        if (n < 0) {
            cannotRead(errno);
            return;
        }
        if (n == 0)
            break; // shrank meanwhile: what is there is the text
        done += n;
    }
    if (done == 0) {
        ++m_counters.searched; // empty by the time it was read
        return;
    }
    searchText(path, QByteArrayView(m_buffer.constData(), done));
}

void QfSearch::Impl::searchText(const QByteArray &path, QByteArrayView bytes)
{
    // Without a byte order mark and a NUL the bytes are UTF-8 or 8-bit text, where an ASCII
    // needle has the same bytes: most files are settled without telling which.
    const auto starts = [&](QByteArrayView bom) { return bytes.startsWith(bom); };
    if (m_needle.IsAscii() && !starts("\xEF\xBB\xBF") && !starts("\xFF\xFE") && !starts("\xFE\xFF")
        && !std::memchr(bytes.data(), 0, size_t(bytes.size()))) {
        if (!m_needle.MayOccurIn(bytes, TextFormat{CSFTF_Utf8, false})) {
            ++m_counters.searched;
            return;
        }
    }
    const TextFormat format = DetectTextFormat(bytes);
    if (format.fmt == CSFTF_Binary) {
        skip(path, QF_SKIP_NOT_TEXT, text(IDS_QF_NOT_TEXT));
        return;
    }
    const qsizetype bom = format.bom ? (format.fmt == CSFTF_Utf8 ? 3 : 2) : 0;
    if (format.fmt == CSFTF_None || bytes.size() <= bom)
        return; // no text at all
    ++m_counters.searched;
    if (!m_needle.MayOccurIn(bytes, format))
        return;
    QString decoded;
    if (!DecodeText(bytes, format, QChar(u'.'), &decoded))
        return;
    const QString shown = displayPath(path);
    ForEachOccurrence(decoded, m_needle.Matcher(), [&](qsizetype at) {
        if (!addItem(OccurrenceMarkup(shown, decoded, at, m_needle.Length()), path, QF_FOUND))
            return false;
        ++m_counters.matches;
        return !stopped();
    });
}

void QfSearch::Impl::Run()
{
    // The first status comes at once, then at most every interval.
    for (const QByteArray &name : std::as_const(m_data.fileNames)) {
        if (stopped())
            break;
        const QByteArray path = joinPath(m_data.folderPath, name);
        status(path);
        if (m_mode == 1) {
            ++m_counters.searched;
            if (!m_files.Passes(name))
                continue;
        }
        examine(path);
    }
    for (const QByteArray &name : std::as_const(m_data.folderNames)) {
        if (stopped())
            break;
        const QByteArray path = joinPath(m_data.folderPath, name);
        struct stat st;
        if (::stat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            skip(path, QF_SKIP_UNREADABLE, text(IDS_QF_FOLDER_GONE));
            continue;
        }
        if (m_mode == 1 && !m_subfolders.Passes(name))
            continue;
        walk(path);
    }
    if (m_data.fileNames.isEmpty() && m_data.folderNames.isEmpty() && !m_data.folderPath.isEmpty() && !stopped())
        walk(m_data.folderPath);
    const QfEnd end = m_limitReached ? QfEnd::LimitReached : stopped() ? QfEnd::Stopped : QfEnd::Finished;
    m_state->Finish(m_counters, end);
}

QfSearch::QfSearch(FIF_DATA data, std::shared_ptr<QfSearchState> state, CoreIO *io)
    : d(std::make_unique<Impl>(std::move(data), std::move(state), io))
{
}

QfSearch::~QfSearch() = default;

void QfSearch::Run()
{
    d->Run();
}

int QfSearch::Mode() const
{
    return d->m_mode;
}

const QByteArray &QfSearch::Root() const
{
    return d->m_root;
}

} // namespace korv
