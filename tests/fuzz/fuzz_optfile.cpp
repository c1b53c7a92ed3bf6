// Option files: the check and the import agree, a refused import changes nothing, an accepted one
// leaves exactly the file's values (Replace) or the file's values over the old ones (Merge), and an
// export imports back to the same values.
// fuzz-flags: -detect_leaks=0
// (QSettings keeps the store files it read in a cache, so nearly every input ends with more
// allocations than frees and libFuzzer's leak check would scan the whole heap after each one.)

#include "fuzzsupport.h"

#include "companion/optfile.h"
#include "companion/regformat.h"
#include "companion/regkey.h"

#include <QFile>
#include <QSettings>

using namespace korv;

namespace {

const QByteArray kBaseline = "REGEDIT4\n\n"
                             "[Software\\Pellamor\\Korvane\\Settings]\n"
                             "\"Flags\"=dword:4c001800\n"
                             "\"QEPath\"=\"xdg-open\"\n"
                             "[Software\\Pellamor\\Korvane\\P1]\n"
                             "\"Path\"=hex:01,02\n"
                             "[Software\\Other\\Program]\n"
                             "\"Kept\"=\"outside our key\"\n";
const QString kAppGroup = QStringLiteral("Software/Pellamor/Korvane/");

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QVariantMap storeMap(const QString &path)
{
    const std::optional<RegDocument> doc = RegFormat::parse(readFile(path), kRegHeader);
    FUZZ_CHECK(doc.has_value(), QStringLiteral("the store no longer parses"));
    return RegFormat::toSettingsMap(*doc);
}

QVariantMap appPart(const QVariantMap &map, bool inside)
{
    QVariantMap out;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (it.key().startsWith(kAppGroup) == inside)
            out.insert(it.key(), *it);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    const ImportMode mode = (in.byte() & 1) ? ImportMode::Replace : ImportMode::Merge;
    const QByteArray option = in.rest();

    // A store and option file of their own per run: QSettings caches files by name.
    static int serial = 0;
    ++serial;
    const QString store = fuzz::scratchDir() + QStringLiteral("/store%1.reg").arg(serial);
    const QString file = fuzz::scratchDir() + QStringLiteral("/import%1.opt").arg(serial);
    const QString exported = fuzz::scratchDir() + QStringLiteral("/export%1.opt").arg(serial);
    FUZZ_CHECK(writeFile(store, kBaseline) && writeFile(file, option), store);
    RegStore::setFilePath(store);

    QString checkError;
    const bool valid = CheckImportFileFmtValid(nullptr, file, true, &checkError);
    QString importError;
    const bool imported = DoImportOpts(nullptr, file, true, mode, &importError);
    FUZZ_CHECK(valid == imported, checkError + u" / " + importError);
    RegStore::reset();

    if (!imported) {
        FUZZ_CHECK(!importError.isEmpty(), QStringLiteral("a refusal without a reason"));
        FUZZ_CHECK(readFile(store) == kBaseline, QStringLiteral("a refused import changed the store: ") + importError);
    } else {
        const std::optional<RegDocument> doc = RegFormat::parse(option, kOptionFileHeader);
        FUZZ_CHECK(doc.has_value(), QStringLiteral("an accepted file does not parse"));
        const QVariantMap fileValues = RegFormat::toSettingsMap(*doc);
        const QVariantMap before = RegFormat::toSettingsMap(*RegFormat::parse(kBaseline, kRegHeader));
        QVariantMap expected = mode == ImportMode::Replace ? QVariantMap() : appPart(before, true);
        expected.insert(fileValues);
        const QVariantMap after = storeMap(store);
        FUZZ_CHECK(appPart(after, false) == appPart(before, false), QStringLiteral("a value outside our key changed"));
        FUZZ_CHECK(appPart(after, true) == expected, QString::fromUtf8(readFile(store).left(1000)));

        QString exportError;
        FUZZ_CHECK(DoExportOpts(nullptr, exported, true, &exportError), exportError);
        RegStore::reset();
        const std::optional<RegDocument> back = RegFormat::parse(readFile(exported), kOptionFileHeader);
        FUZZ_CHECK(back.has_value(), QStringLiteral("an export does not parse"));
        FUZZ_CHECK(RegFormat::toSettingsMap(*back) == expected, QString::fromUtf8(readFile(exported).left(1000)));
    }
    RegStore::setFilePath(QString());
    QFile::remove(store);
    QFile::remove(store + QStringLiteral(".lock"));
    QFile::remove(file);
    QFile::remove(exported);
    return 0;
}
