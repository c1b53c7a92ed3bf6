/*
 * Builds the Stamp layout's own controls and moves their state between the application options,
 * the history combo boxes and a StampParams. Init loads the check boxes and histories from the
 * options, and Store writes them back on OK. Validate and Params read the same trimmed texts with
 * the locale given to the constructor. That locale also produced the format hints, so what is
 * checked on OK is parsed the same way when stamping.
 */
#include "fileops/stampcontrols.h"

#include "mainframe/histcombo.h"
#include "settings/appopts.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace korv {

StampControls::StampControls(const StampLocale &locale, QWidget *parent)
    : QWidget(parent)
    , m_locale(locale)
{
    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    m_subfolders = new QCheckBox(tr("&Include subfolders"), this);
    m_subfolders->setObjectName(QStringLiteral("includeSubfolders"));
    top->addWidget(m_subfolders);

    auto *grid = new QGridLayout;
    m_date = new CHistComboBox(this);
    m_date->setObjectName(QStringLiteral("newDate"));
    m_time = new CHistComboBox(this);
    m_time->setObjectName(QStringLiteral("newTime"));
    auto *dateLabel = new QLabel(tr("New &Date:"), this);
    // The buddies let the & shortcuts in the labels move focus to the combo boxes.
    dateLabel->setBuddy(m_date);
    auto *timeLabel = new QLabel(tr("New T&ime:"), this);
    timeLabel->setBuddy(m_time);
    auto *dateHint = new QLabel(StampDateHint(locale), this);
    dateHint->setObjectName(QStringLiteral("dateHint"));
    auto *timeHint = new QLabel(StampTimeHint(locale), this);
    timeHint->setObjectName(QStringLiteral("timeHint"));
    grid->addWidget(dateLabel, 0, 0);
    grid->addWidget(m_date, 0, 1);
    grid->addWidget(dateHint, 0, 2);
    grid->addWidget(timeLabel, 1, 0);
    grid->addWidget(m_time, 1, 1);
    grid->addWidget(timeHint, 1, 2);
    // Only the input column stretches, so the labels and hints keep their width.
    grid->setColumnStretch(1, 1);
    top->addLayout(grid);

    auto *which = new QHBoxLayout;
    m_created = new QCheckBox(tr("&Created"), this);
    m_created->setObjectName(QStringLiteral("created"));
    // Linux keeps a creation time (where the file system has one) but offers no way to set it.
    m_created->setEnabled(false);
    m_created->setToolTip(tr("The creation time of a file cannot be changed on this system."));
    m_accessed = new QCheckBox(tr("&Accessed"), this);
    m_accessed->setObjectName(QStringLiteral("accessed"));
    m_modified = new QCheckBox(tr("&Modified"), this);
    m_modified->setObjectName(QStringLiteral("modified"));
    which->addWidget(m_created);
    which->addWidget(m_accessed);
    which->addWidget(m_modified);
    which->addStretch(1);
    top->addLayout(which);
    auto *reason = new QLabel(tr("Creation times cannot be set on Linux."), this);
    reason->setObjectName(QStringLiteral("createdReason"));
    reason->setEnabled(false);
    top->addWidget(reason);
}

void StampControls::Init(const AppOpts2 &opts)
{
    m_subfolders->setChecked(opts.IsOn(AppOpts2::StampInclSubfolders));
    // There is no option behind the Created box: it always starts unchecked, and Store never
    // writes it.
    m_created->setChecked(false);
    m_accessed->setChecked(opts.IsOn(AppOpts2::StampAccessTime));
    m_modified->setChecked(opts.IsOn(AppOpts2::StampModificationTime));
    m_date->Init(QStringLiteral("StampDateMRU"), CHistComboBox::OfferClear | CHistComboBox::DeleteRemoves);
    m_time->Init(QStringLiteral("StampTimeMRU"), CHistComboBox::OfferClear | CHistComboBox::DeleteRemoves);
    m_date->setFocus();
}

QString StampControls::Validate() const
{
    // Trimming makes a box that holds only blanks count as empty. ValidateStamp accepts an empty
    // box, and stamping then keeps that part of each time.
    return ValidateStamp(m_date->currentText().trimmed(), m_time->currentText().trimmed(), m_locale);
}

StampParams StampControls::Params() const
{
    StampParams p;
    p.date = m_date->currentText().trimmed();
    p.time = m_time->currentText().trimmed();
    p.accessed = m_accessed->isChecked();
    p.modified = m_modified->isChecked();
    p.includeSubfolders = m_subfolders->isChecked();
    p.locale = m_locale;
    return p;
}

void StampControls::Store(AppOpts2 &opts)
{
    // The histories are committed first and the three flags stored after; the Created box has no
    // option to store.
    m_date->Commit();
    m_time->Commit();
    opts.Set(BoolOpts::Mask(AppOpts2::StampInclSubfolders), m_subfolders->isChecked());
    opts.Set(BoolOpts::Mask(AppOpts2::StampAccessTime), m_accessed->isChecked());
    opts.Set(BoolOpts::Mask(AppOpts2::StampModificationTime), m_modified->isChecked());
}

} // namespace korv
