/*
 * Builds the three kinds of InstanceMessage and converts WM_COPYDATA payloads in both directions.
 * copyDataFromCommandLine produces form 5 bytes. decodeCopyData picks a decoder by the form
 * number: ANSI forms go through decodeAnsi and the others through decodeUtf16, and the text or raw
 * identifier list is wrapped in a CopyDataContent. A malformed payload yields nothing, never a
 * partial result.
 */
#include "companion/instancemsg.h"

#include <QtEndian>

namespace korv {

InstanceMessage InstanceMessage::korvane(quint64 code, qint64 lParam)
{
    InstanceMessage m;
    m.kind = Kind::KorvaneMsg;
    m.code = code;
    m.lParam = lParam;
    return m;
}

InstanceMessage InstanceMessage::pellamor(quint64 code, qint64 lParam)
{
    InstanceMessage m;
    m.kind = Kind::PellamorMessage;
    m.code = code;
    m.lParam = lParam;
    return m;
}

InstanceMessage InstanceMessage::copyData(quint64 form, const QByteArray &bytes)
{
    InstanceMessage m;
    m.kind = Kind::CopyData;
    m.code = form;
    m.data = bytes;
    return m;
}

QByteArray copyDataFromCommandLine(const QString &commandLine)
{
    // The last two bytes are left zero and form the terminator; "ab" becomes 6 bytes: 61 00 62 00
    // 00 00.
    QByteArray out(2 * commandLine.size() + 2, '\0');
    char *p = out.data();
    for (const QChar c : commandLine) {
        qToLittleEndian<quint16>(c.unicode(), p);
        p += 2;
    }
    return out;
}

namespace {

std::optional<QString> decodeUtf16(const QByteArray &data)
{
    // An odd size would leave half a code unit at the end.
    if (data.isEmpty() || data.size() % 2 != 0)
        return std::nullopt;
    const qsizetype units = data.size() / 2;
    QString text;
    text.reserve(units);
    for (qsizetype i = 0; i < units; ++i) {
        const quint16 u = qFromLittleEndian<quint16>(data.constData() + 2 * i);
        // Decoding stops at the first zero unit; without one, every unit is taken.
        if (u == 0)
            break;
        text.append(QChar(u));
    }
    return text;
}

std::optional<QString> decodeAnsi(const QByteArray &data)
{
    if (data.isEmpty())
        return std::nullopt;
    // The limit is checked on the decoded characters after cutting at the terminator, so a
    // 300-byte buffer terminated at byte 10 is accepted.
    const qsizetype end = data.indexOf('\0');
    const QString text = QString::fromLocal8Bit(data.constData(), end < 0 ? data.size() : end);
    if (text.size() > kMaxAnsiChars)
        return std::nullopt;
    return text;
}

} // namespace

std::optional<CopyDataContent> decodeCopyData(quint64 form, const QByteArray &data)
{
    CopyDataContent c;
    std::optional<QString> text;
    switch (form) {
    case CopyDataForm::AnsiPath:
        c.kind = CopyDataContent::Kind::PendingFolder;
        text = decodeAnsi(data);
        break;
    case CopyDataForm::IdList:
        // The identifier list is passed on unparsed; only emptiness is refused here.
        if (data.isEmpty())
            return std::nullopt;
        c.kind = CopyDataContent::Kind::PendingIdList;
        c.idList = data;
        return c;
    case CopyDataForm::AnsiCommandLine:
        c.kind = CopyDataContent::Kind::CommandLine;
        text = decodeAnsi(data);
        break;
    case CopyDataForm::CommandLine:
        c.kind = CopyDataContent::Kind::CommandLine;
        text = decodeUtf16(data);
        break;
    // Any unknown form is read as a UTF-16 folder path.
    default:
        c.kind = CopyDataContent::Kind::PendingFolder;
        text = decodeUtf16(data);
        break;
    }
    if (!text)
        return std::nullopt;
    c.text = *text;
    return c;
}

} // namespace korv
