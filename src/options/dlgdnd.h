#pragma once

#include "options/optspages.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QRadioButton;

namespace korv {

// Drag and Drop options (dialog 937), over the Misc page's copy of the four values.
class DlgDnD : public QDialog
{
    Q_OBJECT

public:
    DlgDnD(const DnDValues &values, QWidget *parent = nullptr);

    DnDValues Values() const;
    // The three boxes apply to the alternative protocol only.
    static bool BoxesEnabled(int protocol) { return protocol == 2; }
    void SetHelp(std::function<void(int)> help);

private:
    void refresh();

    std::array<QRadioButton *, 3> m_protocol{};
    QCheckBox *m_left = nullptr;
    QCheckBox *m_right = nullptr;
    QCheckBox *m_move = nullptr;
    QPushButton *m_help = nullptr;
    std::function<void(int)> m_helpFn;
};

} // namespace korv
