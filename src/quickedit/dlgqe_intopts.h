#pragma once

#include <QDialog>
#include <QFont>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace korv {

class QuickEdit;

// The options of the internal editor: its custom fonts, the default type of new texts, Esc and
// the write-protected warning. Font changes show in every editor at once.
class DlgQE_IntOpts : public QDialog
{
    Q_OBJECT

public:
    DlgQE_IntOpts(QuickEdit &host, QWidget *parent = nullptr);

    // Test seam: the font dialog; nothing when it was cancelled.
    using FontChooser = std::function<std::optional<QFont>(const QFont &initial, bool fixed, QWidget *parent)>;
    static void SetFontChooser(FontChooser chooser);

    QCheckBox *VarCheck() const { return m_varCheck; }
    QCheckBox *FixedCheck() const { return m_fixedCheck; }
    QComboBox *DefaultType() const { return m_defType; }

    // Choose font for the variable (false) or the fixed (true) font; true when one was chosen.
    bool ChooseFont(bool fixed);

protected:
    void done(int result) override;

private:
    void checkToggled(bool fixed, bool on);
    void storeSwitches();
    void updateButtons();

    QuickEdit &m_host;
    QCheckBox *m_varCheck = nullptr;
    QCheckBox *m_fixedCheck = nullptr;
    QPushButton *m_varChoose = nullptr;
    QPushButton *m_fixedChoose = nullptr;
    QComboBox *m_defType = nullptr;
    QCheckBox *m_esc = nullptr;
    QCheckBox *m_warn = nullptr;
    bool m_reverting = false;
};

} // namespace korv
