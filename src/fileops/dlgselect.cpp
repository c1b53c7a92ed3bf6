/*
 * Selects or deselects the objects of a panel whose names match a mask. SelectByMask is the shared
 * step and warns when nothing matched. DlgSelect is a modeless window that deletes itself when
 * closed. Each button looks up the active panel through the callback at the moment of the click,
 * runs SelectByMask on it and shows the count in a status line. The two file and folder check
 * boxes are read from AppOpts2 when the window is built and written back only in reject.
 */
#include "fileops/dlgselect.h"

#include "companion/msgbox.h"
#include "mainframe/histcombo.h"
#include "panel/viewframe.h"
#include "settings/appopts.h"
#include "settings/frameopts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korv {

int SelectByMask(QWidget *owner, ViewFrame &panel, const QString &mask, bool select, bool files, bool folders)
{
    // A panel without a view counts as zero matches, so it also gets the warning.
    const int count = panel.HasView() ? panel.View().selectByMask(mask, select, files, folders) : 0;
    if (count == 0)
        MsgFmt(owner, 2007, MB_OK | MB_ICONWARNING, mask);
    return count;
}

DlgSelect::DlgSelect(FrameOpts &frame, AppOpts2 &opts, std::function<ViewFrame *()> activePanel, QWidget *parent)
    : CResizingDialog(frame, FrameOpts::DlgSelect, parent)
    , m_opts(opts)
    , m_activePanel(std::move(activePanel))
{
    setObjectName(QStringLiteral("DlgSelect"));
    setWindowTitle(tr("Select"));
    // Because of WA_DeleteOnClose the window frees itself when closed, so a caller must not use
    // the pointer afterwards.
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);

    auto *group = new QGroupBox(this);
    auto *grid = new QGridLayout(group);
    m_mask = new CHistComboBox(group);
    m_mask->setObjectName(QStringLiteral("mask"));
    auto *maskLabel = new QLabel(tr("&Mask"), group);
    maskLabel->setBuddy(m_mask);
    grid->addWidget(maskLabel, 0, 0);
    grid->addWidget(m_mask, 0, 1);
    m_files = new QCheckBox(tr("&Apply to files"), group);
    m_files->setObjectName(QStringLiteral("applyFiles"));
    m_folders = new QCheckBox(tr("Apply to &Folders"), group);
    m_folders->setObjectName(QStringLiteral("applyFolders"));
    auto *kinds = new QHBoxLayout;
    kinds->addWidget(m_files);
    kinds->addWidget(m_folders);
    kinds->addStretch(1);
    grid->addLayout(kinds, 1, 1);
    grid->setColumnStretch(1, 1);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));

    const auto button = [this](const QString &text, const char *name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // No button becomes the default on focus, so Enter always runs Select, the one default set
        // below.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton *select = button(tr("&Select"), "select");
    select->setDefault(true);
    QPushButton *deselect = button(tr("&Deselect"), "deselect");
    QPushButton *closeButton = button(tr("&Close"), "close");
    QPushButton *selectAll = button(tr("Selec&t All"), "selectAll");
    QPushButton *deselectAll = button(tr("D&eselect All"), "deselectAll");
    connect(select, &QPushButton::clicked, this, [this] { run(true); });
    connect(deselect, &QPushButton::clicked, this, [this] { run(false); });
    connect(selectAll, &QPushButton::clicked, this, [this] { runAll(true); });
    connect(deselectAll, &QPushButton::clicked, this, [this] { runAll(false); });
    connect(closeButton, &QPushButton::clicked, this, &DlgSelect::reject);

    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {select, deselect, selectAll, deselectAll, closeButton})
        buttons->addWidget(b);
    buttons->addStretch(1);

    auto *left = new QVBoxLayout;
    left->addWidget(group);
    left->addWidget(m_status);
    left->addStretch(1);
    auto *top = new QHBoxLayout(this);
    top->addLayout(left, 1);
    top->addLayout(buttons);
    setMinimumWidth(420);

    m_mask->Init(QStringLiteral("SelectMRU"), 0);
    m_files->setChecked(m_opts.IsOn(AppOpts2::SelectApplyToFiles));
    m_folders->setChecked(m_opts.IsOn(AppOpts2::SelectApplyToFolders));
}

void DlgSelect::run(bool select)
{
    const bool files = m_files->isChecked();
    const bool folders = m_folders->isChecked();
    // With both boxes unchecked nothing happens beyond the warning, and the mask is not committed
    // to its history.
    if (!files && !folders) {
        Msg(this, 2029, MB_OK | MB_ICONWARNING);
        return;
    }
    m_mask->Commit();
    const QString mask = m_mask->currentText();
    ViewFrame *panel = m_activePanel();
    // An empty mask or no active panel returns silently, without any message.
    if (mask.isEmpty() || !panel)
        return;
    const int count = SelectByMask(this, *panel, mask, select, files, folders);
    if (count > 0)
        showCount(select, count, *panel);
}

void DlgSelect::runAll(bool select)
{
    ViewFrame *panel = m_activePanel();
    if (!panel)
        return;
    // Select All and Deselect All ignore the mask field and both check boxes: they use "*" on
    // files and folders alike.
    const int count = SelectByMask(this, *panel, QStringLiteral("*"), select, true, true);
    if (count > 0)
        showCount(select, count, *panel);
}

void DlgSelect::showCount(bool select, int count, ViewFrame &panel)
{
    // The total is read from the panel after the change. For example: "Selected 3 objects. Total
    // selected: 5".
    m_status->setText(tr("%1 %2 objects. Total selected: %3")
                          .arg(select ? tr("Selected") : tr("Deselected"))
                          .arg(count)
                          .arg(panel.SelectedCount()));
}

// The Close button goes through reject here. The check boxes are stored only at this point, not on
// each click.
void DlgSelect::reject()
{
    m_opts.Set(BoolOpts::Mask(AppOpts2::SelectApplyToFiles), m_files->isChecked());
    m_opts.Set(BoolOpts::Mask(AppOpts2::SelectApplyToFolders), m_folders->isChecked());
    m_mask->Commit();
    CResizingDialog::reject();
}

} // namespace korv
