#pragma once

#include "companion/pidl.h"

#include <QDialog>

#include <optional>

class QLabel;
class QPushButton;

namespace korv {

class FolderBar;

// The namespace's folder chooser: the folder tree a panel's folder bar shows (the same lazy
// model: only opened folders are read, each off this thread) under a prompt, opening on a given
// folder. Virtual folders (the Desktop, the Trash) can be chosen as well as file-system ones.
class DlgFolderChooser : public QDialog
{
    Q_OBJECT

public:
    // `root`: the top of the tree (the Desktop by default, or a folder the user is confined to).
    DlgFolderChooser(const QString &prompt, const std::optional<PIDL> &start, const PIDL &root = PIDL(),
                     QWidget *parent = nullptr);

    // The selected folder; nothing while none is (OK is disabled then).
    std::optional<PIDL> Folder() const;
    FolderBar &Bar() const { return *m_bar; }
    // Whether the start folder has been reached and selected.
    bool ReachedStart() const { return !m_revealing; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void revealStep();
    void onCurrentChanged();

    FolderBar *m_bar;
    QLabel *m_path;
    QPushButton *m_ok;
    PIDL m_start;
    bool m_revealing = false;
};

// Runs the chooser modally: the chosen folder, nothing when cancelled.
std::optional<PIDL> BrowseForFolder(QWidget *parent, const QString &prompt, const std::optional<PIDL> &start,
                                    const PIDL &root = PIDL());

} // namespace korv
