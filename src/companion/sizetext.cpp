#include "companion/sizetext.h"

#include <limits>

namespace korv {

QString GroupedNumber(quint64 value, const QLocale &locale)
{
    // An integer conversion never gives a fraction; the locale's own options still decide
    // whether it groups at all (the C locale does not).
    return locale.toString(qulonglong(value));
}

QString SizeToStr(quint64 bytes, const QLocale &locale)
{
    // formattedDataSize takes a signed count; nothing on a real volume comes near the limit, but a
    // wrapped value must not show as a negative size.
    const qint64 clamped = bytes > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                               : qint64(bytes);
    return locale.formattedDataSize(clamped, 1, QLocale::DataSizeTraditionalFormat);
}

} // namespace korv
