#pragma once

#include "companion/fileop/syncphoto.h"
#include "compare/comparecommon.h"
#include "mainframe/resizingdialog.h"

#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace korv {

class AppOpts;
class CHistComboBox;
class FileOps;
class ViewFrame;
struct FileOpData;
struct SyncOptions;

// Resize Images: which pictures of the active folder's selection are brought into the passive
// folder reduced and turned upright, or made over where they are. Preview plans, shows the plan
// and, once the user confirms it (and agrees to an in-place run), hands the run to a worker.
class DlgSynchPhoto : public CResizingDialog
{
    Q_OBJECT

public:
    DlgSynchPhoto(AppOpts &opts, FrameOpts &frame, ViewFrame &active, ViewFrame &passive, FileOps *ops,
                  QWidget *parent = nullptr);
    ~DlgSynchPhoto() override;

    bool StartedOperation() const { return m_started; }
    // Whether the user may choose between in place and copies (otherwise in place is forced).
    bool InPlaceChoosable() const { return m_choosable; }

    // Test seam: receives the request instead of the worker.
    using Starter = std::function<void(std::unique_ptr<FileOpData> request)>;
    void SetStarter(Starter starter) { m_starter = std::move(starter); }
    // Shows a picture of the preview (none: the preview offers no View link).
    void SetViewFile(ViewFileFn view) { m_view = std::move(view); }

    void accept() override;

private:
    void applyInPlace();
    void followSeconds();
    void store();
    PhotoOptions photoOptions() const;
    SyncOptions syncOptions() const;
    bool previewAndStart();

    AppOpts &m_opts;
    FrameOpts &m_frame;
    ViewFrame &m_active;
    ViewFrame &m_passive;
    FileOps *m_ops;
    QString m_from;
    QString m_to;
    bool m_choosable = false;
    QCheckBox *m_inPlace = nullptr;
    QLabel *m_toLabel = nullptr;
    QLineEdit *m_toField = nullptr;
    CHistComboBox *m_mask = nullptr;
    QCheckBox *m_reduce = nullptr;
    CHistComboBox *m_pixels = nullptr;
    QCheckBox *m_rotate = nullptr;
    // 1142, 1485, 1319, 1344: what they show, and what they held before in place cleared them.
    std::array<QCheckBox *, 4> m_kept{};
    std::array<bool, 4> m_keptValues{};
    QSpinBox *m_secs = nullptr;
    QCheckBox *m_autoStart = nullptr;
    QSpinBox *m_autoSecs = nullptr;
    QLabel *m_selectionLabel = nullptr;
    QLineEdit *m_selection = nullptr;
    QPushButton *m_preview = nullptr;
    Starter m_starter;
    ViewFileFn m_view;
    bool m_started = false;
};

} // namespace korv
