/*
 * Runs the Quick Find window. The user edits the find text, the case option, the masks and the
 * result limit, then starts a search that a worker carries out as an operation of the main window,
 * and the results stream into an HTML list with a status line and a final summary. The worker and
 * the window share only a QfSearchState: the worker puts chunks, a status and an end into it, and
 * TakeResults pulls them on the batch timer or on the state's wake callback. TakeResults lists
 * them in time slices until the end arrives, and then finished writes the summary. From the list
 * the user can jump between found and skipped items, show a file in the panel or open it in the
 * editor, and export what is visible as a text report.
 */
#include "quickfind/dlgquickfind.h"

#include "companion/fileop/fileservices.h"
#include "companion/fileop/names.h"
#include "companion/htmlhelp.h"
#include "companion/msgbox.h"
#include "companion/strings.h"
#include "htmlctrl/htmllistctrl.h"
#include "htmlctrl/htmlmarkup.h"
#include "htmlctrl/statichtml.h"
#include "mainframe/dlgcombo.h"
#include "mainframe/histcombo.h"
#include "mainframe/placement.h"
#include "mainframe/resizingdialog.h"
#include "mainframe/runningops.h"
#include "quickfind/qfreport.h"
#include "quickfind/strids.h"
#include "settings/appopts.h"
#include "settings/frameopts.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <cerrno>

namespace korv {

namespace {

// The longest find text the box accepts; StartOrStop cuts the text to it, and so do the link texts
// in the item menu.
constexpr int kFindTextMax = 260;

// The search as an operation of the main window: the worker runs it; what it finds reaches the
// window through the shared state, so its completion has nothing left to do.
class QfOperation : public RunningOperation
{
public:
    // The data is taken by value, so the search keeps its own FIF_DATA whatever the window changes
    // afterwards; the state is the same object the window takes results from.
    QfOperation(FIF_DATA data, std::shared_ptr<QfSearchState> state) : m_search(std::move(data), std::move(state)) {}
    void Work() override { m_search.Run(); }
    void Completed() override {}

private:
    QfSearch m_search;
};

// Sets the busy cursor for as long as the object lives; the destructor pairs each override with
// one restore, even on an early return.
class WaitCursor
{
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

// A menu entry's text with its '&' shown, not taken as a mnemonic.
QString menuText(QString text)
{
    // Doubling each '&' stops Qt from taking the next letter as a shortcut: "A&B" becomes "A&&B"
    // and shows as "A&B".
    return text.replace(u'&', QLatin1String("&&"));
}

} // namespace

// m_runCombo and m_ask default to the real prompt and message box until the Set seams replace
// them; m_chooseFile and m_runMenu start empty, which makes exportResults use a QFileDialog and
// runMenu use QMenu::exec.
DlgQuickFind::DlgQuickFind(QuickFindEnv &env, FIF_DATA data)
    : QDialog(nullptr)
    , m_env(env)
    , m_data(std::move(data))
    , m_runCombo(&DlgCombo::Run)
    , m_ask([](QWidget *w, const QString &text, quint32 flags) { return Msg(w, text, flags); })
{
    setWindowTitle(ResStr(IDS_QF_TITLE));
    setWindowIcon(QIcon::fromTheme(QStringLiteral("edit-find")));
    // With WA_DeleteOnClose set, accepting the close event in closeEvent also deletes the window.
    setAttribute(Qt::WA_DeleteOnClose);
    // F1 here and in the prompts over this window asks for the window's page too.
    SetHelpId(this, IDD);
    // The stored option is the inverse (hide skipped); toggleShowSkipped writes it back the same
    // way.
    m_showSkipped = !m_env.Opts().opts4().IsOn(AppOpts4::QFHideSkipped);
    buildControls();
    // Only the interval is set here; StartOrStop starts the timer and TakeResults restarts it on
    // each run.
    m_batchTimer.setInterval(kBatchIntervalMs);
    connect(&m_batchTimer, &QTimer::timeout, this, &DlgQuickFind::TakeResults);
    updateScope();
    restorePlacement();
}

DlgQuickFind::~DlgQuickFind()
{
    // The search may still run: it holds its own copy of everything and the shared state, and
    // ends at its next look at the stop request.
    if (m_state) {
        // Clearing the wake first means the worker can no longer queue TakeResults on a window
        // that is being destroyed.
        m_state->SetWake({});
        m_state->RequestStop();
    }
}

void DlgQuickFind::buildControls()
{
    auto *grid = new QGridLayout(this);
    auto *findLabel = new QLabel(tr("&Find text:"), this);
    m_findBox = new CHistComboBox(this);
    m_findBox->Init(QStringLiteral("QFFindTextMRU"), CHistComboBox::DeleteRemoves);
    m_findBox->setEditText(m_data.findText);
    if (QLineEdit *edit = m_findBox->lineEdit())
        edit->setMaxLength(kFindTextMax);
    m_findBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    findLabel->setBuddy(m_findBox);
    m_matchCase = new QCheckBox(tr("&Match case"), this);
    m_matchCase->setChecked(m_data.matchCase);
    m_options = new QPushButton(tr("&Options..."), this);
    // Only Start is the default button, so Enter in the find box starts or stops the search and
    // presses no other button.
    m_options->setAutoDefault(false);
    connect(m_options, &QPushButton::clicked, this, [this] { RunCommand(IDC_OPTIONS); });

    m_scope = new CStaticHtml(this);
    m_scope->setControlId(IDC_SCOPE);
    // Links in the scope text arrive as command ids and go through RunCommand, which maps
    // IDC_SCOPE + 1 to IDC_SCOPE + 7 onto the editors.
    connect(m_scope, &CStaticHtml::command, this, [this](int id) { RunCommand(id); });

    m_list = new CHTMLListCtrl(this);
    m_list->Create(IDC_LIST, HTMLLIST_STYLE_GRIDLINES);
    m_list->setFrameShape(QFrame::StyledPanel);
    m_list->setFrameShadow(QFrame::Sunken);
    connect(m_list, &CHTMLListCtrl::command, this, [this](int id) { RunCommand(id); });
    // Right clicks reach the window only through notify; onListNotify builds the item menu from
    // there.
    connect(m_list, &CHTMLListCtrl::notify, this, &DlgQuickFind::onListNotify);

    m_status = new CStaticHtml(this);
    m_status->setControlId(IDC_STATUS);
    m_status->setNotifyStyle(true);
    connect(m_status, &CStaticHtml::command, this, [this](int id) { RunCommand(id); });
    connect(m_status, &CStaticHtml::clicked, this, [this](int id) { RunCommand(id); });
    m_status->SetText(QString());
    // Room for two lines from the start: a status line that grew with a long path would resize
    // the list, and the list lays all its items out again after a resize.
    m_status->setMinimumHeight(2 * QFontMetrics(m_status->font()).lineSpacing() + 2);

    m_help = new QPushButton(tr("&Help"), this);
    m_help->setAutoDefault(false);
    m_help->setEnabled(HasHelp());
    connect(m_help, &QPushButton::clicked, this, [this] { RunCommand(IDC_HELP); });
    m_export = new QPushButton(tr("&Export..."), this);
    m_export->setAutoDefault(false);
    connect(m_export, &QPushButton::clicked, this, [this] { RunCommand(IDC_EXPORT); });
    m_start = new QPushButton(ResStr(IDS_QF_START), this);
    m_start->setDefault(true);
    connect(m_start, &QPushButton::clicked, this, [this] { RunCommand(IDC_START); });

    grid->addWidget(findLabel, 0, 0);
    grid->addWidget(m_findBox, 0, 1);
    grid->addWidget(m_matchCase, 0, 2);
    grid->addWidget(m_options, 0, 3);
    grid->addWidget(m_scope, 1, 0, 1, 4);
    grid->addWidget(m_list, 2, 0, 1, 4);
    grid->addWidget(m_status, 3, 0, 1, 4);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_help);
    buttons->addStretch(1);
    buttons->addWidget(m_export);
    buttons->addWidget(m_start);
    grid->addLayout(buttons, 4, 0, 1, 4);
    // Row 2 (the list) and column 1 (the find box) take all the extra space when the window grows.
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(1, 1);
}

// ---- Placement ----

void DlgQuickFind::restorePlacement()
{
    // This default size stays when nothing was stored, when there is no FrameOpts, or when the
    // stored bytes decode to an invalid rect.
    resize(640, 480);
    FrameOpts *frame = m_env.Frame();
    const QRect saved = frame ? CResizingDialog::DecodePlacement(frame->Bin(FrameOpts::DlgQuickFind)) : QRect();
    if (saved.isValid()) {
        // The stored rect is passed to PlaceOnScreen with the current work areas, and that
        // result's size and position are applied.
        const QRect placed = PlaceOnScreen(saved, ScreenWorkAreas());
        resize(placed.size());
        move(placed.topLeft());
    }
}

void DlgQuickFind::storePlacement()
{
    FrameOpts *frame = m_env.Frame();
    // When the window is maximized or minimized, its normal geometry is stored, so the next
    // opening gets the restored size rather than the full screen.
    const QRect normal = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    if (frame && normal.isValid())
        frame->SetBin(FrameOpts::DlgQuickFind, CResizingDialog::EncodePlacement(normal));
}

// ---- Commands ----

bool DlgQuickFind::RunCommand(int id)
{
    // Returns true when the id belongs to the window and false otherwise. This first switch takes
    // the commands allowed at any time: Start doubles as Stop while searching, and Export and
    // Options do nothing during a search.
    switch (id) {
    case IDC_START:
        StartOrStop();
        return true;
    case IDC_HELP:
        CSHtmlHelp(this, IDD);
        return true;
    case IDC_EXPORT:
        if (!m_searching)
            exportResults();
        return true;
    case IDC_OPTIONS:
        if (!m_searching) {
            std::unique_ptr<QMenu> menu(BuildOptionsMenu());
            // A chosen entry's data is its command id, which is fed back through RunCommand; 0
            // means nothing was chosen.
            if (const int chosen = runMenu(menu.get(), QCursor::pos()))
                RunCommand(chosen);
        }
        return true;
    case ID_NAVIGATE:
        navigate(false);
        return true;
    case ID_OPEN_EDITOR:
        navigate(true);
        return true;
    case ID_JUMP_FOUND:
        jump(false);
        return true;
    case ID_JUMP_SKIPPED:
        jump(true);
        return true;
    case ID_SKIPPED_MENU: {
        QMenu menu;
        QAction *a = menu.addAction(tr("Show s&kipped files"));
        a->setData(ID_SHOW_SKIPPED);
        a->setCheckable(true);
        a->setChecked(m_showSkipped);
        // This menu holds a single toggle entry, and only choosing that entry flips the setting.
        if (runMenu(&menu, QCursor::pos()) == ID_SHOW_SKIPPED)
            toggleShowSkipped();
        return true;
    }
    default:
        break;
    }
    // The options and the scope's links wait while a search runs.
    if (m_searching)
        return id >= IDC_SCOPE + 1 && id <= IDC_SCOPE + 7;
    switch (id) {
    case ID_INCL_FILES:
    case ID_EXCL_FILES:
    case ID_INCL_SUBFOLDERS:
    case ID_EXCL_SUBFOLDERS:
        editMask(id);
        return true;
    // The scope links map onto the same editors as the options menu: link 1 edits included
    // subfolders, 2 included files, 3 excluded files and 7 excluded subfolders; 4 edits the limit;
    // 5 and 6 list the file and folder names.
    case IDC_SCOPE + 1:
        editMask(ID_INCL_SUBFOLDERS);
        return true;
    case IDC_SCOPE + 2:
        editMask(ID_INCL_FILES);
        return true;
    case IDC_SCOPE + 3:
        editMask(ID_EXCL_FILES);
        return true;
    case IDC_SCOPE + 7:
        editMask(ID_EXCL_SUBFOLDERS);
        return true;
    case ID_LIMIT:
    case IDC_SCOPE + 4:
        editLimit();
        return true;
    case IDC_SCOPE + 5:
        showNames(true);
        return true;
    case IDC_SCOPE + 6:
        showNames(false);
        return true;
    case ID_SHOW_SKIPPED:
        toggleShowSkipped();
        return true;
    default:
        return false;
    }
}

int DlgQuickFind::runMenu(QMenu *menu, const QPoint &at)
{
    // A set MenuRunner replaces the popup entirely; otherwise the chosen action's data is returned
    // as an int, and a dismissed menu or an entry without data gives 0.
    if (m_runMenu)
        return m_runMenu(menu, at);
    QAction *chosen = menu->exec(at);
    return chosen ? chosen->data().toInt() : 0;
}

QMenu *DlgQuickFind::BuildOptionsMenu()
{
    // The caller owns the returned menu (RunCommand holds it in a unique_ptr); it is also parented
    // to the window.
    auto *menu = new QMenu(this);
    const auto add = [menu](const QString &text, int id) {
        QAction *a = menu->addAction(text);
        a->setData(id);
        return a;
    };
    add(tr("&Include files..."), ID_INCL_FILES);
    add(tr("&Exclude files..."), ID_EXCL_FILES);
    add(tr("&Include subfolders..."), ID_INCL_SUBFOLDERS);
    add(tr("&Exclude subfolders..."), ID_EXCL_SUBFOLDERS);
    add(tr("&Limit the number of results..."), ID_LIMIT);
    QAction *skipped = add(tr("Show s&kipped files"), ID_SHOW_SKIPPED);
    skipped->setCheckable(true);
    skipped->setChecked(m_showSkipped);
    return menu;
}

QMenu *DlgQuickFind::BuildItemMenu(int index)
{
    // Out of range gives null. Otherwise there are up to two entries from the item's markup: link
    // kind 0 gives the navigate entry and kind 1 the open-in-editor entry, each showing its link's
    // text. An item without such links gives an empty menu.
    if (index < 0 || index >= m_list->GetItemCount())
        return nullptr;
    const ParsedHtml parsed = ParseHtml(m_list->GetItemText(index));
    QString links[2];
    bool seen[2] = {false, false};
    for (qsizetype i = 0; i < parsed.spans.size(); ++i) {
        const HtmlSpan &s = parsed.spans[i];
        if (s.link < 0 || s.link > 1)
            continue;
        // Only the first link of each kind; a span run of the same link continues it.
        if (seen[s.link] && !(i > 0 && parsed.spans[i - 1].link == s.link))
            continue;
        seen[s.link] = true;
        links[s.link] += parsed.text.mid(s.start, s.length);
    }
    auto *menu = new QMenu(this);
    const int ids[2] = {ID_NAVIGATE, ID_OPEN_EDITOR};
    const int texts[2] = {IDS_QF_MENU_NAVIGATE, IDS_QF_MENU_OPEN_EDITOR};
    for (int k = 0; k < 2; ++k) {
        if (!seen[k])
            continue;
        QString text = ResStr(texts[k]);
        // The text's %s is replaced by the link text, cut to kFindTextMax characters and with each
        // '&' doubled.
        text.replace(QLatin1String("%s"), menuText(links[k].left(kFindTextMax)));
        menu->addAction(text)->setData(ids[k]);
    }
    return menu;
}

void DlgQuickFind::onListNotify(int code, int index)
{
    // Only right-button-up goes on to the menu; deletion notices and every other code return here.
    if (code == HTMLLIST_DELETEITEM || code != HTMLLIST_RBUTTONUP)
        return;
    std::unique_ptr<QMenu> menu(BuildItemMenu(index));
    // Nothing pops up when the index is out of range or the item carries no link.
    if (!menu || menu->isEmpty())
        return;
    if (const int chosen = runMenu(menu.get(), QCursor::pos()))
        RunCommand(chosen);
}

// ---- Scope and options ----

void DlgQuickFind::updateScope()
{
    m_scope->SetText(QfScopeText(m_data));
}

void DlgQuickFind::editMask(int id)
{
    // Each mask editor is one row: the FIF_DATA member it edits, reached through a pointer to
    // member, its history key, and its prompt and note texts. An id with no row does nothing.
    struct MaskDef
    {
        int id;
        QString FIF_DATA::*field;
        const char *history;
        int prompt;
        int note;
    };
    static const MaskDef defs[] = {
        {ID_INCL_FILES, &FIF_DATA::inclMask, "QuickFindInclMRU", IDS_QF_PROMPT_INCL, IDS_QF_NOTE_INCL},
        {ID_EXCL_FILES, &FIF_DATA::exclMask, "QuickFindExclMRU", IDS_QF_PROMPT_EXCL, IDS_QF_NOTE_EXCL},
        {ID_INCL_SUBFOLDERS, &FIF_DATA::inclSubfolders, "QuickFindInclSubfoldersMRU", IDS_QF_PROMPT_INCL_SUB, IDS_QF_NOTE_INCL_SUB},
        {ID_EXCL_SUBFOLDERS, &FIF_DATA::exclSubfolders, "QuickFindExclSubfoldersMRU", IDS_QF_PROMPT_EXCL_SUB, IDS_QF_NOTE_EXCL_SUB},
    };
    for (const MaskDef &d : defs) {
        if (d.id != id)
            continue;
        QString text = m_data.*d.field;
        // The member is written and the scope redrawn only when the prompt returns true; on cancel
        // the edited copy is dropped.
        if (m_runCombo(this, ResStr(IDS_QF_TITLE), ResStr(d.prompt), ResStr(d.note), QLatin1String(d.history), &text)) {
            m_data.*d.field = text;
            updateScope();
        }
        return;
    }
}

void DlgQuickFind::editLimit()
{
    for (;;) {
        // Each round starts again from the stored limit, not from the text that was just rejected.
        QString text = QString::number(m_data.limit);
        if (!m_runCombo(this, ResStr(IDS_QF_TITLE), ResStr(IDS_QF_PROMPT_LIMIT), QString(),
                        QStringLiteral("QuickFindLimitResultsMRU"), &text))
            return;
        bool ok = false;
        // This is a base-10 unsigned parse of the trimmed text, so "-5", "1e3" and "" all fail.
        // Any value that passes the range check fits in quint32, so the cast keeps it whole.
        const qulonglong value = text.trimmed().toULongLong(&ok, 10);
        if (ok && value >= FIF_DATA::kMinLimit && value <= FIF_DATA::kMaxLimit) {
            m_data.limit = quint32(value);
            updateScope();
            return;
        }
        QString why = ResStr(IDS_QF_INVALID_LIMIT);
        why.replace(QLatin1String("%s"), text);
        // OK on the error goes back to the prompt; anything else leaves the limit as it was.
        // Example: "0" is below kMinLimit (1), so the error shows with "0" in it.
        if (m_ask(this, why, MB_OKCANCEL | MB_ICONERROR) != IDOK)
            return;
    }
}

void DlgQuickFind::showNames(bool files)
{
    const QList<QByteArray> &names = files ? m_data.fileNames : m_data.folderNames;
    QMenu menu;
    // Lists at most the first ten names, then adds one etc. entry when there are more; eleven
    // names give ten entries and the etc.
    for (qsizetype i = 0; i < names.size() && i < 10; ++i)
        menu.addAction(menuText(textFromName(names[i])));
    if (names.size() > 10)
        menu.addAction(ResStr(IDS_QF_ETC));
    runMenu(&menu, QCursor::pos()); // listing only: an entry does nothing
}

void DlgQuickFind::toggleShowSkipped()
{
    m_showSkipped = !m_showSkipped;
    m_env.Opts().opts4().Set(AppOpts4::Mask(AppOpts4::QFHideSkipped), !m_showSkipped);
    for (int i = 0, n = m_list->GetItemCount(); i < n; ++i) {
        const QfResult *r = Result(i);
        // Every result that is not QF_FOUND follows the setting; items without a result record
        // keep their visibility.
        if (r && r->kind != QF_FOUND)
            m_list->SetItemVisible(i, m_showSkipped);
    }
    // The list is laid out once after all the visibility changes, not once per item.
    m_list->LayOut();
    // The summary's jump link depends on m_showSkipped, so a finished search's summary is
    // rewritten; during a search, finished writes it later.
    if (m_searched && !m_searching)
        writeSummary();
}

// ---- Searching ----

void DlgQuickFind::StartOrStop()
{
    if (m_searching) {
        // While a search runs, this only asks it to stop; the window stays in the searching state
        // until TakeResults sees the end and calls finished.
        m_state->RequestStop();
        return;
    }
    // The text is cut and written back, so the box shows exactly what is searched.
    m_data.findText = m_findBox->currentText().left(kFindTextMax);
    m_findBox->setEditText(m_data.findText);
    m_findBox->Commit();
    m_data.matchCase = m_matchCase->isChecked();
    AppOpts &opts = m_env.Opts();
    opts.SetStr(AppOpts::QFFindText, m_data.findText);
    opts.SetStr(AppOpts::QFInclMask, m_data.inclMask);
    opts.SetStr(AppOpts::QFExclMask, m_data.exclMask);
    opts.SetStr(AppOpts::QFInclSubfolders, m_data.inclSubfolders);
    opts.SetStr(AppOpts::QFExclSubfolders, m_data.exclSubfolders);
    opts.SetNum(AppOpts::QFLimitResults, m_data.limit);
    opts.opts4().Set(AppOpts4::Mask(AppOpts4::QFMatchCase), m_data.matchCase);

    // Mode 1 lists files by name only (empty text) and mode 2 searches for text; QfSummaryText
    // picks its counters and format from the mode.
    m_mode = m_data.findText.isEmpty() ? 1 : 2;
    m_searchMatchCase = m_data.matchCase;
    // The prepared text and the case are kept apart from m_data, so navigate opens the editor with
    // what this search used even after the box changes.
    m_prepared = TextMatcher(m_data.findText, m_data.matchCase).Prepared();
    m_list->DeleteAll();
    m_status->SetText(QString());
    // The previous state's wake is cleared before the state is replaced, so an earlier search can
    // no longer queue TakeResults here.
    if (m_state)
        m_state->SetWake({});
    m_state = std::make_shared<QfSearchState>();
    // The end is taken at once, not at the next tick of the batch timer.
    m_state->SetWake([this] { QMetaObject::invokeMethod(this, &DlgQuickFind::TakeResults, Qt::QueuedConnection); });
    // The pending queue, its position and its end are reset, so nothing from an earlier search
    // gets listed.
    m_pending.clear();
    m_pendingNext = 0;
    m_pendingEnd = QfEnd::Running;
    m_lastStatus.reset();
    setIdle(false);
    // m_data is copied into the operation, while m_state is shared with it.
    m_env.StartOperation(std::make_unique<QfOperation>(m_data, m_state));
    m_batchTimer.start();
}

void DlgQuickFind::setIdle(bool idle)
{
    // m_searching is set only here; Options and Export stay disabled while a search runs.
    m_searching = !idle;
    m_options->setEnabled(idle);
    m_export->setEnabled(idle);
    // When idle, the button reads "again" after any completed search and "start" before the first
    // one.
    m_start->setText(idle ? ResStr(m_searched ? IDS_QF_AGAIN : IDS_QF_START) : ResStr(IDS_QF_STOP));
}

void DlgQuickFind::TakeResults()
{
    if (!m_state)
        return;
    // Take hands over everything queued since the last call. The end and its counters are kept
    // only once the search reports an end other than Running.
    QfSearchState::Taken t = m_state->Take();
    for (std::vector<QfItem> &chunk : t.chunks)
        m_pending.push_back(std::move(chunk));
    if (t.status)
        m_lastStatus = t.status;
    if (t.end != QfEnd::Running) {
        m_pendingEnd = t.end;
        m_pendingCounters = t.counters;
    }
    // The worker may run far ahead of the list: what came is listed a slice at a time, so the
    // window keeps answering however many items wait.
    QElapsedTimer slice;
    slice.start();
    const bool wasEmpty = m_list->GetItemCount() == 0;
    std::vector<CHTMLListCtrl::NewItem> batch;
    // Items go in as batches of at most 256 until the queue is empty or kSliceMs (20 ms) have
    // passed. Time is checked only between batches, so one batch can run past the limit. Example:
    // 1000 queued items go in as 256, 256, 256 and 232 if time allows.
    while (!m_pending.empty() && !slice.hasExpired(kSliceMs)) {
        std::vector<QfItem> &chunk = m_pending.front();
        batch.clear();
        // The reserve counts only what remains of the front chunk; m_pendingNext is the position
        // within it.
        batch.reserve(qMin<size_t>(256, chunk.size() - m_pendingNext));
        for (int n = 0; n < 256 && m_pendingNext < chunk.size(); ++n) {
            QfItem &item = chunk[m_pendingNext++];
            CHTMLListCtrl::NewItem &added = batch.emplace_back();
            // When skipped items are not shown, they are still inserted but hidden, so
            // toggleShowSkipped can reveal them later.
            added.visible = item.record.kind == QF_FOUND || m_showSkipped;
            added.text = std::move(item.markup);
            added.data = std::move(item.record);
        }
        m_list->InsertItems(std::move(batch));
        // A chunk is dropped only once it is fully listed; otherwise the next batch continues at
        // m_pendingNext.
        if (m_pendingNext >= chunk.size()) {
            m_pending.pop_front();
            m_pendingNext = 0;
        }
    }
    // The first item is selected only when this call put the first items into an empty list, so a
    // selection the user makes later is not moved.
    if (wasEmpty && m_list->GetItemCount() > 0)
        m_list->Select(0);
    // The latest status is shown once and then cleared; once the window is idle it is not shown,
    // because the summary takes its place.
    if (m_lastStatus && m_searching)
        m_status->SetText(*std::exchange(m_lastStatus, std::nullopt));
    // The end is acted on only after every pending item has been listed, so finished never runs
    // while items still wait.
    if (m_pending.empty() && m_pendingEnd != QfEnd::Running && m_searching) {
        finished(m_pendingEnd, m_pendingCounters);
        return;
    }
    // While items are still waiting, the timer fires again at 0 ms, giving the event loop a turn
    // between slices; otherwise it waits kBatchIntervalMs.
    m_batchTimer.start(m_pending.empty() ? kBatchIntervalMs : 0);
}

void DlgQuickFind::finished(QfEnd end, const QfCounters &counters)
{
    m_batchTimer.stop();
    m_end = end;
    m_counters = counters;
    // m_searched makes setIdle show the "again" text and lets toggleShowSkipped rewrite the
    // summary.
    m_searched = true;
    setIdle(true);
    // The list was laid out item by item as the results came; laying all of them out again here
    // would hold the window for as long as the list is long.
    writeSummary();
}

void DlgQuickFind::writeSummary()
{
    m_status->SetText(QfSummaryText(m_mode, m_end, m_counters, m_showSkipped));
}

const QfResult *DlgQuickFind::Result(int index) const
{
    const std::any *data = m_list->GetItemData(index);
    // The pointer form of any_cast gives null when the item's data is not a QfResult; a missing
    // item gives null as well.
    return data ? std::any_cast<QfResult>(data) : nullptr;
}

void DlgQuickFind::jump(bool skipped)
{
    const int count = m_list->GetItemCount();
    // With fewer than two items there is nothing to jump to.
    if (count < 2)
        return;
    WaitCursor wait;
    // Holding Ctrl makes the jump go backwards.
    const int step = QGuiApplication::keyboardModifiers() & Qt::ControlModifier ? -1 : 1;
    // With nothing selected (an index below 0), a forward jump starts from -1 so item 0 is checked
    // first; a backward jump starts from 0 so the last item is checked first.
    const int from = qMax(m_list->GetSelectedIndex(), step > 0 ? -1 : 0);
    for (int k = 1; k < count; ++k) {
        // The double modulo wraps negative positions: with count 5, from 0, step -1 and k 1, ((-1
        // % 5) + 5) % 5 = 4.
        const int i = ((from + step * k) % count + count) % count;
        const QfResult *r = Result(i);
        // A match must have the wanted kind (found or skipped) and be visible, so hidden skipped
        // items are passed over.
        if (r && (r->kind != QF_FOUND) == skipped && m_list->IsItemVisible(i)) {
            if (i != m_list->GetSelectedIndex())
                m_list->Select(i);
            return;
        }
    }
}

void DlgQuickFind::navigate(bool open)
{
    // Result gives null when nothing is selected or the item has no record, and then nothing
    // happens.
    const QfResult *r = Result(m_list->GetSelectedIndex());
    if (!r)
        return;
    std::optional<AutoFind> find;
    if (open)
        find = AutoFind{m_prepared, r->occurrence, m_searchMatchCase};
    m_env.Navigate(r->path, find);
}

// ---- Export ----

bool DlgQuickFind::ExportTo(const QString &path)
{
    // Only visible items are exported, so hidden skipped items stay out of the report.
    QStringList items;
    for (int i = 0, n = m_list->GetItemCount(); i < n; ++i)
        if (m_list->IsItemVisible(i))
            items << m_list->GetItemText(i);
    const QString report = QfReportText(m_data.findText, m_data.matchCase, m_scope->GetText(), items, m_status->GetText());
    const TextWriteResult result = CSFile::WriteText(path, report, TextFormat{CSFTF_Unicode, true});
    // The write's error goes into errno so that exportResults can describe the failure with
    // strerror.
    errno = result.error;
    return result.ok();
}

void DlgQuickFind::exportResults()
{
    // An empty list gets a notice instead of a file dialog.
    if (m_list->GetItemCount() == 0) {
        m_ask(this, ResStr(IDS_QF_NO_RESULTS), MB_OK | MB_ICONINFORMATION);
        return;
    }
    const QString filter = ResStr(IDS_QF_EXPORT_FILTER);
    QString path;
    // A set FileChooser replaces the dialog; an empty path from either one cancels the export.
    if (m_chooseFile) {
        path = m_chooseFile(this, ResStr(IDS_QF_EXPORT_PROMPT), filter);
    } else {
        QFileDialog dlg(this, ResStr(IDS_QF_EXPORT_PROMPT));
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setNameFilter(ResStr(IDS_QF_EXPORT_FILTER));
        dlg.setDefaultSuffix(QStringLiteral("txt"));
        // If the dialog is accepted without a selected file, the path stays empty and the export
        // is skipped.
        if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
            path = dlg.selectedFiles().first();
    }
    if (path.isEmpty())
        return;
    if (!ExportTo(path)) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        m_ask(this, ResStr(IDS_QF_EXPORT_FAILED) + QStringLiteral("\n\n") + why, MB_OK | MB_ICONEXCLAMATION);
    }
}

// ---- Closing ----

void DlgQuickFind::reject()
{
    // Escape goes through close, so a rejected dialog also stops the search, stores the placement
    // and tells the environment.
    close();
}

void DlgQuickFind::closeEvent(QCloseEvent *event)
{
    // This only requests a stop; the worker ends on its own, and the destructor clears the wake.
    if (m_state)
        m_state->RequestStop();
    m_batchTimer.stop();
    storePlacement();
    m_env.Closed();
    // Accepting lets the close go ahead, and because of WA_DeleteOnClose the window is then
    // deleted.
    event->accept();
}

} // namespace korv
