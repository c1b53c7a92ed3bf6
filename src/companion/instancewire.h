#pragma once

#include "companion/instancemsg.h"

#include <QByteArray>

#include <optional>

namespace korv::instancewire {

// Every frame is a 32-bit big-endian body length followed by the body. A body larger than this is
// never accepted, so a confused or hostile peer cannot make us buffer without bound.
inline constexpr quint32 kMaxFrameBody = 1u << 20;

// A request body carries the whole message; nothing when the message is too large to be sent.
[[nodiscard]] std::optional<QByteArray> encodeRequest(const InstanceMessage &message);
[[nodiscard]] QByteArray encodeReply(qint64 result);

enum class Take { NeedMore, Frame, Malformed };
// Moves the first complete frame's body out of `buffer` into `body`. Malformed means the stream can
// no longer be trusted (declared length over the bound) and the connection must be closed.
[[nodiscard]] Take takeFrame(QByteArray &buffer, QByteArray *body);

// Strict decoders: a body with a wrong version, type, kind or length is refused.
[[nodiscard]] std::optional<InstanceMessage> decodeRequest(const QByteArray &body);
[[nodiscard]] std::optional<qint64> decodeReply(const QByteArray &body);

} // namespace korv::instancewire
