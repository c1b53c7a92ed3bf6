/*
 * Keeps a panel's two folder histories. The back-and-forward list is cut after the current entry
 * on each new visit and holds at most size+1 entries. The most-recently-visited list inserts a new
 * folder after the current one, keeps each folder at most once and holds at most size entries.
 * RecordVisit updates both lists and looks for a child folder to focus. Load and Store read and
 * write only the visited list, under value names numbered by panel.
 */
#include "panel/panelhistory.h"

#include "companion/pidllist.h"
#include "companion/regkey.h"

namespace korv {

namespace {

bool same(const PIDL &a, const PIDL &b)
{
    return PIDL::CompareAbs(a, b) == 0;
}

// An empty list gets -1. Otherwise current is forced into range: 7 in a 5-entry list becomes 4,
// and -1 becomes 0.
void clampCurrent(FolderList &l)
{
    if (l.entries.isEmpty())
        l.current = -1;
    else
        l.current = qBound(0, l.current, int(l.entries.size()) - 1);
}

// Keeps `size` entries around the current one.
void trimAround(FolderList &l, int size)
{
    const int count = int(l.entries.size());
    if (count <= size)
        return;
    // The window keeps size - size/2 - 1 entries before current and size/2 after. With 10 entries,
    // size 4 and current 5: start is 4 and end is 7, entries 8–9 and 0–3 go, and current becomes
    // 1. With current 9, end is 11 > 9, so the first 6 go and current becomes 3.
    const int cur = qMax(l.current, 0);
    const int surplus = count - size;
    const int start = cur - (size - size / 2 - 1);
    const int end = cur + size / 2;
    if (end > count - 1) {
        l.entries.remove(0, surplus);
        l.current -= surplus;
    } else if (start < 0) {
        // Too close to the front: the whole surplus is cut from the tail, and current stays as it
        // is.
        l.entries.remove(count - surplus, surplus);
    } else {
        l.entries.remove(end + 1, count - end - 1);
        l.entries.remove(0, start);
        l.current -= start;
    }
    clampCurrent(l);
}

} // namespace

// Returns the first index whose folder compares equal, passing over `skip`, or -1 when there is
// none.
int FolderList::indexOf(const PIDL &folder, int skip) const
{
    for (int i = 0; i < entries.size(); ++i)
        if (i != skip && same(entries.at(i), folder))
            return i;
    return -1;
}

PanelHistory::PanelHistory(int panelIndex, int size)
    : m_panel(panelIndex)
    , m_size(qBound(1, size, kMaxSize))
{
}

void PanelHistory::SetSize(int size)
{
    m_size = qBound(1, size, kMaxSize);
    trimAround(m_visited, m_size);
    // The back-and-forward list keeps one entry more, matching the cap in RecordVisit.
    trimAround(m_backForward, m_size + 1);
}

std::optional<QByteArray> PanelHistory::RecordVisit(const PIDL &folder, bool record, bool haveItemToFocus)
{
    if (record) {
        FolderList &bf = m_backForward;
        // Visiting the current entry again changes nothing. Otherwise the forward entries are
        // dropped, the folder is appended, and the oldest entries go while the list is over
        // size+1.
        if (!(bf.hasCurrent() && same(bf.entries.at(bf.current), folder))) {
            if (bf.hasCurrent())
                bf.entries.resize(bf.current + 1);
            bf.entries.append(folder);
            bf.current = int(bf.entries.size()) - 1;
            while (bf.entries.size() > m_size + 1) {
                bf.entries.removeFirst();
                --bf.current;
            }
        }
    }

    FolderList &v = m_visited;
    // Whether the folder one came from lies behind the current entry (and so is searched first).
    bool searchAfter = false;
    // Four cases: an empty or invalid list gets the folder in front; the current folder stays; the
    // next entry is stepped onto; anything else is inserted after current.
    if (!v.hasCurrent()) {
        v.entries.prepend(folder);
        v.current = 0;
        searchAfter = true;
    } else if (same(v.entries.at(v.current), folder)) {
        searchAfter = true;
    } else if (v.current + 1 < v.entries.size() && same(v.entries.at(v.current + 1), folder)) {
        ++v.current;
    } else {
        v.entries.insert(v.current + 1, folder);
        ++v.current;
    }

    // Any other copy of the folder is removed. A copy that stood before current shifts current
    // back by one.
    if (const int dup = v.indexOf(folder, v.current); dup >= 0) {
        v.entries.removeAt(dup);
        if (dup < v.current)
            --v.current;
    }
    // At most one entry is over. With size 20 and 21 entries, current 5 drops the last entry,
    // while current 15 drops the first and current becomes 14.
    if (v.entries.size() > m_size) {
        if (v.current < m_size / 2 || v.current == 0) {
            v.entries.removeLast();
        } else {
            v.entries.removeFirst();
            --v.current;
        }
    }

    if (haveItemToFocus)
        return std::nullopt;
    const int count = int(v.entries.size());
    // Starts beside current, on the side searchAfter names, then walks backwards with wrap-around
    // until it comes back to current. The first entry for which GetChildOf returns a segment
    // supplies the name.
    int i = searchAfter ? v.current + 1 : v.current - 1;
    if (i < 0 || i >= count)
        i = count - 1;
    while (i != v.current) {
        if (const std::optional<PidlSegment> child = GetChildOf(folder, v.entries.at(i)))
            return child->name();
        i = i > 0 ? i - 1 : count - 1;
    }
    return std::nullopt;
}

bool PanelHistory::CanGoBack() const
{
    return m_backForward.hasCurrent() && m_backForward.current > 0;
}

bool PanelHistory::CanGoForward() const
{
    return m_backForward.hasCurrent() && m_backForward.current < m_backForward.entries.size() - 1;
}

std::optional<PIDL> PanelHistory::StepBack()
{
    if (!CanGoBack())
        return std::nullopt;
    // Pre-decrement: current moves first, then the new current entry is returned.
    return m_backForward.entries.at(--m_backForward.current);
}

std::optional<PIDL> PanelHistory::StepForward()
{
    if (!CanGoForward())
        return std::nullopt;
    return m_backForward.entries.at(++m_backForward.current);
}

void PanelHistory::SetBackForwardPosition(int position)
{
    if (position >= 0 && position < m_backForward.entries.size())
        m_backForward.current = position;
}

bool PanelHistory::SetVisitedPosition(int position)
{
    if (position < 0 || position >= m_visited.entries.size())
        return false;
    m_visited.current = position;
    return true;
}

void PanelHistory::Clear()
{
    for (FolderList *l : {&m_visited, &m_backForward}) {
        // A list without a valid current entry is emptied; otherwise only its current entry is
        // kept, at index 0.
        if (!l->hasCurrent()) {
            l->entries.clear();
            l->current = -1;
            continue;
        }
        const PIDL keep = l->entries.at(l->current);
        l->entries = {keep};
        l->current = 0;
    }
}

bool PanelHistory::CanClear() const
{
    return m_visited.entries.size() > 1 || m_backForward.entries.size() > 1;
}

QString PanelHistory::valueName(const char *pattern) const
{
    // Panel index 0 with "MRVF%1Count" gives "MRVF1Count".
    return QString::fromLatin1(pattern).arg(m_panel + 1);
}

bool PanelHistory::Load()
{
    // Both lists are reset, so the back-and-forward list always starts empty after a load. Load
    // returns false when the key cannot be opened.
    m_visited = {};
    m_backForward = {};
    RegKey key;
    if (!key.OpenApp(QString(), false))
        return false;
    // The stored count is only an upper bound: entries come from what parses, at most kMaxSize.
    const quint32 count = key.GetDWORD(valueName("MRVF%1Count"), 0);
    const int limit = int(qMin<quint32>(count, kMaxSize));
    if (const std::optional<QByteArray> block = key.QueryBinary(valueName("MRVF%1")))
        m_visited.entries = GetPIDLList(*block, limit);
    if (!m_visited.entries.isEmpty()) {
        // The stored index is capped and then clamped to the entries that actually parsed.
        m_visited.current = int(qMin<quint32>(key.GetDWORD(valueName("MRVF%1Ind"), 0), kMaxSize));
        clampCurrent(m_visited);
    }
    // Trims to the current size, which may be smaller than the stored list.
    trimAround(m_visited, m_size);
    return true;
}

void PanelHistory::Store() const
{
    RegKey key;
    // The result of opening the key is not checked before writing.
    key.OpenApp(QString(), true);
    key.SetDWORD(valueName("MRVF%1Count"), quint32(m_visited.entries.size()));
    key.SetDWORD(valueName("MRVF%1Ind"), m_visited.hasCurrent() ? quint32(m_visited.current) : 0u);
    const QByteArray block = PutPIDLList(m_visited.entries);
    // An empty list deletes the stored block instead of writing an empty one.
    if (block.isEmpty())
        key.DeleteValue(valueName("MRVF%1"));
    else
        key.SetBinary(valueName("MRVF%1"), block);
}

} // namespace korv
