#pragma once

#include "companion/fileop/fileopdata.h"
#include "companion/shell/dataobject.h"
#include "fileops/stamp.h"
#include "mainframe/resizingdialog.h"

#include <QLocale>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace korv {

class CHistComboBox;
class FileOps;
class SplitControls;
class StampControls;

// What the command hands to the dialog.
struct FileOpSetup
{
    int command = 0;           // 39401 Copy, 39402 Move, 39403 Rename, 39404 Delete, 39405 Split, 39406 Merge
    ShellDataObject selection; // the active panel's selection
    QString fromFolder;        // the active panel's path
    QString toFolder;          // Rename: the From folder; else the passive panel's path or empty
    // Delete: the saved options.
    bool recycle = true;
    bool wipe = false;
    int passes = 0;            // 0 one pass, 1 three passes
    // Stamp: how dates and times are written (by default the system's locale).
    StampLocale stampLocale = StampLocale::FromLocale(QLocale::system());
};

// The file operation dialog in its layouts 901 (Copy, Move), 921 (Rename), 938 (Delete) and 941
// (Split, Merge) and 923 (Stamp): it
// shows the selection, takes the destination and options, builds the operation request and runs
// it at once (rename, delete) or hands it to a worker thread (copy, move, wipe).
class DlgFileOp : public CResizingDialog
{
    Q_OBJECT

public:
    DlgFileOp(FileOps &ops, FileOpSetup setup, QWidget *parent = nullptr);
    ~DlgFileOp() override;

    // The initialisation. True when the dialog is to run silently (Delete in the silent recycle
    // mode): it is then never shown, and Run presses OK itself.
    bool Prepare();
    // After Prepare: the modal run, or OK pressed at once when silent; the dialog's result.
    int RunPrepared();
    int Run()
    {
        Prepare();
        return RunPrepared();
    }

    bool IsSilent() const { return m_silent; }
    // The options as they were confirmed (Delete writes them back).
    bool RecycleChecked() const;
    bool WipeChoice() const { return m_wipeChoice; }
    int Passes() const;
    // The proposed mask (the Rename To text at initialisation).
    QString ProposedMask() const { return m_mask; }

    void accept() override;

private:
    void buildLayout();
    void initSelection();
    QString initialMask() const;
    void applyEnabling();
    void browse();
    // The OK processing; false keeps the dialog open.
    bool processOk();
    bool decideDelete(bool *noConfirm);
    bool checkDestination();
    bool runAtOnce();
    bool runStamp();
    void keepOpen(QWidget *focus);

    FileOps &m_ops;
    FileOpSetup m_setup;
    std::unique_ptr<FileOpData> m_request;
    QString m_mask;
    bool m_silent = false;
    bool m_wipeChoice = false;

    QLabel *m_selLabel = nullptr;
    QLineEdit *m_selection = nullptr;
    QLineEdit *m_from = nullptr;
    QLineEdit *m_to = nullptr;
    QPushButton *m_browse = nullptr;
    CHistComboBox *m_renameFrom = nullptr;
    CHistComboBox *m_renameTo = nullptr;
    QCheckBox *m_starForStar = nullptr;
    QCheckBox *m_autoIncrement = nullptr;
    QSpinBox *m_start = nullptr;
    QCheckBox *m_reuseStart = nullptr;
    QCheckBox *m_recycle = nullptr;
    QCheckBox *m_wipe = nullptr;
    QComboBox *m_passes = nullptr;
    SplitControls *m_split = nullptr;
    StampControls *m_stamp = nullptr;
    // The one selected file's size (0: several objects or no file); set when a split or merge
    // cannot work on the selection.
    quint64 m_fileSize = 0;
    bool m_notAFile = false;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace korv
