#include "companion/shell/masks.h"

namespace korv {

void Filter::SetFilters(const QString &masks, QStringView separators)
{
    m_text = masks;
    m_masks.clear();
    qsizetype start = 0;
    for (qsizetype i = 0; i <= masks.size(); ++i) {
        if (i < masks.size() && !separators.contains(masks.at(i)))
            continue;
        const QString mask = masks.mid(start, i - start).trimmed();
        if (!mask.isEmpty())
            m_masks.append(mask.toCaseFolded());
        start = i + 1;
    }
}

bool Filter::matchOne(const QString &mask, const QString &name)
{
    return matchFolded(mask.toCaseFolded(), name.toCaseFolded());
}

bool Filter::matchFolded(QStringView m, QStringView n)
{
    if (m == QLatin1String("*.*") || m == QLatin1String("*"))
        return true;
    // "abc*.*" takes names without any extension too, as "*.*" does.
    if (m.size() > 2 && m.endsWith(QLatin1String(".*")) && matchFolded(m.chopped(2), n))
        return true;
    // Greedy matching with one backtrack point: linear for every mask a user types, and no
    // regular expression built from user text.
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
    if (m_masks.isEmpty())
        return false;
    // Folded once, not once per mask: a walk asks this for every name it meets.
    const QString folded = name.toCaseFolded();
    for (const QString &mask : m_masks) {
        if (matchFolded(mask, folded))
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
