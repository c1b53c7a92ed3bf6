#include "welcome/tipsfile.h"

#include "companion/regkey.h"
#include "korvane_build.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>
#include <ctime>

namespace korv {

namespace {

constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;
constexpr char kFileName[] = "korvane.tod";

bool isSkipped(const QByteArray &line)
{
    return line.isEmpty() || line.at(0) == '\t' || line.at(0) == ' ' || line.at(0) == ';' || line.at(0) == '\n'
        || line.at(0) == '\r';
}

// Windows-1252, with the five unassigned bytes kept as the C1 controls of the same value.
QString fromCp1252(const QByteArray &bytes)
{
    static const char16_t high[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const uchar b = uchar(c);
        out += (b >= 0x80 && b < 0xA0) ? QChar(high[b - 0x80]) : QChar(char16_t(b));
    }
    return out;
}

} // namespace

TipState TipState::Load()
{
    TipState s;
    RegKey key;
    if (key.OpenApp(QStringLiteral("Tip"), false)) {
        s.startUp = key.GetDWORD(QStringLiteral("StartUp"), 0);
        s.filePos = key.GetDWORD(QStringLiteral("FilePos"), 0);
        s.timeStamp = key.QueryString(QStringLiteral("TimeStamp")).value_or(QString());
    }
    return s;
}

void TipState::Store() const
{
    RegKey key;
    key.OpenApp(QStringLiteral("Tip"), true);
    key.SetDWORD(QStringLiteral("StartUp"), startUp);
    key.SetDWORD(QStringLiteral("FilePos"), filePos);
    key.SetString(QStringLiteral("TimeStamp"), timeStamp);
}

QString TipsFile::Locate(const QString &programDir)
{
    const QString beside = programDir + QLatin1Char('/') + QLatin1String(kFileName);
    if (QFileInfo(beside).isFile())
        return beside;
    const QString installed = QDir::cleanPath(programDir + QStringLiteral("/" KORVANE_DATA_FROM_BIN "/") + QLatin1String(kFileName));
    if (QFileInfo(installed).isFile())
        return installed;
    return QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("korvane/") + QLatin1String(kFileName));
}

QString TipsFile::TimeStampOf(const QString &path)
{
    const std::time_t t = QFileInfo(path).lastModified().toSecsSinceEpoch();
    char buffer[64] = {};
    struct tm parts {};
    if (!::localtime_r(&t, &parts) || !std::strftime(buffer, sizeof buffer, "%a %b %d %H:%M:%S %Y", &parts))
        return {};
    return QString::fromLatin1(buffer).trimmed();
}

bool TipsFile::Open(const QString &path)
{
    m_path = path;
    m_open = false;
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
        return false;
    OpenData(f.read(kMaxFileBytes), path);
    return true;
}

void TipsFile::OpenData(const QByteArray &data, const QString &path)
{
    m_path = path;
    m_data = data;
    m_data.replace("\r\n", "\n");
    m_offset = 0;
    m_open = true;
}

void TipsFile::Begin(TipState &state)
{
    const QString stamp = TimeStampOf(m_path);
    if (stamp != state.timeStamp) {
        state.timeStamp = stamp;
        m_offset = 0;
    } else {
        m_offset = state.filePos;
    }
}

std::optional<QString> TipsFile::NextTip()
{
    if (!m_open || m_data.isEmpty())
        return std::nullopt;
    // A stored position beyond the end (the file became shorter) reads as the end.
    qint64 pos = qBound<qint64>(0, m_offset, m_data.size());
    // A position inside a line (the file changed without a new time stamp) starts at the next line,
    // so that the end of a line is never taken for a tip.
    if (pos > 0 && pos < m_data.size() && m_data.at(pos - 1) != '\n') {
        const qsizetype nl = m_data.indexOf('\n', pos);
        pos = nl < 0 ? m_data.size() : nl + 1;
    }
    // Each line is looked at once at most: a file without a tip gives none instead of looping.
    for (qsizetype seen = 0; seen < m_data.size();) {
        if (pos >= m_data.size())
            pos = 0;
        qsizetype end = m_data.indexOf('\n', pos);
        const qsizetype lineEnd = end < 0 ? m_data.size() : end;
        const qint64 next = end < 0 ? m_data.size() : end + 1;
        seen += next - pos;
        const QByteArray line = m_data.mid(pos, lineEnd - pos);
        pos = next;
        if (isSkipped(line))
            continue;
        m_offset = pos;
        // A longer line shows its beginning; its rest is never taken for a tip of its own.
        return decode(line).left(kMaxTipLength);
    }
    return std::nullopt;
}

QString TipsFile::decode(const QByteArray &line) const
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(line);
    return utf8.hasError() ? fromCp1252(line) : text;
}

} // namespace korv
