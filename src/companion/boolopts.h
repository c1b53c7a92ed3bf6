#pragma once

#include <QByteArray>
#include <QString>
#include <span>
#include <vector>

namespace korv {

class RegKey;

// The load/store frame of an option record: a named key beneath the application key.
class CSOptsLoader
{
public:
    explicit CSOptsLoader(QString keyName);
    virtual ~CSOptsLoader() = default;
    CSOptsLoader(const CSOptsLoader &) = default;
    CSOptsLoader &operator=(const CSOptsLoader &) = default;

    // Puts the record to its defaults, then reads what the store holds for it.
    virtual bool Load();
    // Writes the whole record. Write failures are not reported (the store keeps what it can).
    virtual bool Store() const;
    virtual void Reset() = 0;

    QString GetRegKeyName() const { return m_keyName; }

protected:
    virtual bool DoLoad(RegKey &key) = 0;
    virtual bool DoStore(RegKey &key) const = 0;

private:
    QString m_keyName;
};

enum class OptType : quint8 {
    Number, // a dword
    String, // a text; an empty stored text brings the default back
    Binary, // a block, read only when its size is acceptable
    Font,   // QFont::toString() text; absent means the system font
};

// One named value of a record, declared once; every operation walks these tables.
struct OptDef
{
    const char *name = nullptr;
    OptType type = OptType::Number;
    quint32 defNum = 0;
    const char *defStr = nullptr;
    // Numbers: the valid range. With fixOnLoad, a stored value outside it reads as `fallback`;
    // without, the range is what editors enforce.
    quint32 min = 0;
    quint32 max = 0xFFFFFFFFu;
    bool fixOnLoad = false;
    quint32 fallback = 0;
    // Binary: read only when the size is exactly `exactSize` (when nonzero) or a multiple of
    // `unitSize` (when nonzero); written only when non-empty, otherwise deleted.
    int exactSize = 0;
    int unitSize = 0;
};

// A record: a 32-bit flag word plus the named values of its table.
class BoolOpts : public CSOptsLoader
{
public:
    // The flag word's value name inside the record's key.
    static constexpr char kFlagsValue[] = "Flags";

    // `suffix` is appended to every value name (the panel records end theirs in the panel digit).
    BoolOpts(QString keyName, quint32 defaultFlags, std::span<const OptDef> table, QString suffix = {});

    void Reset() override;
    void CopyFrom(const BoolOpts &other);
    bool IsDifferent(const BoolOpts &other) const;

    quint32 Flags() const { return m_flags; }
    quint32 DefaultFlags() const { return m_defFlags; }
    bool IsOn(int bit) const { return (m_flags >> bit) & 1u; }
    void SetFlags(quint32 flags) { m_flags = flags; }
    // Switches every bit of `mask` on or off.
    void Set(quint32 mask, bool on);
    // Writes a multi-bit field: the bits of `mask` take those of `value`.
    void SetBits(quint32 mask, quint32 value);
    static constexpr quint32 Mask(int bit) { return 1u << bit; }

    // Access by the index of the value in the record's table.
    quint32 Num(int index) const;
    QString Str(int index) const;
    QByteArray Bin(int index) const;
    void SetNum(int index, quint32 value);
    void SetStr(int index, const QString &value);
    void SetBin(int index, const QByteArray &value);

    int ValueCount() const { return int(m_table.size()); }
    const OptDef &Def(int index) const { return m_table[size_t(index)]; }
    QString ValueName(int index) const;
    // Whether a number lies in the value's declared range.
    bool InRange(int index, quint32 value) const;

protected:
    bool DoLoad(RegKey &key) override;
    bool DoStore(RegKey &key) const override;
    // Hooks for defaults that depend on the system and for checks that span several values.
    virtual void OnReset() {}
    virtual void OnLoad(const RegKey &) {}
    virtual void OnStore(RegKey &) const {}
    // The default of a text value (a record may compute it).
    virtual QString DefaultStr(int index) const;

private:
    struct Value
    {
        quint32 num = 0;
        QString str;
        QByteArray bin;
        bool operator==(const Value &) const = default;
    };

    std::span<const OptDef> m_table;
    QString m_suffix;
    quint32 m_defFlags;
    quint32 m_flags;
    std::vector<Value> m_values;
};

} // namespace korv
