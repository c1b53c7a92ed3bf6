#pragma once

#include <QLocale>
#include <QString>

namespace korv {

// A count of bytes in the locale's digits, grouped as the locale groups them and never with a
// fraction, whatever fraction digits the locale's number format asks for: "1,234,567" (en_US),
// "1.234.567" (de_DE), "12,34,567" (en_IN).
QString GroupedNumber(quint64 value, const QLocale &locale = QLocale());

// The short, adaptive form of a size: "500 bytes", "1.2 MB", "3.0 GB", in the locale's words and
// decimal separator, with units of 1024.
QString SizeToStr(quint64 bytes, const QLocale &locale = QLocale());

} // namespace korv
