/*
 * Loads, stores and resets option records that consist of a 32-bit flag word plus a table of
 * number, text, font and binary values kept under a store key. CSOptsLoader::Load resets the
 * record, opens its key and hands the key to DoLoad; Store opens the key and hands it to DoStore.
 * BoolOpts walks its OptDef table in Reset, DoLoad and DoStore, keeping one Value per table entry
 * at the same index. After each walk it calls the OnReset, OnLoad or OnStore hook, so a subclass
 * sees the finished values.
 */
#include "companion/boolopts.h"

#include "companion/regkey.h"

namespace korv {

CSOptsLoader::CSOptsLoader(QString keyName)
    : m_keyName(std::move(keyName))
{
}

bool CSOptsLoader::Load()
{
    // Reset comes first because DoLoad uses the current values as the defaults of its reads, so
    // anything absent from the store keeps its default.
    Reset();
    // A missing key still runs the load: its checks turn some defaults into loaded values.
    RegKey key;
    // Load returns the result of this first open, which passes false, so a caller can tell a
    // stored record from a fresh one; on failure the key is opened again with true.
    const bool existed = key.OpenApp(m_keyName, false);
    if (!existed)
        key.OpenApp(m_keyName, true);
    DoLoad(key);
    return existed;
}

bool CSOptsLoader::Store() const
{
    RegKey key;
    // The result of the open is not checked; only the outcome of DoStore's writes is returned.
    key.OpenApp(m_keyName, true);
    return DoStore(key);
}

// The record holds only a span of the table, so the table must outlive the record; m_values starts
// with one empty Value per table entry.
BoolOpts::BoolOpts(QString keyName, quint32 defaultFlags, std::span<const OptDef> table, QString suffix)
    : CSOptsLoader(std::move(keyName))
    , m_table(table)
    , m_suffix(std::move(suffix))
    , m_defFlags(defaultFlags)
    , m_flags(defaultFlags)
    , m_values(table.size())
{
}

QString BoolOpts::ValueName(int index) const
{
    // Example: the name "Width" with the suffix "2" gives the value name "Width2".
    return QString::fromLatin1(Def(index).name) + m_suffix;
}

QString BoolOpts::DefaultStr(int index) const
{
    // A null defStr gives an empty text default.
    const char *s = Def(index).defStr;
    return s ? QString::fromUtf8(s) : QString();
}

void BoolOpts::Reset()
{
    m_flags = m_defFlags;
    for (int i = 0; i < ValueCount(); ++i) {
        const OptDef &d = Def(i);
        Value &v = m_values[size_t(i)];
        // Clearing all three members keeps a value of one type from carrying leftovers; a Binary
        // value's default is an empty block.
        v = {};
        switch (d.type) {
        case OptType::Number:
            v.num = d.defNum;
            break;
        case OptType::String:
        case OptType::Font:
            v.str = DefaultStr(i);
            break;
        case OptType::Binary:
            break;
        }
    }
    // The hook runs after the table walk, so a subclass can replace table defaults with computed
    // ones.
    OnReset();
}

void BoolOpts::CopyFrom(const BoolOpts &other)
{
    // Both records must use the same table; only flags and values are copied, while the key name
    // and suffix stay as they are.
    Q_ASSERT(other.m_table.data() == m_table.data());
    m_flags = other.m_flags;
    m_values = other.m_values;
}

bool BoolOpts::IsDifferent(const BoolOpts &other) const
{
    // Value's defaulted == compares num, str and bin, so a difference in any member of any value
    // counts.
    return m_flags != other.m_flags || m_values != other.m_values;
}

void BoolOpts::Set(quint32 mask, bool on)
{
    if (on)
        m_flags |= mask;
    else
        m_flags &= ~mask;
}

void BoolOpts::SetBits(quint32 mask, quint32 value)
{
    // Example: flags 1010b, mask 0110b, value 0100b gives (1010b & 1001b) | 0100b = 1100b.
    m_flags = (m_flags & ~mask) | (value & mask);
}

// Indexes are expected in [0, ValueCount()).
quint32 BoolOpts::Num(int index) const { return m_values[size_t(index)].num; }
QString BoolOpts::Str(int index) const { return m_values[size_t(index)].str; }
QByteArray BoolOpts::Bin(int index) const { return m_values[size_t(index)].bin; }
void BoolOpts::SetNum(int index, quint32 value) { m_values[size_t(index)].num = value; }
void BoolOpts::SetStr(int index, const QString &value) { m_values[size_t(index)].str = value; }
void BoolOpts::SetBin(int index, const QByteArray &value) { m_values[size_t(index)].bin = value; }

bool BoolOpts::InRange(int index, quint32 value) const
{
    const OptDef &d = Def(index);
    // Both bounds are inclusive; the default range 0 to 0xFFFFFFFF accepts every value.
    return value >= d.min && value <= d.max;
}

bool BoolOpts::DoLoad(RegKey &key)
{
    m_flags = key.GetDWORD(QString::fromLatin1(kFlagsValue), m_flags);
    for (int i = 0; i < ValueCount(); ++i) {
        const OptDef &d = Def(i);
        const QString name = ValueName(i);
        Value &v = m_values[size_t(i)];
        switch (d.type) {
        case OptType::Number: {
            // The current (default) value is the default of the read, so a missing value keeps it.
            const quint32 n = key.GetDWORD(name, v.num);
            // Example: with min 1, max 10, fallback 5 and fixOnLoad, a stored 42 reads as 5;
            // without fixOnLoad, 42 is kept.
            v.num = (d.fixOnLoad && !InRange(i, n)) ? d.fallback : n;
            break;
        }
        case OptType::String:
        case OptType::Font:
            // An empty stored text brings the built-in default back.
            if (const auto s = key.QueryString(name); s && !s->isEmpty())
                v.str = *s;
            break;
        case OptType::Binary:
            // A block of an unacceptable size is ignored and the default stays. Example: with
            // unitSize 4, a 10-byte block is rejected and a 12-byte block is taken.
            if (const auto b = key.QueryBinary(name)) {
                const bool sizeOk = (d.exactSize == 0 || b->size() == d.exactSize)
                    && (d.unitSize == 0 || b->size() % d.unitSize == 0);
                if (sizeOk)
                    v.bin = *b;
            }
            break;
        }
    }
    // DoLoad reports success whatever the individual reads found.
    OnLoad(key);
    return true;
}

bool BoolOpts::DoStore(RegKey &key) const
{
    // Failures are ANDed into ok, but every value is still written after a failed one.
    bool ok = key.SetDWORD(QString::fromLatin1(kFlagsValue), m_flags);
    for (int i = 0; i < ValueCount(); ++i) {
        const OptDef &d = Def(i);
        const QString name = ValueName(i);
        const Value &v = m_values[size_t(i)];
        switch (d.type) {
        case OptType::Number:
            ok &= key.SetDWORD(name, v.num);
            break;
        case OptType::String:
            // An empty plain text is written as empty, and the next load turns it back into the
            // default; empty fonts and blocks are deleted instead.
            ok &= key.SetString(name, v.str);
            break;
        case OptType::Font:
            // The result of the deletion does not affect ok.
            if (v.str.isEmpty())
                key.DeleteValue(name);
            else
                ok &= key.SetString(name, v.str);
            break;
        case OptType::Binary:
            if (v.bin.isEmpty())
                key.DeleteValue(name);
            else
                ok &= key.SetBinary(name, v.bin);
            break;
        }
    }
    OnStore(key);
    return ok;
}

} // namespace korv
