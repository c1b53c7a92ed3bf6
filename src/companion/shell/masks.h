#pragma once

#include <QList>
#include <QString>

namespace korv {

// A list of name masks separated by ";", with the Windows meaning: "*" any run of characters,
// "?" any one character, case ignored, "*.*" every name (with or without a dot), a mask without
// wildcards the name itself. Blank entries are ignored. Callers that accept more separators (the
// finder takes ";|,") name them.
class Filter
{
public:
    Filter() = default;
    explicit Filter(const QString &masks, QStringView separators = u";") { SetFilters(masks, separators); }

    void SetFilters(const QString &masks, QStringView separators = u";");
    QString GetFilters() const { return m_text; }
    bool isEmpty() const { return m_masks.isEmpty(); }
    // True when any mask matches; false for an empty list.
    bool Match(const QString &name) const;

    static bool matchOne(const QString &mask, const QString &name);

private:
    // Both already case-folded.
    static bool matchFolded(QStringView mask, QStringView name);

    QString m_text;
    QList<QString> m_masks; // case-folded
};

// The panel's filter: include masks, exclude masks and the kinds of objects (bit k = include
// kind k, bit k + 16 = exclude kind k; the kind values of IncludeItem carry both bits of each kind
// that applies).
class ShellObjFilter
{
public:
    void SetFilters(const QString &include, const QString &exclude);
    const Filter &includeMasks() const { return m_include; }
    const Filter &excludeMasks() const { return m_exclude; }
    void SetFlag(quint32 flags) { m_flags = flags; }
    quint32 GetFlag() const { return m_flags; }
    bool isEmpty() const { return m_include.isEmpty() && m_exclude.isEmpty() && m_flags == 0; }

    // An object whose kind is marked "include" passes whatever its name; one whose kind is marked
    // "exclude" does not; any other passes when it matches the include masks (none meaning all)
    // and none of the exclude masks.
    bool Match(const QString &name, quint32 kindValue) const;

private:
    Filter m_include;
    Filter m_exclude;
    quint32 m_flags = 0;
};

} // namespace korv
