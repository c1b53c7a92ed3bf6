/*
 * Runs the Resize Images dialog. It gathers where the pictures of the active panel's selection go,
 * how they are changed and which sync options apply, stores them as settings, and hands planning
 * and preview to DoSynchPreview and the run to a starter or FileOps. When the passive panel offers
 * no separate writable folder, in-place is forced and its box disabled. In-place mode clears and
 * disables four option boxes while m_keptValues keeps what the user set, so leaving in-place
 * restores them and store saves them unchanged. accept validates, stores, then calls
 * previewAndStart, and closes only when a run was handed on.
 */
#include "compare/dlgsynchphoto.h"

#include "companion/fileenum.h"
#include "companion/fileop/fileopdata.h"
#include "companion/fileop/fileservices.h"
#include "companion/msgbox.h"
#include "companion/visiblename.h"
#include "compare/comparecommon.h"
#include "compare/dlgcomparefiles.h"
#include "compare/dlgsynch.h"
#include "compare/dlgsynchconfirm.h"
#include "compare/strids.h"
#include "fileops/fileops.h"
#include "mainframe/histcombo.h"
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

namespace {

constexpr int kHelpId = 998;
constexpr int kMsgInPlaceWarning = 2093;
constexpr int kMsgNoPixelSize = 2095;

// The boxes in-place clears: control number, text, Settings3 bit.
struct KeptBox
{
    int id;
    const char *text;
    int bit;
};
const KeptBox kKeptBoxes[4] = {
    {1142, QT_TRANSLATE_NOOP("DlgSynchPhoto", "&Delete orphan files and sub-folders"), AppOpts3::ResizeDeleteOrphans},
    {1485, QT_TRANSLATE_NOOP("DlgSynchPhoto", "Delete &orphan objects even if they are NOT selected"),
     AppOpts3::ResizeDeleteUnselectedOrphans},
    {1319, QT_TRANSLATE_NOOP("DlgSynchPhoto", "Ignore Daylight Sa&vings time differences"), AppOpts3::IgnoreDstDifferences},
    {1344, QT_TRANSLATE_NOOP("DlgSynchPhoto", "Ignore time differences &less than:"), AppOpts3::IgnoreSmallTimeDiffs},
};
// Index in kKeptBoxes of the time-tolerance box, the only one followed by a seconds row.
constexpr int kIgnoreSmall = 3;

// The pixel size typed into the box; 0 when it is none.
int pixelsOf(const QString &text)
{
    // Blank, non-numeric or negative text and values above 1000000 all give 0: " 800 " gives 800,
    // while "-5" and "2000000" give 0.
    bool ok = false;
    const uint value = text.trimmed().toUInt(&ok);
    return ok && value <= 1000000 ? int(value) : 0;
}

} // namespace

DlgSynchPhoto::DlgSynchPhoto(AppOpts &opts, FrameOpts &frame, ViewFrame &active, ViewFrame &passive, FileOps *ops,
                             QWidget *parent)
    : CResizingDialog(frame, FrameOpts::DlgSynch, parent)
    , m_opts(opts)
    , m_frame(frame)
    , m_active(active)
    , m_passive(passive)
    , m_ops(ops)
{
    setObjectName(QStringLiteral("DlgSynchPhoto"));
    setWindowTitle(tr("Resize Images"));
    setWindowIcon(QIcon::fromTheme(QStringLiteral("image-x-generic"), QIcon::fromTheme(QStringLiteral("emblem-photos"))));

    m_from = active.CurrentPath();
    // A passive panel that is not a file system has no folder to copy into. m_to is then empty and
    // m_choosable false.
    m_to = passive.IsFileSystem() ? passive.CurrentPath() : QString();
    // Another name of the same folder is still the same folder, and a folder that takes no
    // files cannot take copies: either way the pictures can only be made over where they are.
    m_choosable = !m_to.isEmpty() && !IsSamePath(m_from, m_to) && IsDirWritable(m_to);

    auto *fields = new QFormLayout;
    AddSelectionRow(this, fields, &m_selectionLabel, &m_selection);
    AddFolderRow(this, fields, 1047, tr("From folder:"), m_from);
    m_inPlace = new QCheckBox(tr("Update images &in-place"), this);
    m_inPlace->setObjectName(QStringLiteral("c1484"));
    fields->addRow(QString(), m_inPlace);
    m_toLabel = new QLabel(tr("To folder:"), this);
    m_toLabel->setObjectName(QStringLiteral("c1054label"));
    m_toField = new QLineEdit(this);
    m_toField->setObjectName(QStringLiteral("c1054"));
    m_toField->setReadOnly(true);
    fields->addRow(m_toLabel, m_toField);

    auto *images = new QGroupBox(tr("Images"), this);
    auto *imagesLayout = new QFormLayout(images);
    m_mask = new CHistComboBox(images);
    m_mask->setObjectName(QStringLiteral("c1483"));
    m_mask->Init(QStringLiteral("SyncPhotoMaskMRU"), CHistComboBox::OfferClear);
    // The stored mask fills the box only when its history left it empty.
    if (m_mask->currentText().isEmpty())
        m_mask->setEditText(m_opts.Str(AppOpts::SyncPhotoMask));
    imagesLayout->addRow(tr("Apply to &files:"), m_mask);
    m_reduce = new QCheckBox(tr("&Reduce larger images to the maximum size of:"), images);
    m_reduce->setObjectName(QStringLiteral("c1481"));
    m_reduce->setChecked(m_opts.opts4().IsOn(AppOpts4::ResizeReduceLarger));
    m_pixels = new CHistComboBox(images);
    m_pixels->setObjectName(QStringLiteral("c1453"));
    m_pixels->Init(QStringLiteral("SyncPhotoPixelsMRU"), CHistComboBox::OfferClear);
    // A stored pixel size of 0 means none and leaves the box empty.
    if (m_pixels->currentText().isEmpty() && m_opts.Num(AppOpts::SyncPhotoPixels) != 0)
        m_pixels->setEditText(QString::number(m_opts.Num(AppOpts::SyncPhotoPixels)));
    auto *pixelsRow = new QHBoxLayout;
    pixelsRow->addWidget(m_reduce);
    pixelsRow->addWidget(m_pixels, 1);
    pixelsRow->addWidget(new QLabel(tr("pixels"), images));
    imagesLayout->addRow(pixelsRow);
    m_rotate = new QCheckBox(tr("Rotate images according to their Exif orientation &tags, if necessary"), images);
    m_rotate->setObjectName(QStringLiteral("c1480"));
    m_rotate->setChecked(m_opts.opts4().IsOn(AppOpts4::ResizeRotateByExif));
    imagesLayout->addRow(m_rotate);

    auto *options = new QGroupBox(tr("Options"), this);
    auto *optionsLayout = new QVBoxLayout(options);
    const auto secondsRow = [&](QCheckBox *check, QSpinBox *spin, int max) {
        AddSecondsRow(optionsLayout, options, check, spin, max);
        connect(check, &QCheckBox::clicked, this, &DlgSynchPhoto::followSeconds);
    };
    for (int i = 0; i < 4; ++i) {
        auto *check = new QCheckBox(tr(kKeptBoxes[i].text), options);
        check->setObjectName(QStringLiteral("c%1").arg(kKeptBoxes[i].id));
        m_kept[size_t(i)] = check;
        // Each remembered value starts from its Settings3 bit. The clicked signal connected below
        // fires only on the user's own toggles, not on setChecked, so applyInPlace clearing the
        // boxes leaves these values as the user set them.
        m_keptValues[size_t(i)] = m_opts.opts3().IsOn(kKeptBoxes[i].bit);
        // A box the user sets while it can be set is what in place later gives back.
        connect(check, &QCheckBox::clicked, this, [this, i](bool on) { m_keptValues[size_t(i)] = on; });
        if (i == kIgnoreSmall) {
            m_secs = new QSpinBox(options);
            m_secs->setObjectName(QStringLiteral("c1345"));
            secondsRow(check, m_secs, 9);
        } else {
            optionsLayout->addWidget(check);
        }
    }
    m_autoStart = new QCheckBox(tr("&Auto-start the processing if the preview is not canceled within:"), options);
    m_autoStart->setObjectName(QStringLiteral("c1449"));
    m_autoStart->setChecked(m_opts.opts4().IsOn(AppOpts4::SynchAutoStart));
    m_autoSecs = new QSpinBox(options);
    m_autoSecs->setObjectName(QStringLiteral("c1348"));
    secondsRow(m_autoStart, m_autoSecs, 9999);
    // Filled after the loop, because m_secs is only created inside it. The stored number is read
    // as a signed 32-bit value before ClampToleranceSecs.
    m_secs->setValue(ClampToleranceSecs(qint64(qint32(m_opts.Num(AppOpts::IgnoreTimeDiffsSecs)))));
    m_autoSecs->setValue(int(DlgSynch::ClampAutoStartSecs(m_opts.Num(AppOpts::SyncAutoStartSecs))));

    QDialogButtonBox *buttons = MakePreviewButtons(this, kHelpId, &m_preview);

    auto *top = new QVBoxLayout(this);
    top->addLayout(fields);
    top->addWidget(images);
    top->addWidget(options);
    top->addStretch(1);
    top->addWidget(buttons);
    setMinimumWidth(560);

    ShowSelectionLine(active, m_selectionLabel, m_selection, m_preview);

    // With no choice, in-place is ticked regardless of the setting; the stored preference counts
    // only when the box can change.
    m_inPlace->setChecked(!m_choosable || m_opts.opts4().IsOn(AppOpts4::ResizeInPlace));
    m_inPlace->setEnabled(m_choosable);
    connect(m_inPlace, &QCheckBox::clicked, this, &DlgSynchPhoto::applyInPlace);
    // Called once by hand because setChecked emits no clicked signal. This brings the To field,
    // the kept boxes and the seconds rows in line with the initial tick.
    applyInPlace();
    m_mask->setFocus();
    if (m_opts.pane().IsOn(PaneOpts::CenterDialogs))
        SetCentreOver(&active);
}

DlgSynchPhoto::~DlgSynchPhoto() = default;

void DlgSynchPhoto::applyInPlace()
{
    const bool in = m_inPlace->isChecked();
    m_toLabel->setEnabled(!in);
    m_toField->setEnabled(!in);
    // In place, the To field shows the source folder, since the pictures are rewritten there.
    m_toField->setText(FolderFieldText(in ? m_from : m_to));
    m_toField->setCursorPosition(0);
    for (size_t i = 0; i < m_kept.size(); ++i) {
        // Entering in-place unticks every kept box; leaving it restores each one from
        // m_keptValues.
        m_kept[i]->setChecked(!in && m_keptValues[i]);
        m_kept[i]->setEnabled(!in);
    }
    // The boxes just changed decide which seconds rows are enabled.
    followSeconds();
}

void DlgSynchPhoto::followSeconds()
{
    const bool in = m_inPlace->isChecked();
    // The tolerance spin box follows its box and is always off in place; the auto-start spin box
    // follows only its own box.
    for (const auto &[spin, on] : {std::pair{m_secs, !in && m_kept[kIgnoreSmall]->isChecked()},
                                   std::pair{m_autoSecs, m_autoStart->isChecked()}}) {
        spin->setEnabled(on);
        // A label named after the spin box plus "label" is switched along with it when such a
        // child exists.
        if (QWidget *label = findChild<QWidget *>(spin->objectName() + QStringLiteral("label")))
            label->setEnabled(on);
    }
}

PhotoOptions DlgSynchPhoto::photoOptions() const
{
    PhotoOptions p;
    p.rotate = m_rotate->isChecked();
    p.reduce = m_reduce->isChecked();
    p.pixels = pixelsOf(m_pixels->currentText());
    p.inPlace = m_inPlace->isChecked();
    return p;
}

SyncOptions DlgSynchPhoto::syncOptions() const
{
    SyncOptions o;
    // Creates and updates are always on; equal-time updates and restoring older files are always
    // off. Orphan files and folders are deleted together, as the first kept box says.
    o.createFiles = o.createFolders = o.updateFiles = o.updateFolders = true;
    o.updateEqualTimeSizeDiffers = false;
    o.restoreOlder = false;
    o.deleteOrphanFiles = o.deleteOrphanFolders = m_kept[0]->isChecked();
    o.deleteUnselectedOrphans = m_kept[1]->isChecked();
    // Tolerance seconds count only while their box is ticked; otherwise the tolerance is 0.
    o.time = FileTimeCompare(m_kept[2]->isChecked(), m_kept[kIgnoreSmall]->isChecked() ? m_secs->value() : 0);
    o.includeFiles = m_mask->currentText().trimmed();
    QList<QByteArray> names;
    // Each selected path is cut to its name after the last slash: "/pics/a.jpg" gives "a.jpg", and
    // a path with no slash stays whole.
    for (const QByteArray &path : m_active.SelectedPaths())
        names.append(path.mid(path.lastIndexOf('/') + 1));
    o.selection = PhotoSelection(QFile::encodeName(m_from), names, o.includeFiles);
    return o;
}

void DlgSynchPhoto::store()
{
    m_mask->Commit();
    m_pixels->Commit();
    m_opts.SetStr(AppOpts::SyncPhotoMask, m_mask->currentText().trimmed());
    // Saved through pixelsOf, so text that is not a valid size is stored as 0.
    m_opts.SetNum(AppOpts::SyncPhotoPixels, quint32(pixelsOf(m_pixels->currentText())));
    AppOpts4 &o4 = m_opts.opts4();
    o4.Set(BoolOpts::Mask(AppOpts4::ResizeRotateByExif), m_rotate->isChecked());
    o4.Set(BoolOpts::Mask(AppOpts4::ResizeReduceLarger), m_reduce->isChecked());
    // A forced in-place run says nothing about what the user prefers.
    if (m_choosable)
        o4.Set(BoolOpts::Mask(AppOpts4::ResizeInPlace), m_inPlace->isChecked());
    o4.Set(BoolOpts::Mask(AppOpts4::SynchAutoStart), m_autoStart->isChecked());
    // m_keptValues are saved rather than the visible ticks, so an in-place run's cleared boxes do
    // not overwrite the user's settings.
    for (size_t i = 0; i < m_kept.size(); ++i)
        m_opts.opts3().Set(BoolOpts::Mask(kKeptBoxes[i].bit), m_keptValues[i]);
    // The tolerance is saved even while its spin box is disabled.
    m_opts.SetNum(AppOpts::IgnoreTimeDiffsSecs, quint32(ClampToleranceSecs(m_secs->value())));
    m_opts.SetNum(AppOpts::SyncAutoStartSecs, DlgSynch::ClampAutoStartSecs(quint32(m_autoSecs->value())));
}

void DlgSynchPhoto::accept()
{
    // While the Preview button is disabled, Enter or any other route to accept does nothing.
    if (!m_preview->isEnabled())
        return;
    // Reducing needs a size. With reduce ticked and no valid pixel count, the user is warned and
    // sent back to that box.
    if (m_reduce->isChecked() && pixelsOf(m_pixels->currentText()) == 0) {
        Msg(this, kMsgNoPixelSize, MB_OK | MB_ICONWARNING);
        m_pixels->setFocus();
        return;
    }
    store();
    // The dialog closes only when previewAndStart handed a run on; otherwise it stays open for
    // another try.
    if (previewAndStart())
        CResizingDialog::accept();
}

bool DlgSynchPhoto::previewAndStart()
{
    const PhotoOptions photo = photoOptions();
    const SyncOptions o = syncOptions();
    const QString source = m_from;
    // In place, the source and destination are the same folder.
    const QString dest = photo.inPlace ? m_from : m_to;
    SyncPlanner planner;
    QString headline;
    if (photo.inPlace) {
        // These lambdas capture locals by reference. That holds because DoSynchPreview runs the
        // planner before previewAndStart returns.
        planner = [&](Progress *progress) {
            return PlanPhotosInPlace(QFile::encodeName(source), o.selection, o.includeFiles, photo, progress);
        };
        headline = tr("These images in %1 are made over in place: untick what is not to be done.").arg(VisibleName(source));
    } else {
        planner = [&](Progress *progress) {
            return PlanSync(QFile::encodeName(source), QFile::encodeName(dest), o, progress);
        };
    }
    FrameOpts &frame = m_frame;
    AppOpts &opts = m_opts;
    // Captures the settings by reference and opens a modal file comparison for a Compare link in
    // the preview.
    const auto compare = [&frame, &opts](QWidget *parent, const QString &a, const QString &b) {
        DlgCompareFiles dlg(opts, frame, a, b, parent);
        dlg.exec();
    };
    // -1 tells the preview to run no countdown.
    const int autoStart = m_autoStart->isChecked() ? m_autoSecs->value() : -1;
    QList<SyncItem> items;
    if (!DoSynchPreview(this, m_frame, windowTitle(), headline, source, dest, planner, autoStart, compare, &items, m_view))
        return false; // the dialog stays open, its options stored
    // Originals are replaced for good: asked every time, a countdown that started the run included.
    if (photo.inPlace && MsgEx(this, kMsgInPlaceWarning, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
        return false;
    // The passive panel's selection is cleared before the run is handed on.
    m_passive.ClearSelection();
    // items holds the plan with the ticks the user left in the preview.
    std::unique_ptr<FileOpData> request = NewSyncRequest(m_active, source, dest, std::move(items));
    // Either flag sends the run to the picture engine.
    request->imageFlag1 = photo.rotate ? 1 : 0;
    request->imageFlag2 = photo.reduce ? 1 : 0;
    request->sync->photo = photo;
    // A set starter takes the request in place of FileOps. With neither, nothing starts and
    // m_started stays false, but true is still returned and the dialog closes.
    if (m_starter) {
        m_starter(std::move(request));
        m_started = true;
    } else if (m_ops) {
        m_ops->StartOperation(std::move(request));
        m_started = true;
        m_ops->FileOpRefresh();
    }
    return true;
}

} // namespace korv
