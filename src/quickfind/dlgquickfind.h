#pragma once

#include "mainframe/toolwindow.h"
#include "quickedit/quickedit.h"
#include "quickfind/fifdata.h"
#include "quickfind/qfsearch.h"

#include <QDialog>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QPushButton;

namespace korv {

class AppOpts;
class CHistComboBox;
class CHTMLListCtrl;
class CStaticHtml;
class FrameOpts;
class RunningOperation;

// What the finder window needs of the program: running its search as an operation of the main
// window, showing a result in the active panel (opening it in the editor with a search), and the
// settings. Tests give their own.
class QuickFindEnv
{
public:
    virtual ~QuickFindEnv() = default;
    virtual AppOpts &Opts() = 0;
    // Where the window keeps its placement; none in tests.
    virtual FrameOpts *Frame() = 0;
    virtual void StartOperation(std::unique_ptr<RunningOperation> op) = 0;
    // Selects `path` in the active panel; with `find` it opens in the editor there.
    virtual void Navigate(const QByteArray &path, std::optional<AutoFind> find) = 0;
    // The window is closing.
    virtual void Closed() {}
};

// The finder window: the text and masks, the scope, the results as they come, the summary, and
// going from a result to the file.
class DlgQuickFind : public QDialog, public ToolWindow
{
    Q_OBJECT

public:
    enum Id : int {
        IDD = 231, // also the window's help id
        IDC_LIST = 12,
        ID_NAVIGATE = 12,
        ID_OPEN_EDITOR = 13,
        IDC_HELP = 9,
        IDC_SCOPE = 1410,
        IDC_FIND_TEXT = 1424,
        IDC_MATCH_CASE = 1425,
        IDC_OPTIONS = 1426,
        IDC_START = 1427,
        IDC_STATUS = 1430,
        IDC_EXPORT = 1442,
        ID_JUMP_FOUND = 1430,
        ID_SKIPPED_MENU = 1431,
        ID_JUMP_SKIPPED = 1432,
        ID_INCL_FILES = 2076,
        ID_EXCL_FILES = 2077,
        ID_LIMIT = 2078,
        ID_SHOW_SKIPPED = 2079,
        ID_INCL_SUBFOLDERS = 2083,
        ID_EXCL_SUBFOLDERS = 2084,
    };
    static constexpr int kBatchIntervalMs = 50;
    // The longest the list takes new items at one go.
    static constexpr int kSliceMs = 20;

    DlgQuickFind(QuickFindEnv &env, FIF_DATA data);
    ~DlgQuickFind() override;

    // ToolWindow
    Kind ToolKind() const override { return Kind::QuickFind; }
    bool MayClose() override { return true; }
    bool OnCommand(int id) override { return RunCommand(id); }
    bool OnUpdateCommand(int, CmdState &) override { return false; }

    // Runs a command of the window (buttons, menu entries, links).
    bool RunCommand(int id);
    void StartOrStop();
    bool IsSearching() const { return m_searching; }
    const FIF_DATA &Data() const { return m_data; }

    CHTMLListCtrl *List() const { return m_list; }
    CStaticHtml *Scope() const { return m_scope; }
    CStaticHtml *Status() const { return m_status; }
    CHistComboBox *FindBox() const { return m_findBox; }
    QCheckBox *MatchCaseBox() const { return m_matchCase; }
    QPushButton *StartButton() const { return m_start; }
    QPushButton *ExportButton() const { return m_export; }
    QPushButton *OptionsButton() const { return m_options; }
    QPushButton *HelpButton() const { return m_help; }
    bool ShowsSkipped() const { return m_showSkipped; }
    // The result record of item `index`.
    const QfResult *Result(int index) const;
    // The menus the window pops up (options, right click, names); for tests.
    QMenu *BuildOptionsMenu();
    QMenu *BuildItemMenu(int index);

    // Test seams: the one-line prompt, the message boxes and the file chooser.
    using ComboRunner = std::function<bool(QWidget *, const QString &title, const QString &prompt, const QString &note,
                                           const QString &history, QString *text)>;
    using Asker = std::function<int(QWidget *, const QString &text, quint32 flags)>;
    using FileChooser = std::function<QString(QWidget *, const QString &prompt, const QString &filter)>;
    void SetComboRunner(ComboRunner run) { m_runCombo = std::move(run); }
    void SetAsker(Asker ask) { m_ask = std::move(ask); }
    void SetFileChooser(FileChooser choose) { m_chooseFile = std::move(choose); }
    // Where popup menus appear; tests run them without showing.
    using MenuRunner = std::function<int(QMenu *, const QPoint &)>;
    void SetMenuRunner(MenuRunner run) { m_runMenu = std::move(run); }

    // Takes what the search produced since the last time (the batch timer does this).
    void TakeResults();
    // Writes the report to `path`; false (with errno set) on failure.
    bool ExportTo(const QString &path);

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void buildControls();
    void restorePlacement();
    void storePlacement();
    void updateScope();
    void setIdle(bool idle);
    void finished(QfEnd end, const QfCounters &counters);
    void writeSummary();
    void editMask(int id);
    void editLimit();
    void toggleShowSkipped();
    void showNames(bool files);
    void jump(bool skipped);
    void navigate(bool open);
    void exportResults();
    void onListNotify(int code, int index);
    int runMenu(QMenu *menu, const QPoint &at);

    QuickFindEnv &m_env;
    FIF_DATA m_data;

    CHistComboBox *m_findBox = nullptr;
    QCheckBox *m_matchCase = nullptr;
    QPushButton *m_options = nullptr;
    CStaticHtml *m_scope = nullptr;
    CHTMLListCtrl *m_list = nullptr;
    CStaticHtml *m_status = nullptr;
    QPushButton *m_help = nullptr;
    QPushButton *m_export = nullptr;
    QPushButton *m_start = nullptr;

    std::shared_ptr<QfSearchState> m_state;
    QTimer m_batchTimer;
    bool m_searching = false;
    bool m_searched = false;
    bool m_showSkipped = true;
    int m_mode = 1;
    QString m_prepared;     // the find text as compared
    bool m_searchMatchCase = false;
    QfEnd m_end = QfEnd::Finished;
    QfCounters m_counters;
    // Taken from the search but not listed yet.
    std::deque<std::vector<QfItem>> m_pending;
    size_t m_pendingNext = 0; // in the first chunk
    QfEnd m_pendingEnd = QfEnd::Running;
    QfCounters m_pendingCounters;
    std::optional<QString> m_lastStatus;

    ComboRunner m_runCombo;
    Asker m_ask;
    FileChooser m_chooseFile;
    MenuRunner m_runMenu;
};

} // namespace korv
