#pragma once

#include "fileops/stamp.h"

#include <QWidget>

class QCheckBox;
class QLabel;

namespace korv {

class AppOpts2;
class CHistComboBox;

// The Stamp layout's own controls: the new date and time with their format hints, which times to
// set, and whether folders are stamped with everything in them.
class StampControls : public QWidget
{
    Q_OBJECT

public:
    StampControls(const StampLocale &locale, QWidget *parent = nullptr);

    void Init(const AppOpts2 &opts);
    // The name of the field that is wrong, or an empty text.
    QString Validate() const;
    StampParams Params() const;
    // OK: the histories and the flags are stored (the creation-time flag keeps its value).
    void Store(AppOpts2 &opts);

private:
    StampLocale m_locale;
    QCheckBox *m_subfolders = nullptr;
    CHistComboBox *m_date = nullptr;
    CHistComboBox *m_time = nullptr;
    QCheckBox *m_created = nullptr;
    QCheckBox *m_accessed = nullptr;
    QCheckBox *m_modified = nullptr;
};

} // namespace korv
