#pragma once

#include "mainframe/resizingdialog.h"

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace korv {

class AppOpts2;
class CHistComboBox;
class ViewFrame;

// Selects or deselects the objects of a panel whose names match the masks, files and folders
// apart. Returns how many matched; with none, 2007 is shown over `owner` and nothing changes.
int SelectByMask(QWidget *owner, ViewFrame &panel, const QString &mask, bool select, bool files, bool folders);

// The modeless Select window: it works on whichever panel is active at the moment of each click,
// so the user can go on browsing while it is open.
class DlgSelect : public CResizingDialog
{
    Q_OBJECT

public:
    DlgSelect(FrameOpts &frame, AppOpts2 &opts, std::function<ViewFrame *()> activePanel,
              QWidget *parent = nullptr);

    void reject() override;

private:
    void run(bool select);
    void runAll(bool select);
    void showCount(bool select, int count, ViewFrame &panel);

    AppOpts2 &m_opts;
    std::function<ViewFrame *()> m_activePanel;
    CHistComboBox *m_mask = nullptr;
    QCheckBox *m_files = nullptr;
    QCheckBox *m_folders = nullptr;
    QLabel *m_status = nullptr;
};

} // namespace korv
