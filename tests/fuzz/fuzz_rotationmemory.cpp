// The rotation memory file: whatever it holds parses to entries that write out and read back
// the same, so no name can make up or hide another entry.

#include "fuzzsupport.h"

#include "companion/picture/rotationmemory.h"

using namespace korv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    const RotationMemory::Entries entries = RotationMemory::Parse(text);
    const QString detail = QString::fromLatin1(text.left(200).toPercentEncoding());
    for (const auto &files : entries) {
        for (const int rotation : files)
            FUZZ_CHECK(rotation >= 1 && rotation <= 3, detail);
    }
    const QByteArray written = RotationMemory::Serialize(entries);
    RotationMemory::Entries back = RotationMemory::Parse(written);
    RotationMemory::Entries kept = entries;
    kept.removeIf([](const auto &folder) { return folder.value().isEmpty(); });
    FUZZ_CHECK(back == kept, detail);
    // Any raw name escapes to one that reads back the same.
    FUZZ_CHECK(RotationMemory::Unescape(RotationMemory::Escape(text)) == text, detail);
    return 0;
}
