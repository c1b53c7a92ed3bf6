#pragma once

#include "mainframe/resizingdialog.h"
#include "welcome/tipsfile.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace korv {

// Tip of the Day (dialog 910): modeless, without an owner, one line of the tips file at a time.
class CTipDlg : public CResizingDialog
{
    Q_OBJECT

public:
    // `tipsPath` empty: the file of the installation.
    CTipDlg(FrameOpts &frame, const QString &tipsPath = QString(), QWidget *parent = nullptr);
    ~CTipDlg() override;

    // At start-up the dialog is shown only while "Show Tips on StartUp" is on.
    bool ShowAtStartup() const { return m_state.startUp == 0; }
    QString TipText() const;
    QPushButton *NextButton() const { return m_next; }
    QCheckBox *StartupBox() const { return m_startup; }

    void NextTip();
    // Close: keeps the check box's choice (Esc does not).
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    TipState m_state;
    TipsFile m_file;
    bool m_shown = false;
    QLabel *m_tip = nullptr;
    QPushButton *m_next = nullptr;
    QCheckBox *m_startup = nullptr;
};

} // namespace korv
