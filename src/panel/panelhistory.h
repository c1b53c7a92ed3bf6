#pragma once

#include "companion/pidl.h"

#include <QList>
#include <optional>

namespace korv {

// An ordered list of folders with a current position (-1 when there is none).
struct FolderList
{
    QList<PIDL> entries;
    int current = -1;

    bool hasCurrent() const { return current >= 0 && current < entries.size(); }
    int indexOf(const PIDL &folder, int skip = -1) const;
};

// A panel's two histories: the most-recently-visited list (shown by History, stored) and the
// back-and-forward list behind Previous and Next (not stored).
class PanelHistory
{
public:
    static constexpr int kMaxSize = 100;
    static constexpr int kDefaultSize = 20;

    // `panelIndex` 0 or 1 names the stored values ("MRVF1...", "MRVF2...").
    explicit PanelHistory(int panelIndex, int size = kDefaultSize);

    int Size() const { return m_size; }
    // A new `MRVF_HistSize`: keeps a window of that many entries around the current one.
    void SetSize(int size);

    // Records a visit that succeeded. With `record` off (Previous, Next, their menus) only the
    // most-recently-visited list changes. Returns the name of the child of `folder` to focus (the
    // folder one came from, when going up), unless `haveItemToFocus` says one is already chosen.
    std::optional<QByteArray> RecordVisit(const PIDL &folder, bool record, bool haveItemToFocus);

    const FolderList &Visited() const { return m_visited; }
    const FolderList &BackForward() const { return m_backForward; }

    bool CanGoBack() const;
    bool CanGoForward() const;
    // Moves the back-and-forward position and returns the folder to browse to. A caller whose
    // navigation then fails puts the old position back with SetBackForwardPosition.
    std::optional<PIDL> StepBack();
    std::optional<PIDL> StepForward();
    void SetBackForwardPosition(int position);
    // Makes an entry of the most-recently-visited list current (History menu); false when out of range.
    bool SetVisitedPosition(int position);

    // Removes every entry before and after the current one, in both lists.
    void Clear();
    // Whether Clear History has anything to clear.
    bool CanClear() const;

    bool Load();
    void Store() const;

private:
    QString valueName(const char *pattern) const;

    int m_panel;
    int m_size;
    FolderList m_visited;
    FolderList m_backForward;
};

} // namespace korv
