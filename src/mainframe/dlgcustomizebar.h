#pragma once

#include <QDialog>

class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace korv {

class FrameBar;

// Chooses which buttons a tool bar shows and in which order. Every change shows on the bar at
// once; Reset returns to the defaults and forgets the stored choice; closing the dialog, however
// it is closed, stores what the bar shows.
class DlgCustomizeBar : public QDialog
{
    Q_OBJECT

public:
    explicit DlgCustomizeBar(FrameBar &bar, QWidget *parent = nullptr);

    // The controls, by what they do (for tests).
    QListWidget *AvailableList() const { return m_available; }
    QListWidget *CurrentList() const { return m_current; }
    void AddSelected();
    void RemoveSelected();
    void MoveSelected(int by);
    void Reset();

    void done(int result) override;

private:
    void fillLists();
    void applyToBar();
    void updateButtons();
    QListWidgetItem *makeItem(int command) const;

    FrameBar &m_bar;
    QListWidget *m_available = nullptr;
    QListWidget *m_current = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_remove = nullptr;
    QPushButton *m_up = nullptr;
    QPushButton *m_down = nullptr;
};

} // namespace korv
