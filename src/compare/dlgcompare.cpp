/*
 * Implements the Compare Folders dialog. It shows both panels' folders and a table-driven set of
 * check boxes stored as bits in two option records, plus a seconds field for the time tolerance.
 * Accepting saves the settings, then runs a synchronous comparison with a progress window: one
 * `FolderCompare` walks the active side and then the passive side, and selects the hits in each
 * panel. The results are left in `m_outcome` for the caller. While a run is in progress, the
 * `m_running` flag turns Cancel and the window's close button into a request to stop the
 * comparison.
 */
#include "compare/dlgcompare.h"

#include "compare/comparecommon.h"
#include "compare/comparewalk.h"
#include "compare/strids.h"
#include "companion/strings.h"
#include "panel/viewframe.h"
#include "settings/appopts.h"
#include "settings/frameopts.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace korv {

namespace {

constexpr int kIgnoreSmallId = 1344;

} // namespace

// One check box: its control number, its text, the record (Settings2 or Settings3) and bit that
// keep it, and its column (active side, passive side, both).
struct CompareBox
{
    int id;
    const char *text;
    int record;
    int bit;
    int column;
};

namespace {

// Order matters only for layout: boxes are added to their column in table order. `run` looks boxes
// up by id, not by position.
const CompareBox kCompareBoxes[] = {
    {1134, QT_TRANSLATE_NOOP("DlgCompare", "&Unique for the Active folder"), 2, AppOpts2::CompareActiveUnique, 0},
    {1135, QT_TRANSLATE_NOOP("DlgCompare", "&Newer"), 2, AppOpts2::CompareActiveNewer, 0},
    {1136, QT_TRANSLATE_NOOP("DlgCompare", "&Same time"), 2, AppOpts2::CompareActiveSameTime, 0},
    {1137, QT_TRANSLATE_NOOP("DlgCompare", "&Older"), 2, AppOpts2::CompareActiveOlder, 0},
    {1331, QT_TRANSLATE_NOOP("DlgCompare", "&Larger"), 3, AppOpts3::CompareActiveLarger, 0},
    {1332, QT_TRANSLATE_NOOP("DlgCompare", "Same si&ze"), 3, AppOpts3::CompareActiveSameSize, 0},
    {1333, QT_TRANSLATE_NOOP("DlgCompare", "S&maller"), 3, AppOpts3::CompareActiveSmaller, 0},
    {1138, QT_TRANSLATE_NOOP("DlgCompare", "&Unique for the Passive folder"), 2, AppOpts2::ComparePassiveUnique, 1},
    {1140, QT_TRANSLATE_NOOP("DlgCompare", "&Newer"), 2, AppOpts2::ComparePassiveNewer, 1},
    {1141, QT_TRANSLATE_NOOP("DlgCompare", "&Same time"), 2, AppOpts2::ComparePassiveSameTime, 1},
    {1143, QT_TRANSLATE_NOOP("DlgCompare", "&Older"), 2, AppOpts2::ComparePassiveOlder, 1},
    {1334, QT_TRANSLATE_NOOP("DlgCompare", "&Larger"), 3, AppOpts3::ComparePassiveLarger, 1},
    {1335, QT_TRANSLATE_NOOP("DlgCompare", "Same si&ze"), 3, AppOpts3::ComparePassiveSameSize, 1},
    {1336, QT_TRANSLATE_NOOP("DlgCompare", "S&maller"), 3, AppOpts3::ComparePassiveSmaller, 1},
    {1133, QT_TRANSLATE_NOOP("DlgCompare", "&Include subfolders"), 2, AppOpts2::CompareInclSubfolders, 2},
    {1319, QT_TRANSLATE_NOOP("DlgCompare", "Ignore Daylight Sa&vings time differences"), 3, AppOpts3::IgnoreDstDifferences, 2},
    {kIgnoreSmallId, QT_TRANSLATE_NOOP("DlgCompare", "Ignore time differences less than"), 3, AppOpts3::IgnoreSmallTimeDiffs, 2},
};

BoolOpts &recordOf(AppOpts &opts, int record)
{
    // Any record other than 2 maps to the `Settings3` record; the table only uses 2 and 3.
    return record == 2 ? static_cast<BoolOpts &>(opts.opts2()) : static_cast<BoolOpts &>(opts.opts3());
}

QString controlName(int id)
{
    return QStringLiteral("c%1").arg(id);
}

class CompareWaitCursor
{
public:
    // This is RAII: the override cursor is restored when the object leaves scope, including on an
    // early exit from `run`.
    CompareWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CompareWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

} // namespace

DlgCompare::DlgCompare(AppOpts &opts, FrameOpts &frame, ViewFrame &active, ViewFrame &passive, QWidget *parent)
    : CResizingDialog(frame, FrameOpts::DlgCompare, parent)
    , m_opts(opts)
    , m_active(active)
    , m_passive(passive)
{
    setObjectName(QStringLiteral("DlgCompare"));
    setWindowTitle(tr("Compare Folders"));
    setWindowIcon(QIcon::fromTheme(QStringLiteral("view-dual"), QIcon::fromTheme(QStringLiteral("folder"))));

    auto *folders = new QFormLayout;
    const auto field = [&](int id, const QString &label, const QString &path) {
        auto *edit = new QLineEdit(FolderFieldText(path), this);
        edit->setObjectName(controlName(id));
        edit->setReadOnly(true);
        edit->setCursorPosition(0);
        folders->addRow(label, edit);
    };
    field(1047, tr("Active folder:"), active.CurrentPath());
    field(1054, tr("Passive folder:"), passive.CurrentPath());

    auto *activeGroup = new QGroupBox(tr("Select in the Active folder"), this);
    auto *passiveGroup = new QGroupBox(tr("Select in the Passive folder"), this);
    auto *activeLayout = new QVBoxLayout(activeGroup);
    auto *passiveLayout = new QVBoxLayout(passiveGroup);
    auto *common = new QVBoxLayout;
    for (const CompareBox &row : kCompareBoxes) {
        const CompareBox *box = &row;
        auto *check = new QCheckBox(tr(row.text), this);
        check->setObjectName(controlName(row.id));
        m_boxes.append({check, box});
        // The tolerance box gets its own line with the seconds field and its unit label, instead
        // of the plain placement below; `continue` skips that placement.
        if (row.id == kIgnoreSmallId) {
            m_ignoreSmall = check;
            m_secs = new QSpinBox(this);
            m_secs->setObjectName(controlName(1345));
            m_secs->setRange(0, 9);
            m_secsLabel = new QLabel(tr("secs"), this);
            auto *line = new QHBoxLayout;
            line->addWidget(check);
            line->addWidget(m_secs);
            line->addWidget(m_secsLabel);
            line->addStretch(1);
            common->addLayout(line);
            connect(check, &QCheckBox::clicked, this, &DlgCompare::followTolerance);
            continue;
        }
        (row.column == 0 ? activeLayout : row.column == 1 ? passiveLayout : common)->addWidget(check);
    }
    auto *sides = new QHBoxLayout;
    sides->addWidget(activeGroup);
    sides->addWidget(passiveGroup);

    auto *buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(tr("Compare"), QDialogButtonBox::AcceptRole);
    m_ok->setObjectName(QStringLiteral("ok"));
    m_ok->setDefault(true);
    buttons->addButton(MakeHelpButton(this, kHelpCompareFolders), QDialogButtonBox::HelpRole);
    QPushButton *cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &DlgCompare::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &DlgCompare::reject);

    auto *top = new QVBoxLayout(this);
    top->addLayout(folders);
    top->addLayout(sides);
    top->addLayout(common);
    top->addWidget(buttons);
    setMinimumWidth(520);

    load();
    // Centring is done after `load()`, once the dialog's contents are built.
    if (m_opts.pane().IsOn(PaneOpts::CenterDialogs))
        SetCentreOver(&active);
}

DlgCompare::~DlgCompare() = default;

void DlgCompare::load()
{
    for (const auto &[check, box] : std::as_const(m_boxes))
        check->setChecked(recordOf(m_opts, box->record).IsOn(box->bit));
    // The stored number is read as signed 32 bits before clamping, so a stored 0xFFFFFFFF becomes
    // -1 and then 0 instead of 9.
    m_secs->setValue(ClampToleranceSecs(qint64(qint32(m_opts.Num(AppOpts::IgnoreTimeDiffsSecs)))));
    // Sets the seconds field's enabled state to match the loaded box.
    followTolerance();
}

void DlgCompare::followTolerance()
{
    const bool on = m_ignoreSmall->isChecked();
    m_secs->setEnabled(on);
    m_secsLabel->setEnabled(on);
    if (on && m_secs->value() > 9)
        m_secs->setValue(9);
}

void DlgCompare::store()
{
    for (const auto &[check, box] : std::as_const(m_boxes))
        recordOf(m_opts, box->record).Set(BoolOpts::Mask(box->bit), check->isChecked());
    m_opts.SetNum(AppOpts::IgnoreTimeDiffsSecs, quint32(ClampToleranceSecs(m_secs->value())));
}

void DlgCompare::setBusy(bool busy)
{
    m_running = busy;
    // Cancel stays: it stops the comparison.
    for (QWidget *w : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // The button box stays enabled so that Cancel can still be pressed during a run. Group
        // boxes are direct children, so disabling them also disables the boxes inside.
        if (!qobject_cast<QDialogButtonBox *>(w))
            w->setEnabled(!busy);
    }
    m_ok->setEnabled(!busy);
    // The loop above re-enabled the seconds field unconditionally; this turns it back off when the
    // tolerance box is unchecked.
    if (!busy)
        followTolerance();
}

void DlgCompare::run()
{
    const auto checked = [this](int id) {
        for (const auto &[check, box] : std::as_const(m_boxes)) {
            if (box->id == id)
                return check->isChecked();
        }
        // An id with no box reads as unchecked.
        return false;
    };
    CompareOptions options;
    options.includeSubfolders = checked(1133);
    options.io = m_io;
    // With the tolerance box off, the tolerance is 0 whatever the spin box shows.
    options.time = FileTimeCompare(checked(1319), m_ignoreSmall->isChecked() ? m_secs->value() : 0);
    // The ids follow the field order of `CompareCriteria`: unique, newer, same time, older,
    // larger, same size, smaller.
    const CompareCriteria activeCriteria{checked(1134), checked(1135), checked(1136), checked(1137),
                                         checked(1331), checked(1332), checked(1333)};
    const CompareCriteria passiveCriteria{checked(1138), checked(1140), checked(1141), checked(1143),
                                          checked(1334), checked(1335), checked(1336)};

    CompareWaitCursor wait;
    m_progress.open(this, windowTitle(), 3000);
    m_progress.setLine(0, ResStr(IDS_CMP_COMPARING));
    m_progress.setRange(0, 100);
    if (m_onStarted)
        m_onStarted();
    // The outcome is reset on every run, so `ran`, `unselectable` and `unreadable` describe only
    // this run.
    m_outcome = CompareOutcome{};
    m_outcome.ran = true;
    FolderCompare cmp(options, &m_progress);
    const QByteArray activePath = QFile::encodeName(m_active.CurrentPath());
    const QByteArray passivePath = QFile::encodeName(m_passive.CurrentPath());
    const auto side = [&](ViewFrame &panel, const QByteArray &mine, const QByteArray &other, const CompareCriteria &c) {
        if (cmp.Cancelled() || m_progress.isCancelled())
            return;
        // Each panel's previous selection is cleared before walking, so the result replaces it
        // rather than adding to it.
        panel.ClearSelection();
        const QList<QByteArray> hits = cmp.Walk(mine, other, c);
        if (panel.HasView())
            panel.View().selectNames(hits, &m_outcome.unselectable);
    };
    side(m_active, activePath, passivePath, activeCriteria);
    // The same `cmp` serves both sides: the passive walk reuses the listings the active walk read.
    // After a cancel, the second call returns at once.
    side(m_passive, passivePath, activePath, passiveCriteria);
    m_progress.close();
    m_outcome.cancelled = cmp.Cancelled() || m_progress.isCancelled();
    m_outcome.unreadable = cmp.Unreadable();
}

void DlgCompare::accept()
{
    // `accept` can be reached again while `run` is still going, because the dialog keeps handling
    // events (that is how Cancel arrives). The flag stops a nested comparison.
    if (m_running)
        return;
    // Settings are saved before the run, so they are kept even if the comparison is cancelled.
    store();
    setBusy(true);
    run();
    setBusy(false);
    // The dialog closes as accepted even after a cancelled run; the caller learns what happened
    // from the outcome.
    CResizingDialog::accept();
}

void DlgCompare::reject()
{
    // A comparison in progress is stopped first; the dialog goes once it has ended.
    if (m_running) {
        m_progress.cancel();
        return;
    }
    CResizingDialog::reject();
}

void DlgCompare::closeEvent(QCloseEvent *event)
{
    if (m_running) {
        // The window is kept open; `reject` only asks the running comparison to stop, and the
        // dialog closes after `run` returns.
        event->ignore();
        reject();
        return;
    }
    CResizingDialog::closeEvent(event);
}

} // namespace korv
