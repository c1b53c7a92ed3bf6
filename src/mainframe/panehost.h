#pragma once

#include "mainframe/cmdtarget.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace korv {

// What the main window needs of a panel. The panel proper (`ViewFrame`) implements it; until it
// exists, each pane holds a PlaceholderPane.
class PaneHost : public QWidget, public CmdTarget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    // What the status bar shows of the panel: its counts and the texts it keeps for the total size
    // of its selected files. The panel's parts know these, so they install the provider; a pane
    // without one has nothing to show.
    struct StatusFacts
    {
        int items = 0;
        int selected = 0;
        QString exactSize;
        QString shortSize;
    };
    using StatusFactsFn = std::function<StatusFacts()>;
    void SetStatusFacts(StatusFactsFn facts) { m_statusFacts = std::move(facts); }
    StatusFacts Facts() const { return m_statusFacts ? m_statusFacts() : StatusFacts{}; }

    // 0 for the first pane (left or top), 1 for the second. Swapping the panes exchanges them.
    int PanelIndex() const { return m_index; }
    void SetPanelIndex(int index) { m_index = index; }

    // The folder the panel shows (a path), and a name to select in it.
    virtual QString CurrentPath() const = 0;
    virtual void SetStartupFolder(const QString &folder, const QString &select) = 0;
    // The title of the folder: its display name, else its path.
    virtual QString DisplayName() const = 0;
    // The view that keys reach while the panel is active (the shell-key policies guard it).
    virtual QWidget *ViewWidget() = 0;

    // Told whether it is the active panel (and whether to take the focus).
    virtual void SetActive(bool active, bool takeFocus) = 0;
    // Told whether it is the only panel shown.
    virtual void SetMaximized(bool maximized) = 0;
    // The panels' font and colours: an empty font string and the system colour value mean the
    // palette's own.
    virtual void ApplyFontAndColors(const QString &font, quint32 textColor, quint32 bkgColor) = 0;
    // Refresh All: settings may have changed (history size, list options), then the listing is read
    // again, keeping the folder and the focused item.
    virtual void ApplySettings() = 0;
    virtual void RefreshView(bool keepFocused) = 0;
    // Writes the panel's record and history; the main window calls it on every way out (close,
    // end of session, terminate) before it stores its own record.
    virtual void SaveState() = 0;
    // An item of the list is being renamed in place: only the renaming key table is in force, so
    // that Tab moves the edit on instead of switching panels.
    virtual bool IsRenaming() const = 0;
    // The panel's title is being edited (Jump), or a folder of its tree renamed: only the small
    // key table is in force, so that the edit box keeps its keys.
    virtual bool IsEditingTitle() const { return false; }

    // What the command prompt takes of the panel: the paths of the selected objects in the order
    // shown (raw bytes; empty for objects without a path), stepping the selection to the previous
    // or next object, and whether the panel is the focus of work (off while the prompt is, which
    // dims its selection).
    virtual QList<QByteArray> SelectedPaths() const { return {}; }
    virtual bool StepSelection(bool forward) { Q_UNUSED(forward) return false; }
    virtual void SetWorkFocus(bool focused) { Q_UNUSED(focused) }
    // Whether the panel shows a folder of the file system (the prompt's inserts need one).
    virtual bool ShowsFileSystem() const { return false; }

Q_SIGNALS:
    // The user clicked into or focused the panel: it asks to become the active one.
    void activationRequested();
    // Something the status bar shows of the panel changed (counts, selection size, folder).
    void statusFactsChanged();

private:
    int m_index = 0;
    StatusFactsFn m_statusFacts;
};

// An empty pane standing in for a panel: it shows the folder it was given and takes part in
// activation, layout and colours, and handles no command.
class PlaceholderPane : public PaneHost
{
    Q_OBJECT

public:
    explicit PlaceholderPane(QWidget *parent = nullptr);

    QString CurrentPath() const override { return m_folder; }
    void SetStartupFolder(const QString &folder, const QString &select) override;
    QString DisplayName() const override;
    QWidget *ViewWidget() override { return m_body; }
    void SetActive(bool active, bool takeFocus) override;
    void SetMaximized(bool) override {}
    void ApplyFontAndColors(const QString &font, quint32 textColor, quint32 bkgColor) override;
    // A placeholder has no settings, listing or record of its own.
    void ApplySettings() override {}
    void RefreshView(bool) override {}
    void SaveState() override {}
    bool IsRenaming() const override { return false; }

    bool OnCommand(int) override { return false; }
    bool OnUpdateCommand(int, CmdState &) override { return false; }

    bool IsActive() const { return m_active; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateTitle();

    QLabel *m_title = nullptr;
    QWidget *m_body = nullptr;
    QString m_folder;
    QString m_select;
    bool m_active = false;
};

} // namespace korv
