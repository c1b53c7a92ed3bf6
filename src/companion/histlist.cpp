/*
 * Keeps a most-recent-first list in memory and mirrors it into the store under a key per name.
 * Load reads numbered values up to the limit, Add and Remove change only memory, and Store
 * replaces the whole key with the current entries.
 */
#include "companion/histlist.h"

#include "companion/regformat.h"
#include "companion/regkey.h"

namespace korv {

QString CSHistList::KeyPath(const QString &name)
{
    // Rejecting backslashes keeps each list a single key directly under History.
    if (name.contains(u'\\') || !RegFormat::isValidKeyPath(name))
        return {};
    return QString::fromLatin1(kAppKeyPath) + QStringLiteral("\\History\\") + name;
}

bool CSHistList::Load(const QString &name)
{
    m_entries.clear();
    const QString path = KeyPath(name);
    m_name = path.isEmpty() ? QString() : name;
    if (path.isEmpty())
        return false;
    RegKey key;
    // A missing key is a valid empty list, so the call returns true.
    if (!key.Open(path))
        return true;
    for (int i = 0; i < kMaxEntries; ++i) {
        const std::optional<QString> text = key.QueryString(QString::number(i));
        if (text && !text->isEmpty() && !m_entries.contains(*text))
            m_entries.append(*text);
    }
    return true;
}

bool CSHistList::Store() const
{
    const QString path = KeyPath(m_name);
    if (path.isEmpty())
        return false;
    // Deleting the key first removes values beyond the current count.
    RegKey::DeleteKey(path);
    RegKey key;
    key.Create(path);
    for (int i = 0; i < m_entries.size(); ++i)
        key.SetString(QString::number(i), m_entries.at(i));
    return true;
}

void CSHistList::Add(const QString &text)
{
    if (text.isEmpty())
        return;
    m_entries.removeAll(text);
    m_entries.prepend(text);
    while (m_entries.size() > kMaxEntries)
        m_entries.removeLast();
}

bool CSHistList::Remove(const QString &text)
{
    return m_entries.removeAll(text) > 0;
}

} // namespace korv
