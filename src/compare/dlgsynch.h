#pragma once

#include "compare/comparecommon.h"
#include "compare/syncmasks.h"
#include "mainframe/resizingdialog.h"

#include <QPair>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace korv {

class AppOpts;
class CStaticHtml;
class FileOps;
class ViewFrame;
struct SyncBox;
struct SyncOptions;

// The internal synchronizer's options and masks; Preview plans, shows the plan and, once the user
// confirms it, hands the run to a worker.
class DlgSynch : public CResizingDialog
{
    Q_OBJECT

public:
    DlgSynch(AppOpts &opts, FrameOpts &frame, ViewFrame &active, ViewFrame &passive, FileOps *ops,
             QWidget *parent = nullptr);
    ~DlgSynch() override;

    // The one-time defaults of the synchronization flags.
    static void ApplyOneTimeDefaults(AppOpts &opts);
    // The stored values of the two second counts.
    static quint32 ClampAutoStartSecs(quint32 value) { return qMin<quint32>(value, 9999); }

    bool StartedOperation() const { return m_started; }
    QString MaskLine() const;
    const SyncMasks &Masks() const { return m_masks; }
    const SyncMasks &SavedMasks() const { return m_saved; }

    // A link of the mask line: 1471-1474 open a mask's prompt, 1479 resets or brings masks back.
    void OnMaskLink(int id);
    // Test seam: answers a mask prompt instead of the window (the text, or nothing for Cancel).
    using MaskPrompt = std::function<std::optional<QString>(int link, const QString &current)>;
    void SetMaskPrompt(MaskPrompt prompt) { m_prompt = std::move(prompt); }

    // How the preview's view link quick-views a file; without it the preview has no view links.
    void SetViewFile(ViewFileFn view) { m_view = std::move(view); }

    void accept() override;

private:
    void reload();
    void store();
    void followSeconds();
    SyncOptions options() const;

    AppOpts &m_opts;
    FrameOpts &m_frame;
    ViewFrame &m_active;
    ViewFrame &m_passive;
    FileOps *m_ops;
    QList<QPair<QCheckBox *, const SyncBox *>> m_boxes;
    QCheckBox *m_ignoreSmall = nullptr;
    QCheckBox *m_autoStart = nullptr;
    QSpinBox *m_secs = nullptr;
    QSpinBox *m_autoSecs = nullptr;
    QLabel *m_selectionLabel = nullptr;
    QLineEdit *m_selection = nullptr;
    CStaticHtml *m_maskLine = nullptr;
    QPushButton *m_preview = nullptr;
    SyncMasks m_masks;
    SyncMasks m_saved;
    MaskPrompt m_prompt;
    ViewFileFn m_view;
    bool m_started = false;
};

} // namespace korv
