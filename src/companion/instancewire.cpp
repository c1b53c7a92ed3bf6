/*
 * Turns InstanceMessage requests and integer replies into length-prefixed big-endian frames and
 * reads them back. A sender calls encodeRequest or encodeReply. A receiver appends incoming bytes
 * to a buffer, calls takeFrame until it gets NeedMore, and passes each body to decodeRequest or
 * decodeReply. Because kMaxFrameBody is checked on both sides, a request that encodeRequest
 * accepts also passes takeFrame at the peer.
 */
#include "companion/instancewire.h"

#include <QtEndian>

namespace korv::instancewire {

namespace {

constexpr quint8 kVersion = 1;
constexpr quint8 kRequest = 1;
constexpr quint8 kReply = 2;
// version, type, kind, code, lParam, sender, data length
constexpr qsizetype kRequestHeader = 1 + 1 + 1 + 8 + 8 + 8 + 4;
// Version, type and the 8-byte result: 10 bytes.
constexpr qsizetype kReplyBody = 1 + 1 + 8;

template<typename T>
void put(QByteArray &out, T value)
{
    char raw[sizeof(T)];
    // Writing through a byte buffer fixes the byte order on the wire, whatever the host order.
    qToBigEndian<T>(value, raw);
    out.append(raw, sizeof(T));
}

template<typename T>
T get(const char *&p)
{
    const T v = qFromBigEndian<T>(p);
    p += sizeof(T);
    return v;
}

QByteArray framed(const QByteArray &body)
{
    QByteArray out;
    out.reserve(4 + body.size());
    put<quint32>(out, quint32(body.size()));
    out.append(body);
    return out;
}

} // namespace

std::optional<QByteArray> encodeRequest(const InstanceMessage &message)
{
    // The 31-byte header counts against the bound, so data may be at most 1048576 - 31 = 1048545
    // bytes.
    if (message.data.size() > qsizetype(kMaxFrameBody) - kRequestHeader)
        return std::nullopt;
    QByteArray body;
    body.reserve(kRequestHeader + message.data.size());
    put<quint8>(body, kVersion);
    put<quint8>(body, kRequest);
    put<quint8>(body, quint8(message.kind));
    put<quint64>(body, message.code);
    put<qint64>(body, message.lParam);
    put<qint64>(body, message.sender);
    put<quint32>(body, quint32(message.data.size()));
    body.append(message.data);
    return framed(body);
}

QByteArray encodeReply(qint64 result)
{
    QByteArray body;
    put<quint8>(body, kVersion);
    put<quint8>(body, kReply);
    put<qint64>(body, result);
    return framed(body);
}

Take takeFrame(QByteArray &buffer, QByteArray *body)
{
    if (buffer.size() < 4)
        return Take::NeedMore;
    const quint32 length = qFromBigEndian<quint32>(buffer.constData());
    // The length is checked before the body arrives, so an oversized declaration is refused
    // without waiting to buffer it.
    if (length > kMaxFrameBody)
        return Take::Malformed;
    // With 20 bytes buffered and a declared length of 30, the result is NeedMore and the buffer is
    // left untouched.
    if (buffer.size() - 4 < qsizetype(length))
        return Take::NeedMore;
    *body = buffer.mid(4, length);
    // Dropping the consumed bytes puts any following frame at the buffer's start for the next
    // call.
    buffer.remove(0, 4 + length);
    return Take::Frame;
}

std::optional<InstanceMessage> decodeRequest(const QByteArray &body)
{
    if (body.size() < kRequestHeader)
        return std::nullopt;
    const char *p = body.constData();
    // The || reads left to right, so the version byte is consumed and checked before the type
    // byte.
    if (get<quint8>(p) != kVersion || get<quint8>(p) != kRequest)
        return std::nullopt;
    const quint8 kind = get<quint8>(p);
    // Limiting kind to 1..3 keeps the cast below a named enumerator.
    if (kind < quint8(InstanceMessage::Kind::KorvaneMsg) || kind > quint8(InstanceMessage::Kind::CopyData))
        return std::nullopt;
    InstanceMessage m;
    m.kind = InstanceMessage::Kind(kind);
    m.code = get<quint64>(p);
    m.lParam = get<qint64>(p);
    m.sender = get<qint64>(p);
    const quint32 dataLength = get<quint32>(p);
    // The declared length must equal the bytes that remain exactly; both trailing and missing
    // bytes are refused.
    if (qsizetype(dataLength) != body.size() - kRequestHeader)
        return std::nullopt;
    m.data = body.mid(kRequestHeader);
    return m;
}

std::optional<qint64> decodeReply(const QByteArray &body)
{
    if (body.size() != kReplyBody)
        return std::nullopt;
    const char *p = body.constData();
    if (get<quint8>(p) != kVersion || get<quint8>(p) != kReply)
        return std::nullopt;
    return get<qint64>(p);
}

} // namespace korv::instancewire
