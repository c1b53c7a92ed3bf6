#pragma once

#include "mainframe/mainframe.h"

#include <QFont>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace korv {

class AppOpts;
class DlgQuickEdit;
class FrameOpts;

// A search an editor runs once its file is loaded: the occurrence `index` (from 0) of `text`.
// Quick Find hands it over with the file it opens.
struct AutoFind
{
    QString text;
    int index = 0;
    bool matchCase = false;
};

// The editor windows of the program: the list of open ones (newest first), opening a file in one,
// Save All, the fonts they share, and what they need of the settings and the main window.
class QuickEdit : public QObject
{
    Q_OBJECT

public:
    QuickEdit(AppOpts &opts, FrameOpts &frame, QObject *parent = nullptr);
    ~QuickEdit() override;

    AppOpts &Opts() const { return m_opts; }
    FrameOpts &Frame() const { return m_frame; }
    // The main window the editors report to (tool-window list, active panel's folder); none in
    // tests.
    void SetMainFrame(CMainFrame *frame);
    CMainFrame *MainFrame() const { return m_mainFrame; }

    // Opens an editor for `path`, or an empty one without a path: the window that already shows
    // the same file is activated instead; a file this user cannot save in place is opened only
    // after the user agreed. Returns the window, or null when nothing was opened. `autoFind` runs
    // in a newly opened window once its text is there.
    DlgQuickEdit *Open(const QString &path, QWidget *owner = nullptr, std::optional<AutoFind> autoFind = {});
    // The open window showing `path` (same device and inode), if any.
    DlgQuickEdit *FindOpen(const QString &path) const;

    QList<DlgQuickEdit *> Editors() const;
    // Saves every modified editor that may be saved, newest first; stops at the first save not
    // done.
    bool SaveAll();
    // Every editor applies the fonts anew (after the options changed them).
    void ApplyFonts();

    // The fonts of the editors: the custom one when it is switched on, else the system's.
    QFont VariableFont() const;
    QFont FixedFont() const;

    // Where a new document's Save As and Open start: the active panel's folder, else Documents.
    QString NewDocumentFolder() const;

    // Test seam: the file dialogs. `filterIndex` is in and out (the Save As format entry).
    using FileChooser = std::function<QString(QWidget *parent, bool save, const QString &start, int *filterIndex)>;
    void SetFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }
    QString ChooseFile(QWidget *parent, bool save, const QString &start, int *filterIndex) const;

    // Called by the windows themselves.
    void Register(DlgQuickEdit *editor);
    void Unregister(DlgQuickEdit *editor);
    void Activated(DlgQuickEdit *editor);

private:
    AppOpts &m_opts;
    FrameOpts &m_frame;
    QPointer<CMainFrame> m_mainFrame;
    QList<QPointer<DlgQuickEdit>> m_editors;
    FileChooser m_chooser;
};

} // namespace korv
