/*
 * Edits the synchronizer's options and folder masks and hands a confirmed plan to a file
 * operation. Checkboxes are built from the kSyncBoxes table, and each is paired with its entry in
 * m_boxes. reload copies settings into the widgets, and store writes them back. Mask edits go
 * through store and then reload, so the settings stay the source of truth for the mask line.
 * accept stores the options and builds SyncOptions from the boxes and masks. It then runs the
 * preview through DoSynchDlg and, if confirmed, starts the sync request on FileOps.
 */
#include "compare/dlgsynch.h"

#include "companion/fileop/syncrun.h"
#include "companion/fileop/fileservices.h"
#include "companion/visiblename.h"
#include "compare/comparecommon.h"
#include "compare/dlgcomparefiles.h"
#include "compare/dlgsynchconfirm.h"
#include "compare/strids.h"
#include "fileops/fileops.h"
#include "htmlctrl/statichtml.h"
#include "mainframe/dlgcombo.h"
#include "panel/viewframe.h"
#include "settings/appopts.h"
#include "settings/frameopts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace korv {

// One option box: control number, text, record (Settings3 or Settings4) and bit, and its group.
struct SyncBox
{
    int id;
    const char *text;
    int record;
    int bit;
    // group decides where an ordinary box goes: the Files box, the Sub-folders box, or the column
    // below both.
    int group; // 0 files, 1 subfolders, 2 below both
};

namespace {

constexpr quint32 kOneTimeDefaults = 0x3F800018u;
constexpr int kMaskLineId = 1470;
constexpr int kResetLink = 1479;

// Two entries, 1344 and 1449, are not placed by group. The constructor gives each its own seconds
// spin box.
const SyncBox kSyncBoxes[] = {
    {1444, QT_TRANSLATE_NOOP("DlgSynch", "Create &new files"), 4, AppOpts4::SynchCreateFiles, 0},
    {1446, QT_TRANSLATE_NOOP("DlgSynch", "&Update existing files"), 4, AppOpts4::SynchUpdateFiles, 0},
    {1468, QT_TRANSLATE_NOOP("DlgSynch", "Upda&te files if their time stamps are the same, but sizes are different"), 3,
     AppOpts3::SyncUpdateEqualTimeSizeDiffers, 0},
    {1469, QT_TRANSLATE_NOOP("DlgSynch", "&Restore older files"), 4, AppOpts4::SynchRestoreOlder, 0},
    {1142, QT_TRANSLATE_NOOP("DlgSynch", "&Delete orphan files"), 4, AppOpts4::SynchDeleteOrphanFiles, 0},
    {1445, QT_TRANSLATE_NOOP("DlgSynch", "Create ne&w sub-folders"), 4, AppOpts4::SynchCreateFolders, 1},
    {1447, QT_TRANSLATE_NOOP("DlgSynch", "U&pdate existing sub-folders"), 4, AppOpts4::SynchUpdateFolders, 1},
    {1143, QT_TRANSLATE_NOOP("DlgSynch", "D&elete orphan sub-folders"), 4, AppOpts4::SynchDeleteOrphanFolders, 1},
    {1305, QT_TRANSLATE_NOOP("DlgSynch", "Delete &orphan objects even if they are NOT selected in the Active folder"), 3,
     AppOpts3::SyncDeleteUnselectedOrphans, 2},
    {1319, QT_TRANSLATE_NOOP("DlgSynch", "Ignore Daylight Sa&vings time differences"), 3, AppOpts3::IgnoreDstDifferences, 2},
    {1344, QT_TRANSLATE_NOOP("DlgSynch", "Ignore time differences &less than:"), 3, AppOpts3::IgnoreSmallTimeDiffs, 2},
    {1449, QT_TRANSLATE_NOOP("DlgSynch", "&Auto-start the synchronization if the preview is not canceled within:"), 4,
     AppOpts4::SynchAutoStart, 2},
};

BoolOpts &syncRecord(AppOpts &opts, int record)
{
    // Record 3 selects opts3. Any other value selects opts4.
    return record == 3 ? static_cast<BoolOpts &>(opts.opts3()) : static_cast<BoolOpts &>(opts.opts4());
}

constexpr int kMaskValues[4] = {AppOpts::SyncInclFiles, AppOpts::SyncExclFiles, AppOpts::SyncInclSubfolders,
                                AppOpts::SyncExclSubfolders};
constexpr const char *kMaskLists[4] = {"SyncInclMRU", "SyncExclMRU", "SyncInclSubfoldersMRU", "SyncExclSubfoldersMRU"};
constexpr const char *kMaskPrompts[4] = {
    QT_TRANSLATE_NOOP("DlgSynch", "Include files:"), QT_TRANSLATE_NOOP("DlgSynch", "Exclude files:"),
    QT_TRANSLATE_NOOP("DlgSynch", "Include subfolders:"), QT_TRANSLATE_NOOP("DlgSynch", "Exclude subfolders:")};
// Each array is indexed by mask number n, 0 to 3. The same order is used by m_masks and by the
// links 1471 to 1474.
constexpr const char *kMaskNotes[4] = {
    QT_TRANSLATE_NOOP("DlgSynch", "Note: Empty box means \"Include ALL files\"."),
    QT_TRANSLATE_NOOP("DlgSynch", "Note: Empty box means \"Exclude NO files\"."),
    QT_TRANSLATE_NOOP("DlgSynch", "Note: Empty box means \"Include ALL subfolders\"."),
    QT_TRANSLATE_NOOP("DlgSynch", "Note: Empty box means \"Exclude NO subfolders\".")};

bool existsAsFileOrFolder(const QByteArray &path)
{
    return FileOrFolderExists(path);
}

} // namespace

void DlgSynch::ApplyOneTimeDefaults(AppOpts &opts)
{
    // The defaults are applied only while the SynchDefaultsApplied flag is off. Once applied, they
    // are set by bits and not read from the table.
    if (!opts.opts4().IsOn(AppOpts4::SynchDefaultsApplied))
        opts.opts4().Set(kOneTimeDefaults, true);
}

DlgSynch::DlgSynch(AppOpts &opts, FrameOpts &frame, ViewFrame &active, ViewFrame &passive, FileOps *ops, QWidget *parent)
    : CResizingDialog(frame, FrameOpts::DlgSynch, parent)
    , m_opts(opts)
    , m_frame(frame)
    , m_active(active)
    , m_passive(passive)
    , m_ops(ops)
{
    setObjectName(QStringLiteral("DlgSynch"));
    // Modal to the windows it was opened over only: the image viewer a file of the preview is
    // shown in has no owner and must still take input while the preview is up.
    setWindowModality(Qt::WindowModal);
    setWindowTitle(tr("Synchronize"));
    setWindowIcon(QIcon::fromTheme(QStringLiteral("emblem-synchronizing"), QIcon::fromTheme(QStringLiteral("view-refresh"))));

    auto *fields = new QFormLayout;
    AddSelectionRow(this, fields, &m_selectionLabel, &m_selection);
    AddFolderRow(this, fields, 1047, tr("Active folder:"), active.CurrentPath());
    AddFolderRow(this, fields, 1054, tr("Passive folder:"), passive.CurrentPath());

    auto *files = new QGroupBox(tr("Files"), this);
    auto *folders = new QGroupBox(tr("Sub-folders"), this);
    auto *filesLayout = new QVBoxLayout(files);
    auto *foldersLayout = new QVBoxLayout(folders);
    auto *below = new QVBoxLayout;
    const auto secondsRow = [&](QCheckBox *check, QSpinBox *spin, int max) {
        AddSecondsRow(below, this, check, spin, max);
        connect(check, &QCheckBox::clicked, this, &DlgSynch::followSeconds);
    };
    // m_boxes keeps pointers into the static table, so entries stay valid for the program's
    // lifetime.
    for (const SyncBox &box : kSyncBoxes) {
        auto *check = new QCheckBox(tr(box.text), this);
        check->setObjectName(QStringLiteral("c%1").arg(box.id));
        m_boxes.append({check, &box});
        if (box.id == 1344) {
            m_ignoreSmall = check;
            m_secs = new QSpinBox(this);
            m_secs->setObjectName(QStringLiteral("c1345"));
            // The two spin boxes get maximums of 9 and 9999. 9999 matches ClampAutoStartSecs, so a
            // stored 12000 shows as 9999.
            secondsRow(check, m_secs, 9);
        } else if (box.id == 1449) {
            m_autoStart = check;
            m_autoSecs = new QSpinBox(this);
            m_autoSecs->setObjectName(QStringLiteral("c1348"));
            secondsRow(check, m_autoSecs, 9999);
        } else {
            (box.group == 0 ? filesLayout : box.group == 1 ? foldersLayout : below)->addWidget(check);
        }
    }
    foldersLayout->addStretch(1);
    auto *groups = new QHBoxLayout;
    // The Files group gets three parts of the width, and the Sub-folders group gets two.
    groups->addWidget(files, 3);
    groups->addWidget(folders, 2);

    m_maskLine = new CStaticHtml(this);
    m_maskLine->setObjectName(QStringLiteral("c1470"));
    m_maskLine->setControlId(kMaskLineId);
    connect(m_maskLine, &CStaticHtml::command, this, &DlgSynch::OnMaskLink);

    QDialogButtonBox *buttons = MakePreviewButtons(this, kHelpSynchronize, &m_preview);

    auto *top = new QVBoxLayout(this);
    top->addLayout(fields);
    top->addLayout(groups);
    top->addLayout(below);
    top->addWidget(m_maskLine);
    top->addWidget(buttons);
    setMinimumWidth(560);

    ShowSelectionLine(active, m_selectionLabel, m_selection, m_preview);

    // Defaults go in before reload, so the first opening already shows them.
    ApplyOneTimeDefaults(m_opts);
    reload();
    if (m_opts.pane().IsOn(PaneOpts::CenterDialogs))
        SetCentreOver(&active);
}

DlgSynch::~DlgSynch() = default;

void DlgSynch::reload()
{
    for (const auto &[check, box] : std::as_const(m_boxes))
        check->setChecked(syncRecord(m_opts, box->record).IsOn(box->bit));
    // The stored unsigned number is read back as a signed 32-bit value before clamping. A value
    // stored from a negative number therefore reaches ClampToleranceSecs as negative.
    m_secs->setValue(ClampToleranceSecs(qint64(qint32(m_opts.Num(AppOpts::IgnoreTimeDiffsSecs)))));
    m_autoSecs->setValue(int(ClampAutoStartSecs(m_opts.Num(AppOpts::SyncAutoStartSecs))));
    for (int i = 0; i < 4; ++i)
        m_masks[size_t(i)] = m_opts.Str(kMaskValues[i]);
    // followSeconds is tied to clicked, which setChecked does not emit, so it must be called after
    // the boxes are set here.
    followSeconds();
    m_maskLine->SetText(MaskLine());
}

QString DlgSynch::MaskLine() const
{
    return SyncMaskLine(m_masks, AnyMask(m_saved));
}

void DlgSynch::followSeconds()
{
    // A spin box and its label, found by the spin's object name plus "label", follow their
    // checkbox. A missing label is skipped.
    for (const auto &[check, spin] : {qMakePair(m_ignoreSmall, m_secs), qMakePair(m_autoStart, m_autoSecs)}) {
        const bool on = check->isChecked();
        spin->setEnabled(on);
        if (QWidget *label = findChild<QWidget *>(spin->objectName() + QStringLiteral("label")))
            label->setEnabled(on);
    }
}

void DlgSynch::store()
{
    for (const auto &[check, box] : std::as_const(m_boxes))
        syncRecord(m_opts, box->record).Set(BoolOpts::Mask(box->bit), check->isChecked());
    m_opts.SetNum(AppOpts::IgnoreTimeDiffsSecs, quint32(ClampToleranceSecs(m_secs->value())));
    m_opts.SetNum(AppOpts::SyncAutoStartSecs, ClampAutoStartSecs(quint32(m_autoSecs->value())));
    for (int i = 0; i < 4; ++i)
        m_opts.SetStr(kMaskValues[i], m_masks[size_t(i)]);
}

void DlgSynch::OnMaskLink(int id)
{
    // Reset is checked before the link range. 1479 would otherwise give n = 8 and be ignored.
    if (id == kResetLink) {
        ResetOrUndoMasks(m_masks, m_saved);
        // The masks live in the settings; the line and the boxes are read back from there.
        store();
        reload();
        return;
    }
    // For example, link 1471 gives n = 0 (include files) and 1474 gives n = 3 (exclude
    // subfolders). Any other id does nothing.
    const int n = id - kMaskLineId - 1;
    if (n < 0 || n > 3)
        return;
    std::optional<QString> text;
    if (m_prompt) {
        text = m_prompt(id, m_masks[size_t(n)]);
    } else {
        // F1 in the prompt finds this dialog's page up the window chain.
        QString entry = m_masks[size_t(n)];
        if (DlgCombo::Run(this, tr("Synchronize"), tr(kMaskPrompts[n]), tr(kMaskNotes[n]),
                          QLatin1String(kMaskLists[n]), &entry))
            text = entry;
    }
    // An empty optional means the prompt was cancelled, and the masks are left as they are.
    if (!text)
        return;
    m_masks[size_t(n)] = *text;
    // A typed mask drops the masks a reset had kept, so MaskLine is built with AnyMask(m_saved)
    // false.
    m_saved = SyncMasks{};
    store();
    reload();
}

SyncOptions DlgSynch::options() const
{
    // Looks up a box by its control number. An id not in the table counts as unchecked.
    const auto on = [this](int id) {
        for (const auto &[check, box] : std::as_const(m_boxes)) {
            if (box->id == id)
                return check->isChecked();
        }
        return false;
    };
    SyncOptions o;
    o.createFiles = on(1444);
    o.createFolders = on(1445);
    o.updateFiles = on(1446);
    o.updateFolders = on(1447);
    o.deleteOrphanFiles = on(1142);
    o.deleteOrphanFolders = on(1143);
    o.updateEqualTimeSizeDiffers = on(1468);
    o.restoreOlder = on(1469);
    o.deleteUnselectedOrphans = on(1305);
    // The tolerance applies only while its box is checked. Otherwise 0 seconds is passed, whatever
    // the spin box shows.
    o.time = FileTimeCompare(on(1319), on(1344) ? m_secs->value() : 0);
    o.includeFiles = m_masks[0];
    o.excludeFiles = m_masks[1];
    o.includeFolders = m_masks[2];
    o.excludeFolders = m_masks[3];
    return o;
}

void DlgSynch::accept()
{
    // With the Preview button disabled, accepting, for example by pressing Enter, does nothing.
    if (!m_preview->isEnabled())
        return;
    // The options are stored before planning, so they persist even when the preview is cancelled.
    store();
    SyncOptions o = options();
    const QString source = m_active.CurrentPath();
    const QString dest = m_passive.CurrentPath();
    for (const QByteArray &path : m_active.SelectedPaths()) {
        // Selected paths that no longer exist are skipped. The rest are reduced to the part after
        // the last '/', so "/a/b/c.txt" becomes "c.txt"; with no '/', the whole path is kept.
        if (existsAsFileOrFolder(path))
            o.selection.append(path.mid(path.lastIndexOf('/') + 1));
    }
    // -1 means no auto-start. Otherwise the preview gets the spin box's seconds.
    const int autoStart = m_autoStart->isChecked() ? m_autoSecs->value() : -1;
    FrameOpts &frame = m_frame;
    AppOpts &opts = m_opts;
    // Used by the preview to open a modal file comparison for two paths. It captures the settings
    // by reference, so they must outlive the preview.
    const auto compare = [&frame, &opts](QWidget *parent, const QString &a, const QString &b) {
        DlgCompareFiles dlg(opts, frame, a, b, parent);
        dlg.exec();
    };
    QList<SyncItem> items;
    if (!DoSynchDlg(this, m_frame, source, dest, o, autoStart, compare, &items, m_view))
        return; // the dialog stays open, its options stored
    m_passive.ClearSelection();
    std::unique_ptr<FileOpData> request = NewSyncRequest(m_active, source, dest, std::move(items));
    // Without a FileOps, nothing is started and StartedOperation stays false, but the dialog still
    // closes as accepted.
    if (m_ops) {
        m_ops->StartOperation(std::move(request));
        m_started = true;
        m_ops->FileOpRefresh();
    }
    CResizingDialog::accept();
}

} // namespace korv
