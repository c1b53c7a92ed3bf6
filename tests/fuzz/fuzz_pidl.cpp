// Persisted identifier lists, single and in blocks: what is accepted is exactly one well-formed
// list that persists back to the same bytes, and the comparisons stay a consistent order.

#include "fuzzsupport.h"

#include "companion/pidl.h"
#include "companion/pidllist.h"

#include <QDebug>

using namespace korv;

namespace {

QString show(const PIDL &pidl)
{
    QString text;
    QDebug(&text) << pidl;
    return text.left(1000);
}

void checkOne(const PIDL &p)
{
    // Canonicalising a second time must change nothing, and CompareAbs must treat a list and its
    // canonical form as equal.
    const PIDL c = p.canonical();
    FUZZ_CHECK(c.canonical() == c, show(p));
    FUZZ_CHECK(PIDL::CompareAbs(p, c) == 0, show(p));
    FUZZ_CHECK(c.count() <= PIDL::kMaxSegments, show(p));
    // The desktop is left out of this check. Any other list must not be its own ancestor.
    if (!p.isDesktop()) {
        FUZZ_CHECK(!p.isAncestorOf(p), show(p));
    }
    if (p.isFileSystem()) {
        const QByteArray path = p.toNativePath();
        // A native path must be absolute and have no empty segment. It must also convert back to
        // an equal list.
        FUZZ_CHECK(path.startsWith('/') && !path.contains("//"), show(p));
        const std::optional<PIDL> back = PIDL::fromNativePath(path);
        FUZZ_CHECK(back && *back == p, show(p) + u" -> " + QString::fromUtf8(path));
    }
}

void checkPair(const PIDL &a, const PIDL &b)
{
    const int ab = PIDL::CompareAbs(a, b);
    // Comparison must be antisymmetric in sign. It reports equality exactly when the canonical
    // forms match.
    FUZZ_CHECK(ab == -PIDL::CompareAbs(b, a), show(a) + u" / " + show(b));
    FUZZ_CHECK((ab == 0) == (a.canonical() == b.canonical()), show(a) + u" / " + show(b));
    // An ancestor sorts before its descendant, and the descendant must be able to name its child
    // segment under it.
    if (a.isAncestorOf(b)) {
        FUZZ_CHECK(!b.isAncestorOf(a) && ab < 0, show(a) + u" / " + show(b));
        const std::optional<PidlSegment> child = b.GetChildOf(a);
        FUZZ_CHECK(child.has_value(), show(a) + u" / " + show(b));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    if (const std::optional<PIDL> one = PIDL::FromPersisted(bytes)) {
        FUZZ_CHECK(one->Persist() == bytes, show(*one));
        checkOne(*one);
    }

    // The last input byte picks a limit of 1 to 40 lists. Empty input gives 1.
    const int maxCount = 1 + (size > 0 ? data[size - 1] % 40 : 0);
    if (const std::optional<QList<PIDL>> lists = PIDL::FromPersistedList(bytes, maxCount)) {
        FUZZ_CHECK(lists->size() <= maxCount, QString::number(lists->size()));
        // Empty input is exempt from the byte-for-byte round trip.
        if (!bytes.isEmpty())
            FUZZ_CHECK(PIDL::PersistList(*lists) == bytes, QString::number(lists->size()));
        for (const PIDL &p : *lists)
            checkOne(p);
        for (qsizetype i = 1; i < lists->size(); ++i)
            checkPair(lists->at(i - 1), lists->at(i));
    }

    // The prefix reader takes as many lists as parse. Written back out, they must be a prefix of
    // the input.
    const QList<PIDL> prefix = GetPIDLList(bytes, maxCount);
    FUZZ_CHECK(prefix.size() <= maxCount, QString::number(prefix.size()));
    FUZZ_CHECK(bytes.startsWith(PutPIDLList(prefix)), QString::number(prefix.size()));
    for (qsizetype i = 1; i < prefix.size(); ++i)
        checkPair(prefix.at(i - 1), prefix.at(i));

    // The same bytes are also tried as a native path. Any result must be a file-system list.
    if (const std::optional<PIDL> path = PIDL::fromNativePath(bytes)) {
        FUZZ_CHECK(path->isFileSystem(), QString::fromUtf8(bytes.left(500)));
        checkOne(*path);
    }
    return 0;
}
