#pragma once

#include <QDialog>

class QCheckBox;
class QRadioButton;

namespace korv {

// Dialog 940: asked at start-up when another instance runs, unless the user chose not to be asked.
class DlgAnotherInstance : public QDialog
{
    Q_OBJECT
public:
    enum : int {
        IDD = 940,
        IDC_DONT_ASK_AGAIN = 1364,
        IDC_NEW_WINDOW = 1365,
        IDC_USE_EXISTING = 1366,
    };

    // `useExisting` preselects "Switch to the existing window" instead of a new window.
    explicit DlgAnotherInstance(bool useExisting, QWidget *parent = nullptr);

    bool useExisting() const;
    bool dontAskAgain() const;

    // The object name given to the control numbered `id`, for finding it from outside.
    static QString controlName(int id);

private:
    QRadioButton *m_newWindow = nullptr;
    QRadioButton *m_useExisting = nullptr;
    QCheckBox *m_dontAsk = nullptr;
};

} // namespace korv
