// The file operation dialog: its layouts, its initialisation and its enabling rules.
#include "fileops/dlgfileop.h"
#include "companion/htmlhelp.h"

#include "companion/fileop/fileservices.h"
#include "companion/fileop/renamemask.h"
#include "companion/fileop/trash.h"
#include "companion/msgbox.h"
#include "companion/visiblename.h"
#include "fileops/fileops.h"
#include "fileops/splitcontrols.h"
#include "fileops/stampcontrols.h"
#include "fileops/strids.h"
#include "companion/policies.h"
#include "mainframe/commands.h"
#include "mainframe/dlgchoosefolder.h"
#include "mainframe/histcombo.h"
#include "panel/viewframe.h"
#include "settings/appopts.h"
#include "settings/frameopts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

namespace korv {

namespace {

// The upper bound the arrows keep to and the step enabling uses.
constexpr int kMaxCounter = 32767;

// The starting value: typing may go anywhere (OK refuses what is out of range, so the user sees
// why), while the arrows stay within 0 to 32767.
class CounterSpin : public QSpinBox
{
public:
    explicit CounterSpin(QWidget *parent) : QSpinBox(parent)
    {
        // The wide range lets a typed value outside 0 to 32767 stay in the field instead of being
        // clamped, so OK can refuse it.
        setRange(-9999999, 9999999);
    }
    void stepBy(int steps) override
    {
        // The value is clamped after stepping, so a typed -5 stepped up once becomes 0, and a
        // typed 40000 stepped down once becomes 32767.
        setValue(qBound(0, value() + steps, kMaxCounter));
    }

protected:
    StepEnabled stepEnabled() const override
    {
        StepEnabled e = StepNone;
        // Each arrow is tested on its own, so a typed 40000 enables only the down arrow and a
        // typed -3 enables only the up arrow.
        if (value() > 0)
            e |= StepDownEnabled;
        if (value() < kMaxCounter)
            e |= StepUpEnabled;
        return e;
    }
};

QLineEdit *readOnlyField(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setReadOnly(true);
    // The object name lets the field be looked up by name later.
    edit->setObjectName(QLatin1String(name));
    return edit;
}

// Chooses the FrameOpts value handed to CResizingDialog. Rename, delete, split, merge and stamp
// get one each, and copy, move and any other command share DlgFileOp.
int placementValue(int command)
{
    switch (command) {
    case cmd::FileRename: return FrameOpts::DlgFileOpRen;
    case cmd::FileDelete: return FrameOpts::DlgFileOpDel;
    case cmd::FileSplit: return FrameOpts::DlgSplit;
    case cmd::FileMerge: return FrameOpts::DlgMerge;
    case cmd::FileStamp: return FrameOpts::DlgStamp;
    default: return FrameOpts::DlgFileOp;
    }
}

} // namespace

// Only the controls are built here. Their contents come from Prepare, which has to run before
// RunPrepared.
DlgFileOp::DlgFileOp(FileOps &ops, FileOpSetup setup, QWidget *parent)
    : CResizingDialog(ops.Frame(), placementValue(setup.command), parent)
    , m_ops(ops)
    , m_setup(std::move(setup))
    , m_request(std::make_unique<FileOpData>())
{
    setObjectName(QStringLiteral("DlgFileOp"));
    buildLayout();
}

DlgFileOp::~DlgFileOp() = default;

void DlgFileOp::buildLayout()
{
    const int id = m_setup.command;
    auto *grid = new QGridLayout;
    int row = 0;
    // Puts the label in column 0 and the field in column 1. The field spans columns 1 and 2 unless
    // an extra widget takes column 2. The label is returned so its text can change later.
    const auto addRow = [&](const QString &label, QWidget *field, QWidget *extra = nullptr) {
        auto *l = new QLabel(label, this);
        l->setBuddy(field);
        grid->addWidget(l, row, 0);
        grid->addWidget(field, row, 1, 1, extra ? 1 : 2);
        if (extra)
            grid->addWidget(extra, row, 2);
        ++row;
        return l;
    };

    m_selection = readOnlyField(this, "selection");
    m_selLabel = addRow(tr("Selection:"), m_selection);
    m_selLabel->setObjectName(QStringLiteral("selectionLabel"));
    m_from = readOnlyField(this, "fromFolder");
    // Rename and stamp act where the files are, so their source folder is labelled as the folder
    // they lie in.
    addRow(id == cmd::FileRename || id == cmd::FileStamp ? tr("In folder:") : tr("From Folder:"), m_from);

    const bool splitMerge = id == cmd::FileSplit || id == cmd::FileMerge;
    // Only copy, move, split and merge get a destination field. For split and merge, m_to is
    // therefore always set, which the SplitControls callbacks rely on.
    if (id == cmd::FileCopy || id == cmd::FileMove || splitMerge) {
        m_to = new QLineEdit(this);
        m_to->setObjectName(QStringLiteral("toFolder"));
        m_browse = new QPushButton(QStringLiteral("..."), this);
        m_browse->setObjectName(QStringLiteral("browse"));
        m_browse->setAutoDefault(false);
        connect(m_browse, &QPushButton::clicked, this, &DlgFileOp::browse);
        addRow(tr("&To Folder:"), m_to, m_browse);
    }
    if (id == cmd::FileRename) {
        m_renameFrom = new CHistComboBox(this);
        m_renameFrom->setObjectName(QStringLiteral("renameFrom"));
        addRow(tr("&From:"), m_renameFrom);
    }
    // Every command except delete and stamp gets the target name field, and it is labelled "To:"
    // only for rename.
    if (id != cmd::FileDelete && id != cmd::FileStamp) {
        m_renameTo = new CHistComboBox(this);
        m_renameTo->setObjectName(QStringLiteral("renameTo"));
        addRow(id == cmd::FileRename ? tr("&To:") : tr("&Rename To:"), m_renameTo);
    }
    grid->setColumnStretch(1, 1);

    auto *options = new QVBoxLayout;
    if (id == cmd::FileRename) {
        m_starForStar = new QCheckBox(tr("&Match each * of To with the * of From"), this);
        m_starForStar->setObjectName(QStringLiteral("starForStar"));
        m_autoIncrement = new QCheckBox(tr("Replace # symbol(s) with auto-incrementing number,"), this);
        m_autoIncrement->setObjectName(QStringLiteral("autoIncrement"));
        m_start = new CounterSpin(this);
        m_start->setObjectName(QStringLiteral("startValue"));
        m_reuseStart = new QCheckBox(tr("Reuse the starting value"), this);
        m_reuseStart->setObjectName(QStringLiteral("reuseStart"));
        auto *counter = new QHBoxLayout;
        counter->addWidget(m_autoIncrement);
        counter->addWidget(new QLabel(tr("starting with"), this));
        counter->addWidget(m_start);
        counter->addStretch(1);
        options->addWidget(m_starForStar);
        options->addLayout(counter);
        auto *reuse = new QHBoxLayout;
        reuse->addSpacing(20);
        reuse->addWidget(m_reuseStart);
        options->addLayout(reuse);
        // Ticking auto-increment enables or disables the starting value and its reuse box through
        // applyEnabling.
        connect(m_autoIncrement, &QCheckBox::clicked, this, &DlgFileOp::applyEnabling);
    }
    if (splitMerge) {
        // The free-space callback reads the destination field each time it runs, so it follows
        // later typing. The enabling callback keeps OK off whenever the selection is not a file,
        // whatever the split controls ask for.
        m_split = new SplitControls(
            id == cmd::FileMerge, [this] { return GetFreeBytes(m_to->text()); },
            [this](bool on) { m_ok->setEnabled(on && !m_notAFile); }, this);
        options->addWidget(m_split);
    }
    if (id == cmd::FileStamp) {
        m_stamp = new StampControls(m_setup.stampLocale, this);
        options->addWidget(m_stamp);
    }
    if (id == cmd::FileDelete) {
        m_recycle = new QCheckBox(tr("Move to the &Trash"), this);
        m_recycle->setObjectName(QStringLiteral("recycle"));
        m_wipe = new QCheckBox(tr("&Wipe the content"), this);
        m_wipe->setObjectName(QStringLiteral("wipe"));
        m_passes = new QComboBox(this);
        m_passes->setObjectName(QStringLiteral("passes"));
        m_passes->addItems({tr("1 pass"), tr("3 passes")});
        auto *wipe = new QHBoxLayout;
        wipe->addWidget(m_wipe);
        wipe->addWidget(m_passes);
        wipe->addStretch(1);
        options->addWidget(m_recycle);
        options->addLayout(wipe);
        connect(m_recycle, &QCheckBox::clicked, this, &DlgFileOp::applyEnabling);
        connect(m_wipe, &QCheckBox::clicked, this, [this] {
            // The choice is remembered only while it can be made (recycle off).
            if (!m_recycle->isChecked())
                m_wipeChoice = m_wipe->isChecked();
            // Re-run so the passes box follows the new wipe state.
            applyEnabling();
        });
    }

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setObjectName(QStringLiteral("ok"));
    m_cancel = buttons->button(QDialogButtonBox::Cancel);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &DlgFileOp::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &DlgFileOp::reject);
    // Copy, move, rename and delete have a page each; the others share the guide's pages by F1.
    if (m_setup.command >= 39401 && m_setup.command <= 39404) {
        SetHelpId(this, m_setup.command);
        // The help button is added only when HasHelp reports help. It opens the page for the
        // command's id.
        if (HasHelp()) {
            QPushButton *help = buttons->addButton(QDialogButtonBox::Help);
            help->setObjectName(QStringLiteral("help"));
            connect(help, &QPushButton::clicked, this, [this] { CSHtmlHelp(this, m_setup.command); });
        }
    }

    auto *top = new QVBoxLayout(this);
    top->addLayout(grid);
    top->addLayout(options);
    top->addStretch(1);
    top->addWidget(buttons);
    setMinimumWidth(420);
}

bool DlgFileOp::Prepare()
{
    const int id = m_setup.command;
    // 1, 2. The selection and the command's face.
    m_request->items.Init(m_setup.selection.absoluteItems());
    m_request->verb = FileOpVerb(id);
    static const QHash<int, QPair<QString, QString>> faces = {
        {cmd::FileCopy, {tr("Copy"), QStringLiteral("edit-copy")}},
        {cmd::FileMove, {tr("Move"), QStringLiteral("edit-cut")}},
        {cmd::FileRename, {tr("Rename"), QStringLiteral("edit-rename")}},
        {cmd::FileDelete, {tr("Delete"), QStringLiteral("edit-delete")}},
        {cmd::FileSplit, {tr("Split"), QStringLiteral("edit-cut")}},
        {cmd::FileMerge, {tr("Merge"), QStringLiteral("insert-object")}},
        {cmd::FileStamp, {tr("Stamp"), QStringLiteral("x-office-calendar")}},
    };
    // An id missing from the table yields an empty pair, which means no title and no theme icon.
    const auto face = faces.value(id);
    setWindowTitle(face.first);
    setWindowIcon(QIcon::fromTheme(face.second));

    // 3, 4. What is selected, and the mask proposed for it.
    initSelection();
    m_mask = initialMask();
    m_from->setText(VisibleName(m_setup.fromFolder));

    // 5. Histories and the fields that take the focus.
    if (m_renameFrom) {
        m_renameFrom->Init(QStringLiteral("FileOpSrcMRU"), CHistComboBox::OfferClear | CHistComboBox::DeleteRemoves);
        // Both history combos start with the proposed mask as their edit text.
        m_renameFrom->setEditText(m_mask);
    }
    if (m_renameTo) {
        m_renameTo->Init(QStringLiteral("RenameToMRU"), CHistComboBox::OfferClear | CHistComboBox::DeleteRemoves);
        m_renameTo->setEditText(m_mask);
    }
    const FrameOpts &frame = m_ops.Frame();
    if (id == cmd::FileRename) {
        m_starForStar->setChecked(frame.IsOn(FrameOpts::RenameStarForStar));
        m_autoIncrement->setChecked(frame.IsOn(FrameOpts::RenameAutoIncrement));
        m_reuseStart->setChecked(frame.IsOn(FrameOpts::RenameReuseStart));
        // The stored counter is not clamped here, and the spin box takes any value up to 9999999.
        m_start->setValue(int(frame.Num(FrameOpts::RenAutoIncrement)));
        m_renameTo->setFocus();
        m_renameTo->lineEdit()->selectAll();
    }
    // Rename has no destination field, so its focus choice above is never overridden. Copy, move,
    // split and merge end with the destination field focused and selected.
    if (m_to) {
        m_to->setText(m_setup.toFolder);
        m_to->setFocus();
        m_to->selectAll();
    }

    // 6. The saved delete options.
    if (id == cmd::FileDelete) {
        m_recycle->setChecked(m_setup.recycle);
        m_wipeChoice = m_setup.wipe;
        // The combo has two items, so a saved value outside 0 and 1 is clamped to one of them.
        m_passes->setCurrentIndex(qBound(0, m_setup.passes, 1));
    }

    // 7. The segment size and the delete-sources box.
    if (m_split) {
        const AppOpts2 &o2 = m_ops.AppOptions().opts2();
        // Only split is given the file's size; merge passes 0.
        m_split->Init(qint32(o2.Num(AppOpts2::SplitSize)), o2.Num(AppOpts2::SplitSizeMod),
                      o2.IsOn(AppOpts2::SplitMergeDeleteSources), id == cmd::FileSplit ? m_fileSize : 0);
    }

    if (m_stamp)
        m_stamp->Init(m_ops.AppOptions().opts2());

    // 8. Enabling.
    applyEnabling();
    // OK stays off and the focus goes to the read-only field that explains why ("Cannot … a
    // folder!").
    if (m_notAFile) {
        m_ok->setEnabled(false);
        m_selection->setFocus();
    }

    // 9. Delete in the silent recycle mode runs without ever being seen.
    if (id == cmd::FileDelete && m_ops.AppOptions().IsOn(AppOpts::RecycleWithoutAsking)
        && !(m_ops.Modifiers() & Qt::ControlModifier) && CanRecycle(m_setup.fromFolder)) {
        m_recycle->setChecked(true);
        applyEnabling();
        // Returned to the caller as the sign that the dialog will never be shown.
        m_silent = true;
    }

    // 10. Centred over the active panel when the option says so.
    if (m_ops.AppOptions().pane().IsOn(PaneOpts::CenterDialogs))
        SetCentreOver(m_ops.ActivePanel());
    return m_silent;
}

// Relies on m_silent having been set by Prepare. The result is Accepted, Rejected or whatever exec
// returns.
int DlgFileOp::RunPrepared()
{
    if (m_silent) {
        // Never shown: a failure is reported by the OK processing itself and the dialog closes,
        // as nothing invisible may wait for an answer.
        if (processOk()) {
            setResult(Accepted);
            return Accepted;
        }
        setResult(Rejected);
        return Rejected;
    }
    return exec();
}

void DlgFileOp::initSelection()
{
    const ShellDataObject &sel = m_setup.selection;
    // With any count other than one, including zero, only the number of objects is shown and
    // m_notAFile stays false.
    if (sel.count() != 1) {
        m_selection->setText(formatMsg(ResStr(IDS_FILEOP_OBJECTS), {MsgArg(sel.count())}));
        return;
    }
    const QList<QByteArray> paths = sel.nativePaths();
    const QByteArray path = paths.value(0);
    // The label is chosen from whether the path exists as a file, so a missing path is labelled a
    // folder.
    const bool isFile = FileExists(path);
    m_selLabel->setText(isFile ? tr("File:") : tr("Folder:"));
    QString shown = QFile::decodeName(sel.at(0)->name());
    const int id = m_setup.command;
    if (id == cmd::FileSplit || id == cmd::FileMerge) {
        const quint64 size = isFile ? CSFile::GetSize64(path) : CSFile::kUnknownSize;
        // A folder, or a file whose size cannot be read, sets m_notAFile, which keeps OK disabled
        // in Prepare and in the split callback.
        if (size == CSFile::kUnknownSize) {
            m_notAFile = true;
            m_selection->setText(tr("Cannot %1 a folder!").arg(FileOpVerb(id)));
            return;
        }
        m_fileSize = size;
        if (id == cmd::FileMerge) {
            m_selLabel->setText(tr("Segments of:"));
            QByteArray base;
            // For merge the shown name loses its segment number when StripSegmentNumber finds one,
            // so the name stands for the whole set of segments.
            if (StripSegmentNumber(QFile::encodeName(shown), &base))
                shown = QFile::decodeName(base);
        }
    }
    m_selection->setText(VisibleName(shown));
}

QString DlgFileOp::initialMask() const
{
    const ShellDataObject &sel = m_setup.selection;
    // A single item proposes its own name, stripped of the segment number for merge, as the mask.
    if (sel.count() == 1) {
        QByteArray name = sel.at(0)->name();
        if (m_setup.command == cmd::FileMerge)
            StripSegmentNumber(name, &name);
        return QFile::decodeName(name);
    }
    // Several items propose "*.*", except for rename, which builds a mask common to them.
    if (m_setup.command != cmd::FileRename)
        return QStringLiteral("*.*");
    QString nameMask, extMask;
    bool first = true;
    const QList<QByteArray> paths = sel.nativePaths();
    // Items that no longer exist are skipped. The first existing item seeds the name and extension
    // masks, and UpdateMask folds in each later one.
    for (const QByteArray &path : paths) {
        if (!FileOrFolderExists(path))
            continue;
        QString folder, name, ext;
        ParsePath(QFile::decodeName(path), &folder, &name, &ext);
        if (first) {
            nameMask = name;
            extMask = ext;
            first = false;
            continue;
        }
        UpdateMask(nameMask, name);
        UpdateMask(extMask, ext);
    }
    const QString mask = MakePath(QString(), nameMask, extMask);
    // An empty composed mask falls back to "*.*".
    return mask.isEmpty() ? QStringLiteral("*.*") : mask;
}

void DlgFileOp::applyEnabling()
{
    if (m_autoIncrement) {
        const bool on = m_autoIncrement->isChecked();
        m_start->setEnabled(on);
        m_reuseStart->setEnabled(on);
    }
    if (m_recycle) {
        // While recycling, wiping is unticked and locked, but m_wipeChoice keeps the user's
        // choice.
        if (m_recycle->isChecked()) {
            m_wipe->setChecked(false);
            m_wipe->setEnabled(false);
        } else {
            m_wipe->setEnabled(true);
            // When recycling is turned off the remembered choice comes back, so recycling on and
            // then off does not lose the wipe setting.
            m_wipe->setChecked(m_wipeChoice);
        }
        // The pass count can be chosen only while wiping is both available and ticked.
        m_passes->setEnabled(m_wipe->isEnabled() && m_wipe->isChecked());
    }
}

void DlgFileOp::browse()
{
    // Only where a destination may lie (OK checks a typed one again): under the program's root and,
    // when the second panel has its own, under that one.
    const Policies &p = m_ops.GetPolicies();
    QStringList roots;
    // Roots are collected only when set 0 is restricted. Each of the two sets adds its root only
    // when it has one.
    if (p.IsRestrictedRootPath(0)) {
        for (int set : {0, 1}) {
            if (const std::optional<PIDL> root = p.GetRestrictedRootPidl(set))
                roots.append(QFile::decodeName(root->toNativePath()));
        }
    }
    const QString chosen = DlgChooseFolder::Choose(this, ResStr(IDS_FILEOP_BROWSE_TITLE), m_to->text(), roots);
    // An empty result, such as a cancelled chooser, leaves the typed destination as it was.
    if (!chosen.isEmpty())
        m_to->setText(chosen);
}

// These getters work on dialogs that lack the delete controls and answer off or 0 there. Index 0
// is one pass and index 1 is three passes.
bool DlgFileOp::RecycleChecked() const
{
    return m_recycle && m_recycle->isChecked();
}

int DlgFileOp::Passes() const
{
    return m_passes ? m_passes->currentIndex() : 0;
}

void DlgFileOp::accept()
{
    // The dialog closes only when processOk succeeds; otherwise it stays open for correction.
    if (processOk())
        CResizingDialog::accept();
}

void DlgFileOp::keepOpen(QWidget *focus)
{
    // With no focus given, rename focuses its target name, copy, move, split and merge focus the
    // destination, and delete and stamp fall back to Cancel.
    if (!focus)
        focus = m_renameTo && m_setup.command == cmd::FileRename ? static_cast<QWidget *>(m_renameTo)
              : m_to                                            ? static_cast<QWidget *>(m_to)
                                                                : static_cast<QWidget *>(m_cancel);
    focus->setFocus();
}

} // namespace korv
