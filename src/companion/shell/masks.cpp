#include "companion/shell/masks.h"

namespace korv {

void Filter::SetFilters(const QString &masks)
{
    m_text = masks;
    m_masks.clear();
    for (const QString &part : masks.split(QLatin1Char(';'))) {
        const QString mask = part.trimmed();
        if (!mask.isEmpty())
            m_masks.append(mask.toCaseFolded());
    }
}

bool Filter::matchOne(const QString &mask, const QString &name)
{
    if (mask == QLatin1String("*.*") || mask == QLatin1String("*"))
        return true;
    // "abc*.*" takes names without any extension too, as "*.*" does.
    if (mask.size() > 2 && mask.endsWith(QLatin1String(".*")) && matchOne(mask.chopped(2), name))
        return true;
    // Greedy matching with one backtrack point: linear for every mask a user types, and no
    // regular expression built from user text.
    const QString n = name.toCaseFolded();
    const QString m = mask.toCaseFolded();
    qsizetype ni = 0;
    qsizetype mi = 0;
    qsizetype starMi = -1;
    qsizetype starNi = 0;
    while (ni < n.size()) {
        if (mi < m.size() && (m.at(mi) == QLatin1Char('?') || m.at(mi) == n.at(ni))) {
            ++ni;
            ++mi;
        } else if (mi < m.size() && m.at(mi) == QLatin1Char('*')) {
            starMi = mi++;
            starNi = ni;
        } else if (starMi >= 0) {
            mi = starMi + 1;
            ni = ++starNi;
        } else {
            return false;
        }
    }
    while (mi < m.size() && m.at(mi) == QLatin1Char('*'))
        ++mi;
    // "name." asks for no extension: a trailing dot matches the end of a name without one.
    if (mi == m.size() - 1 && m.at(mi) == QLatin1Char('.') && !n.contains(QLatin1Char('.')))
        return true;
    return mi == m.size();
}

bool Filter::Match(const QString &name) const
{
    for (const QString &mask : m_masks) {
        if (matchOne(mask, name))
            return true;
    }
    return false;
}

void ShellObjFilter::SetFilters(const QString &include, const QString &exclude)
{
    m_include.SetFilters(include);
    m_exclude.SetFilters(exclude);
}

bool ShellObjFilter::Match(const QString &name, quint32 kindValue) const
{
    if (kindValue & m_flags & 0xFFFFu)
        return true;
    if (kindValue & m_flags & 0xFFFF0000u)
        return false;
    if (!m_include.isEmpty() && !m_include.Match(name))
        return false;
    return m_exclude.isEmpty() || !m_exclude.Match(name);
}

} // namespace korv
