#pragma once

#include "companion/pidl.h"
#include "panel/panelpart.h"

#include <QTabBar>

#include <functional>
#include <memory>

class QMenu;

namespace korv {

// The caption of a tab: the folder's own name (the last component of its display text), cut
// to fewer than 20 characters with "..." where it is longer.
QString TabLabel(const QString &displayText);

// The strip of tabs above a panel's title.
class CViewTab : public QTabBar
{
    Q_OBJECT

public:
    explicit CViewTab(QWidget *parent = nullptr);

Q_SIGNALS:
    void middleClicked(int index);
    void menuRequested(int index, const QPoint &globalPos);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
};

// The panel's tabs: each keeps a folder (and, in memory, the item focused when it was left); the
// selected one follows the panel. Its commands: Open in New Tab (32877), Duplicate (32897), Close
// (32876), Next (32878/32880), Previous (32879/32881), Always Show Tabs (32885), Disable Tabs (32883).
class TabsPart : public PanelPart
{
public:
    static constexpr int kMaxTabs = 1000;

    explicit TabsPart(ViewFrame &panel);
    ~TabsPart() override;

    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, CmdState &state) override;
    void ApplySettings() override;

    struct Tab
    {
        PIDL folder;
        QString label;
        QString focused; // in memory only
    };

    int Count() const { return int(m_tabs.size()); }
    int Selected() const { return m_selected; }
    const Tab &At(int index) const { return m_tabs.at(index); }
    CViewTab *Strip() const { return m_strip; }
    bool TabsDisabled() const;

    // The operations; each that shows another folder browses there (activate, record). False when
    // nothing changed or the folder could not be shown.
    bool SelectTab(int index);
    bool CloseTab(int index);
    bool CloseOthers(int index);
    bool MoveTab(int index, bool right);
    bool DuplicateTab(int index);
    bool OpenInNewTab();
    bool CanOpenInNewTab() const;
    bool Step(bool forward);

    // Strip visibility after a change of options or tabs.
    void UpdateStrip();
    // The strip's menu for the tab at `index` (the caller owns it).
    QMenu *BuildStripMenu(int index, QWidget *parent);

    // Registry values of the panel with this index (0 or 1).
    void Load(int panelIndex);
    void Store(int panelIndex) const;

private:
    void follow();
    void rememberFocused();
    bool show(int index);
    void recover();
    void rebuildStrip();
    Tab makeTab(const PIDL &folder) const;
    void runStripMenu(int index, const QPoint &pos);
    void applyToBothPanels();

    std::vector<Tab> m_tabs;
    int m_selected = -1;
    CViewTab *m_strip = nullptr;
    bool m_switching = false;
    std::unique_ptr<QObject> m_middleClicks;
};

} // namespace korv
