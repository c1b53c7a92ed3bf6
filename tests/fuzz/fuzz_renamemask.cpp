// Rename masks: masks that copy everything rename nothing, the default mask of a selection
// reproduces every selected name, star-for-star with the same mask on both sides gives the name
// back, and counters leave no '#' behind.

#include "fuzzsupport.h"

#include "companion/fileop/renamemask.h"

#include <QStringList>

#include <algorithm>

using namespace korv;

namespace {

bool isPlainName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(u'/') && !name.contains(u'*') && !name.contains(u'?') && !name.contains(QChar(0));
}

bool sameIgnoringCase(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0 || a.toCaseFolded() == b.toCaseFolded();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    const qint32 counter = qint32(in.byte()) * 37 - 100;
    const QString mask = in.text();
    QStringList names;
    while (!in.atEnd() && names.size() < 6) {
        const QString n = in.text();
        if (isPlainName(n))
            names << n;
    }

    const QString expanded = ExpandCounter(mask, counter);
    if (counter >= 0)
        FUZZ_CHECK(!expanded.contains(u'#'), mask.left(200) + u" -> " + expanded.left(200));
    if (!mask.contains(u'#') || counter < 0)
        FUZZ_CHECK(expanded == mask, mask.left(200));

    for (const QString &name : names) {
        FUZZ_CHECK(ApplyRenameMask(QStringLiteral("*"), name) == name, name.left(200));
        FUZZ_CHECK(ApplyRenameMask(QStringLiteral("*.*"), name) == name, name.left(200));
        (void)ApplyRenameMask(mask, name);
        const QString single = mask.trimmed();
        if (!single.isEmpty() && !single.contains(u';') && MatchMask(single, name)) {
            const std::optional<QString> same = ApplyStarForStar(single, single, name);
            FUZZ_CHECK(same.has_value(), single.left(200) + u" / " + name.left(200));
            FUZZ_CHECK(sameIgnoringCase(*same, name), single.left(200) + u" / " + name.left(200) + u" -> " + same->left(200));
        }
    }

    // The default mask of a multiple selection, folded name by name and extension by extension.
    // ParsePath gives a name that ends in a dot no extension, so such names are left out here.
    names.erase(std::remove_if(names.begin(), names.end(), [](const QString &n) { return n.endsWith(u'.'); }),
                names.end());
    if (!names.isEmpty()) {
        QString nameMask, extMask;
        for (qsizetype i = 0; i < names.size(); ++i) {
            QString folder, base, ext;
            ParsePath(names.at(i), &folder, &base, &ext);
            FUZZ_CHECK(folder.isEmpty(), names.at(i).left(200));
            if (i == 0) {
                nameMask = base;
                extMask = ext;
            } else {
                UpdateMask(nameMask, base);
                UpdateMask(extMask, ext);
            }
        }
        const QString common = MakePath(QString(), nameMask, extMask);
        for (const QString &name : names)
            FUZZ_CHECK(ApplyRenameMask(common, name) == name,
                       names.join(u'|').left(300) + u" mask " + common.left(200) + u" -> " + ApplyRenameMask(common, name).left(200));
    }
    return 0;
}
