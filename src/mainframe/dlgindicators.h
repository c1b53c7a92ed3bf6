#pragma once

#include <QDialog>
#include <QHash>

class QCheckBox;

namespace korv {

class AppOpts;

// "Status bar Indicators" (dialog 912): which indicators the status bar shows, and whether in
// their compact form. OK writes the `Settings` bits; storing them is the caller's.
class DlgIndicators : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = 912;

    DlgIndicators(AppOpts &opts, QWidget *parent = nullptr);

    // The check box of a control id (1097 ... 1383), for tests.
    QCheckBox *Box(int controlId) const { return m_boxes.value(controlId); }

    void accept() override;

private:
    AppOpts &m_opts;
    QHash<int, QCheckBox *> m_boxes;
    QHash<int, int> m_bitOf;
};

} // namespace korv
