/*
 * Builds one check box per entry of kBoxes, each ticked from its AppOpts bit, and on OK writes
 * every box's state back to that bit. Two hashes keyed by control id link each box to its bit: the
 * constructor fills both and accept reads them, so the ids in kBoxes must be distinct or a later
 * entry replaces an earlier one. Cancel leaves the options as they were.
 */
#include "mainframe/dlgindicators.h"
#include "companion/htmlhelp.h"

#include "settings/appopts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace korv {

namespace {

struct BoxDef
{
    int controlId;
    const char *text;
    int bit;
};

constexpr BoxDef kBoxes[] = {
    {1097, "&Keys (CAPS,NUM,SCRL)", AppOpts::IndicatorLocks},
    {1098, "&Memory usage", AppOpts::IndicatorMemory},
    {1099, "&Free drive space", AppOpts::IndicatorFreeSpace},
    {1274, "File size (e&xact)", AppOpts::IndicatorExactSize},
    {1272, "File size (&adaptive)", AppOpts::IndicatorAdaptiveSize},
    {1273, "&Number of objects", AppOpts::IndicatorObjects},
    {1100, "&Date", AppOpts::IndicatorDate},
    {1101, "&Time", AppOpts::IndicatorTime},
    {1383, "&Use compact indicators", AppOpts::CompactIndicators},
};

} // namespace

DlgIndicators::DlgIndicators(AppOpts &opts, QWidget *parent)
    : QDialog(parent)
    , m_opts(opts)
{
    setObjectName(QStringLiteral("DlgIndicators"));
    setWindowTitle(QStringLiteral("Status bar Indicators"));
    auto *layout = new QVBoxLayout(this);
    for (const BoxDef &b : kBoxes) {
        auto *box = new QCheckBox(QString::fromLatin1(b.text), this);
        box->setObjectName(QStringLiteral("Box%1").arg(b.controlId));
        box->setChecked(m_opts.IsOn(b.bit));
        // Only the box with id 1383, the compact-indicators entry and the last in the table, gets
        // a gap above it. This sets it apart from the indicator choices.
        if (b.controlId == 1383)
            layout->addSpacing(6);
        layout->addWidget(box);
        m_boxes.insert(b.controlId, box);
        m_bitOf.insert(b.controlId, b.bit);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    SetHelpId(this, 912);
    // The Help button is disabled when HasHelp is false, so the helpRequested connection below can
    // only fire when help exists.
    buttons->button(QDialogButtonBox::Help)->setEnabled(HasHelp());
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { CSHtmlHelp(this, 912); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void DlgIndicators::accept()
{
    // Every box is written, checked or not, so unticking a box clears its bit as well as ticking
    // one sets it.
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it)
        m_opts.Set(BoolOpts::Mask(m_bitOf.value(it.key())), it.value()->isChecked());
    // The base accept runs after the writes, so the dialog closes with the options already
    // updated.
    QDialog::accept();
}

} // namespace korv
