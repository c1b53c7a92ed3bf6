#pragma once

#include "companion/pidl.h"
#include "panel/panelpart.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QModelIndex;
class QPoint;
class QTimer;

namespace korv {

class FolderBar;

// The width of a folder bar in a panel `client` pixels wide, at `ratio` thousandths: never under
// 50 pixels nor leaving the list less than 50; a panel too narrow for both gives the bar half.
int FolderBarWidth(int client, int ratio);

// The panel's folder bar: showing and hiding it, the keyboard moving between list and tree, its
// width, and the tree following the panel (and the panel the tree's clicks).
class FolderTreePart : public QObject, public PanelPart
{
    Q_OBJECT

public:
    // After the first failure, the tree keeps trying to select the panel's folder this long.
    static constexpr qint64 kSyncGiveUpMs = 1000;
    static constexpr int kDefaultRatio = 333;

    explicit FolderTreePart(ViewFrame &panel);
    ~FolderTreePart() override;

    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, CmdState &state) override;
    void DeferredWork() override;
    void ApplySettings() override;

    FolderBar &Bar() const { return *m_bar; }
    bool IsShown() const;
    void SetShown(bool shown);
    bool HasTreeFocus() const { return m_treeFocus && IsShown(); }
    // Moves the keyboard to the tree or back to the list, making the panel active.
    void SetTreeFocus(bool on);
    // The folder selected in the tree; nothing when no folder is selected.
    std::optional<PIDL> SelectedFolder() const;
    QByteArray SelectedPath() const;
    // A folder of the tree is being renamed in place.
    bool IsRenaming() const;
    // One attempt to select the panel's folder; true once it is selected.
    bool SyncStep();
    bool SyncPending() const { return m_syncPending; }
    // Test seam: milliseconds of a steady clock.
    void SetClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void startSync();
    void onFolderChosen(const PIDL &folder);
    void showItemMenu(const QModelIndex &index, const QPoint &globalPos);
    void onWidthDragged(int width);
    void applyWidth(bool fromRatio);
    void applyLook();
    int clientWidth() const;

    FolderBar *m_bar; // a child of the panel, which outlives its parts
    QTimer *m_retry;
    std::function<qint64()> m_clock;
    bool m_treeFocus = false;
    bool m_syncPending = false;
    qint64 m_firstFailure = -1;
    bool m_sized = false;
};

} // namespace korv
