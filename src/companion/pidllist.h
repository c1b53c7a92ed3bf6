#pragma once

#include "companion/pidl.h"

#include <QByteArray>
#include <QList>

namespace korv {

// A list of identifier lists as one stored block: each entry is its persisted form behind a 32-bit
// little-endian length. Reading trusts only what parses: a damaged or hostile block yields the
// entries before the damage, never more than `maxEntries`.
[[nodiscard]] QByteArray PutPIDLList(const QList<PIDL> &list);
[[nodiscard]] QList<PIDL> GetPIDLList(const QByteArray &block, int maxEntries);

// The child of `ancestor` on the way to `descendant`, when `descendant` lies strictly inside it.
[[nodiscard]] std::optional<PidlSegment> GetChildOf(const PIDL &ancestor, const PIDL &descendant);

} // namespace korv
