#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace korv {

// The key that orders names naturally when compared byte by byte: numbers by value ("file9"
// before "file10", leading zeros ignored), case and accents ignored, spaces and punctuation
// before digits and digits before letters. Names equal under this order are told apart by their
// exact text afterwards (compareItemNames).
//
// A key is about as long as the name and is made once per item, on the lister threads; sorting
// then compares keys with memcmp, never text.
QByteArray naturalSortKey(QStringView name);
// The same for a raw file name; ASCII names take a fast path without decoding.
QByteArray naturalSortKeyOfRaw(QByteArrayView utf8Name);

} // namespace korv
