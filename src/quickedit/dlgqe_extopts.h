#pragma once

#include "mainframe/resizingdialog.h"
#include "mainframe/toolchoice.h"

class QCheckBox;

namespace korv {

class AppOpts;
class CHistComboBox;

// The options of one external tool (editor, viewer, finder, file comparer, folder comparer,
// synchronizer): its program and argument template, with their histories.
class DlgQE_ExtOpts : public CResizingDialog
{
    Q_OBJECT

public:
    // `tool` 0 to 5, in the order of Tool.
    DlgQE_ExtOpts(AppOpts &opts, FrameOpts &frame, int tool, QWidget *parent = nullptr);

    CHistComboBox *PathBox() const { return m_path; }
    CHistComboBox *ArgsBox() const { return m_args; }
    void RestoreDefaults();

protected:
    void done(int result) override;

private:
    void browse();

    AppOpts &m_opts;
    Tool m_tool;
    CHistComboBox *m_path = nullptr;
    CHistComboBox *m_args = nullptr;
    QCheckBox *m_shortPath = nullptr;
    QCheckBox *m_maximized = nullptr;
};

} // namespace korv
