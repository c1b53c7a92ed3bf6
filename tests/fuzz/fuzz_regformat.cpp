// The typed text format of the settings store, alone and behind QSettings: whatever parses writes
// back to the same values, and a file that does not parse is never overwritten.
// fuzz-flags: -detect_leaks=0
// (QSettings keeps the store files it read in a cache, so nearly every input ends with more
// allocations than frees and libFuzzer's leak check would scan the whole heap after each one.)

#include "fuzzsupport.h"

#include "companion/regformat.h"

#include <QFile>
#include <QSettings>

using namespace korv;

namespace {

QString describe(const RegDocument &doc)
{
    return QString::fromUtf8(RegFormat::write(doc, kRegHeader).left(2000));
}

bool sameValues(const RegDocument &a, const RegDocument &b)
{
    // Keys without values are kept by the parser but have no place in QSettings' map.
    auto values = [](const RegDocument &d) {
        QMap<QString, QMap<QString, RegValue>> out;
        for (auto it = d.keys.cbegin(); it != d.keys.cend(); ++it)
            if (!it->isEmpty())
                out.insert(it.key(), *it);
        return out;
    };
    return values(a) == values(b);
}

void checkDocument(const QByteArray &text)
{
    QString error;
    const std::optional<RegDocument> doc = RegFormat::parse(text, kRegHeader, &error);
    if (!doc) {
        FUZZ_CHECK(!error.isEmpty(), QStringLiteral("a refusal without a reason"));
        return;
    }
    const QByteArray written = RegFormat::write(*doc, kRegHeader);
    QString again;
    const std::optional<RegDocument> reread = RegFormat::parse(written, kRegHeader, &again);
    FUZZ_CHECK(reread.has_value(), again);
    FUZZ_CHECK(reread->keys == doc->keys, describe(*doc) + u"\n---\n" + describe(*reread));
    FUZZ_CHECK(RegFormat::write(*reread, kRegHeader) == written, describe(*doc));

    const RegDocument fromMap = RegFormat::fromSettingsMap(RegFormat::toSettingsMap(*doc));
    FUZZ_CHECK(sameValues(fromMap, *doc), describe(*doc) + u"\n---\n" + describe(fromMap));
}

// The same text as a store file behind QSettings. Each run takes a file name of its own, because
// QSettings caches files by name and may not notice a rewrite within the same clock tick.
void checkStore(const QByteArray &text)
{
    static int serial = 0;
    const QString path = fuzz::scratchDir() + QStringLiteral("/store%1.reg").arg(++serial);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            return;
    }
    // An empty file is an empty store, as QSettings never hands it to the format.
    const std::optional<RegDocument> doc = text.isEmpty() ? RegDocument() : RegFormat::parse(text, kRegHeader);
    const QString probe = QStringLiteral("Software/Pellamor/Korvane/Fuzz/Probe");
    {
        QSettings settings(path, RegFormat::settingsFormat());
        if (doc) {
            const QVariantMap expected = RegFormat::toSettingsMap(*doc);
            FUZZ_CHECK(settings.status() == QSettings::NoError, QString::fromUtf8(text.left(500)));
            for (auto it = expected.cbegin(); it != expected.cend(); ++it)
                FUZZ_CHECK(settings.value(it.key()) == *it, it.key());
        }
        settings.setValue(probe, 7u);
        settings.sync();
    }
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::ReadOnly), path);
    const QByteArray after = file.readAll();
    file.close();
    QFile::remove(path);
    if (!doc) {
        FUZZ_CHECK(after == text, QStringLiteral("an unreadable store was overwritten"));
        return;
    }
    const std::optional<RegDocument> stored = RegFormat::parse(after, kRegHeader);
    FUZZ_CHECK(stored.has_value(), QString::fromUtf8(after.left(500)));
    QVariantMap expected = RegFormat::toSettingsMap(*doc);
    expected.insert(probe, 7u);
    const QVariantMap actual = RegFormat::toSettingsMap(*stored);
    FUZZ_CHECK(actual.keys() == expected.keys(), QString::fromUtf8(after.left(500)));
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        FUZZ_CHECK(RegFormat::fromVariant(actual.value(it.key())) == RegFormat::fromVariant(*it), it.key());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    checkDocument(text);
    checkStore(text);
    return 0;
}
