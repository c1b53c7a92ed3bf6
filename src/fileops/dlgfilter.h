#pragma once

#include <QDialog>

#include <array>

class QCheckBox;

namespace korv {

class CHistComboBox;

// The panel filter dialog: include and exclude masks and, per kind of object, whether it is always
// shown, never shown, or left to the masks.
class DlgFilter : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kKinds = 7;

    explicit DlgFilter(QWidget *parent = nullptr);

    // The panel's current masks and kind flags (include bits 0-6, exclude bits 16-22).
    void SetFilter(const QString &include, const QString &exclude, quint32 flags);
    QString Include() const;
    QString Exclude() const;
    quint32 Flags() const;
    // Both masks emptied, every kind left to the masks.
    void Reset();

    // A kind's box for its two flags (checked: include only, unchecked: exclude only, partly
    // checked when both are equal), and back.
    static Qt::CheckState StateOf(quint32 flags, int kind);
    static quint32 FlagsOf(Qt::CheckState state, int kind);

    void accept() override;

private:
    CHistComboBox *m_include = nullptr;
    CHistComboBox *m_exclude = nullptr;
    std::array<QCheckBox *, kKinds> m_kinds{};
};

} // namespace korv
