#pragma once

#include "fileops/splitsize.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace korv {

class CHistComboBox;

// The controls the Split and Merge layouts add to the file operation dialog: the delete-sources
// box and, for Split, the segment size with its unit, the "»" menu of fractions of the file and
// the Result line, which decides whether OK may be pressed.
class SplitControls : public QWidget
{
    Q_OBJECT

public:
    // `freeBytes` gives the free space of the To folder (asked once, when the dialog opens);
    // `setOkEnabled` enables or disables the dialog's OK.
    SplitControls(bool merge, std::function<quint64()> freeBytes, std::function<void(bool)> setOkEnabled,
                  QWidget *parent = nullptr);

    // The saved size and unit (values above GB read as bytes), the delete-sources flag and the
    // size of the one selected file (0: several objects, or not a file).
    void Init(qint32 number, quint32 unit, bool deleteSources, quint64 fileSize);

    bool DeleteSources() const;
    SegmentSize Size() const;
    // The history of the size box is stored (OK).
    void Commit();
    QString ResultText() const;

    // Sets a size in bytes into the box and the unit (the menu and the opening suggestion).
    void SetBytes(quint64 bytes);
    // The "»" menu's choice 1/n.
    void ChooseFraction(int n);

private:
    void unitChanged(int unit);
    void computeResult(bool opening);
    QStringList unitNames() const;

    bool m_merge;
    std::function<quint64()> m_freeBytes;
    std::function<void(bool)> m_setOk;
    quint64 m_fileSize = 0;
    bool m_computing = false;
    bool m_setting = false;
    QCheckBox *m_deleteSources = nullptr;
    CHistComboBox *m_size = nullptr;
    QComboBox *m_unit = nullptr;
    QToolButton *m_menu = nullptr;
    QLineEdit *m_result = nullptr;
};

} // namespace korv
