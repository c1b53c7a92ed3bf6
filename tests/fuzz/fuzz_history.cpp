// Stored history blocks: a panel's visited-folders list and the named text histories. What loads
// stays within its limits, stores back and loads again to the same thing.
// fuzz-flags: -detect_leaks=0
// (QSettings keeps the store files it read in a cache, so nearly every input ends with more
// allocations than frees and libFuzzer's leak check would scan the whole heap after each one.)

#include "fuzzsupport.h"

#include "companion/histlist.h"
#include "companion/pidllist.h"
#include "companion/regkey.h"
#include "panel/panelhistory.h"

#include <QFile>

using namespace korv;

namespace {

void checkList(const FolderList &l, int size)
{
    FUZZ_CHECK(l.entries.size() <= size, QString::number(l.entries.size()));
    FUZZ_CHECK(l.entries.isEmpty() ? l.current == -1 : l.hasCurrent(), QString::number(l.current));
}

void checkPanelHistory(fuzz::Input &in)
{
    const int size = 1 + in.byte() % PanelHistory::kMaxSize;
    const quint32 count = in.byte() * 3u;
    const quint32 index = in.byte();
    const QByteArray folder = in.piece();
    const QByteArray block = in.rest();
    {
        RegKey key;
        FUZZ_CHECK(key.OpenApp(QString(), true), QString());
        key.SetDWORD(QStringLiteral("MRVF1Count"), count);
        key.SetDWORD(QStringLiteral("MRVF1Ind"), index);
        key.SetBinary(QStringLiteral("MRVF1"), block);
    }
    PanelHistory history(0, size);
    FUZZ_CHECK(history.Load(), QString());
    const FolderList loaded = history.Visited();
    checkList(loaded, size);
    FUZZ_CHECK(loaded.entries.size() <= qsizetype(count), QString::number(loaded.entries.size()));
    // Only entries that parse, in their stored order.
    const QList<PIDL> stored = GetPIDLList(block, PanelHistory::kMaxSize);
    for (const PIDL &p : loaded.entries)
        FUZZ_CHECK(stored.contains(p), QString::number(loaded.entries.size()));

    history.Store();
    PanelHistory again(0, size);
    FUZZ_CHECK(again.Load(), QString());
    FUZZ_CHECK(again.Visited().entries == loaded.entries && again.Visited().current == loaded.current,
               QStringLiteral("%1 entries at %2, then %3 at %4")
                   .arg(loaded.entries.size()).arg(loaded.current)
                   .arg(again.Visited().entries.size()).arg(again.Visited().current));

    if (const std::optional<PIDL> target = PIDL::fromNativePath(folder)) {
        (void)again.RecordVisit(*target, true, false);
        checkList(again.Visited(), size);
        checkList(again.BackForward(), size + 1);
        FUZZ_CHECK(PIDL::CompareAbs(again.Visited().entries.at(again.Visited().current), *target) == 0, QString());
    }
}

void checkTextHistory(fuzz::Input &in)
{
    const QString name = QStringLiteral("FuzzMRU");
    {
        RegKey key;
        FUZZ_CHECK(key.Create(CSHistList::KeyPath(name)), QString());
        for (int i = 0; !in.atEnd() && i < 20; ++i) {
            const quint8 kind = in.byte();
            const QString valueName = QString::number(kind & 1 ? i : kind % 24);
            if (kind & 2)
                key.SetDWORD(valueName, kind);
            else
                key.SetString(valueName, in.text());
        }
    }
    CSHistList list;
    FUZZ_CHECK(list.Load(name), QString());
    FUZZ_CHECK(list.count() <= CSHistList::kMaxEntries, QString::number(list.count()));
    for (int i = 0; i < list.count(); ++i) {
        FUZZ_CHECK(!list.at(i).isEmpty(), QString::number(i));
        FUZZ_CHECK(list.all().indexOf(list.at(i)) == i, list.at(i).left(200));
    }
    const QStringList loaded = list.all();
    FUZZ_CHECK(list.Store(), QString());
    CSHistList again;
    FUZZ_CHECK(again.Load(name) && again.all() == loaded, loaded.join(u'|').left(500));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A store of its own per run: QSettings caches files by name.
    static int serial = 0;
    const QString store = fuzz::scratchDir() + QStringLiteral("/store%1.reg").arg(++serial);
    RegStore::setFilePath(store);
    fuzz::Input in(data, size);
    if (in.byte() & 1)
        checkTextHistory(in);
    else
        checkPanelHistory(in);
    RegStore::setFilePath(QString());
    QFile::remove(store);
    QFile::remove(store + QStringLiteral(".lock"));
    return 0;
}
