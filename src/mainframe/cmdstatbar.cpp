/*
 * Builds and runs the main window's status bar: a stretching first pane holding the command
 * prompt, then one fixed-width label for each indicator whose option bit is on, in table order.
 * Texts are refreshed by a one-second ticker and by a zero-delay update that coalesces signals
 * from the free-space probe, focus changes and the active panel's facts. Widths only grow: a text
 * that needs more room is recorded during a pass and applied once at its end, until the next
 * rebuild resets them. The user's show/hide choice is read at construction and written back on
 * each change, separately from the temporary showing for prompt mode.
 */
#include "mainframe/cmdstatbar.h"

#include "companion/regkey.h"
#include "companion/shell/volumes.h"
#include "companion/shell/volumetable.h"
#include "mainframe/cmdprompt.h"
#include "mainframe/commands.h"
#include "mainframe/freespace.h"
#include "mainframe/indicatortexts.h"
#include "settings/appopts.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTimer>

namespace korv {

namespace {

// One possible indicator: its pane id, the text whose width sets the pane's starting width, and
// the option bit that must be on for the pane to exist.
struct Indicator
{
    int id;
    const char *initialText;
    int bit;
};

// The indicators in the order they stand, left to right.
constexpr Indicator kIndicators[] = {
    {CmdStatBar::PaneCaps, "CAPS", AppOpts::IndicatorLocks},
    {CmdStatBar::PaneNum, "NUM", AppOpts::IndicatorLocks},
    {CmdStatBar::PaneScroll, "SCRL", AppOpts::IndicatorLocks},
    {CmdStatBar::PaneMemory, "RAM", AppOpts::IndicatorMemory},
    {CmdStatBar::PaneFree, "Free", AppOpts::IndicatorFreeSpace},
    {CmdStatBar::PaneSizeAdaptive, "Size", AppOpts::IndicatorAdaptiveSize},
    {CmdStatBar::PaneSizeExact, "Size", AppOpts::IndicatorExactSize},
    {CmdStatBar::PaneObjects, "NumObj", AppOpts::IndicatorObjects},
    {CmdStatBar::PaneDate, "Date", AppOpts::IndicatorDate},
    {CmdStatBar::PaneTime, "Time", AppOpts::IndicatorTime},
};

// The room a text takes in a pane, with the pane's inner margins.
int widthFor(const QLabel *label, const QString &text)
{
    // For example, a text 30 pixels wide in the label's font gives a pane 38 pixels wide.
    return label->fontMetrics().horizontalAdvance(text) + 8;
}

// The user's choice lives beside the rest of the bar layout.
const QString kBarsKey = QString::fromLatin1(kAppKeyPath) + QStringLiteral("\\Control Bars");
// A DWORD value under kBarsKey; any nonzero number means shown.
const QString kVisibleValue = QStringLiteral("StatusBarVisible");

} // namespace

// The readers for key locks, memory and time are plain defaults here; tests replace them through
// the setters before relying on the texts.
CmdStatBar::CmdStatBar(AppOpts &opts, Hooks hooks, QWidget *parent)
    : QStatusBar(parent)
    , m_opts(opts)
    , m_hooks(std::move(hooks))
    , m_freeSpace(new FreeSpaceProbe(this))
    , m_keyLocks(&ReadKeyLocks)
    , m_memory([] { return indicators::MemoryInUsePercent(); })
    , m_clock([] { return std::time(nullptr); })
{
    setObjectName(QStringLiteral("StatusBar"));
    setSizeGripEnabled(true);

    // A normal (not permanent) widget, so that a menu item's help takes its place while it shows
    // and gives it back afterwards.
    m_promptPane = new QWidget(this);
    m_promptPane->setObjectName(QStringLiteral("PromptPane"));
    auto *promptLayout = new QHBoxLayout(m_promptPane);
    promptLayout->setContentsMargins(0, 0, 0, 0);
    // The hook is checked at each call, not at construction, so hooks without postCommand leave
    // Execute and Clear doing nothing.
    m_prompt = new CmdPrompt([this](int id) {
        if (m_hooks.postCommand)
            m_hooks.postCommand(id);
    }, m_promptPane);
    promptLayout->addWidget(m_prompt);
    addWidget(m_promptPane, 1);
    // The bar is never lower than the prompt needs; changeEvent recomputes this when font or
    // palette change.
    setMinimumHeight(m_prompt->MinimumBarHeight());

    // A missing key or value leaves m_userVisible at its default of true.
    RegKey key;
    if (key.Open(kBarsKey)) {
        if (const std::optional<quint32> visible = key.QueryDWORD(kVisibleValue))
            m_userVisible = *visible != 0;
    }

    // Each of these only schedules an update, so a burst of signals costs one pass.
    connect(m_freeSpace, &FreeSpaceProbe::changed, this, &CmdStatBar::scheduleUpdate);
    // A panel that takes the focus may have become the active one.
    connect(qApp, &QApplication::focusChanged, this, &CmdStatBar::scheduleUpdate);
    // Keeps the clock and the memory figure going.
    m_ticker = new QTimer(this);
    // One second, so the Time pane changes within a second of the clock and the memory figure is
    // at most a second old.
    m_ticker->setInterval(1000);
    connect(m_ticker, &QTimer::timeout, this, &CmdStatBar::UpdateIndicators);
    m_ticker->start();

    // Runs last, after the probe and ticker exist, so the panes are built and filled before the
    // bar is first shown.
    RebuildIndicators();
}

CmdStatBar::~CmdStatBar()
{
    // A bar shown as a window of its own changes the application's focus while QWidget's destructor
    // closes it, when this is no longer a CmdStatBar: the slot must not be reached then.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

void CmdStatBar::RebuildIndicators()
{
    // Cleared first so the rebuilt Free pane asks the probe afresh instead of showing a cached
    // figure.
    m_freeSpace->ClearCache();
    for (Pane &p : m_panes) {
        // Each label is taken out of the bar's layout before being deleted.
        removeWidget(p.label);
        delete p.label;
    }
    m_panes.clear();
    // Pending widths are keyed by pane id and belong to labels just deleted.
    m_pendingWidths.clear();
    for (const Indicator &ind : kIndicators) {
        // Panes whose bit is off get no label, so the ids and their left-to-right order follow
        // kIndicators minus the ones switched off.
        if (!m_opts.IsOn(ind.bit))
            continue;
        auto *label = new QLabel(this);
        label->setObjectName(QStringLiteral("Pane%1").arg(ind.id));
        label->setAlignment(Qt::AlignCenter);
        // The initial text sizes the pane; it grows with longer texts until the next rebuild.
        label->setFixedWidth(widthFor(label, QString::fromLatin1(ind.initialText)));
        addPermanentWidget(label);
        label->show();
        m_panes.append({ind.id, label});
    }
    // Fills the new labels at once instead of waiting for the ticker.
    UpdateIndicators();
}

QList<int> CmdStatBar::PaneIds() const
{
    // The prompt pane has no entry in m_panes, so it is added here by hand in front of the
    // indicators.
    QList<int> ids{PanePrompt};
    for (const Pane &p : m_panes)
        ids.append(p.id);
    return ids;
}

CmdStatBar::Pane *CmdStatBar::pane(int id)
{
    for (Pane &p : m_panes) {
        if (p.id == id)
            return &p;
    }
    return nullptr;
}

const CmdStatBar::Pane *CmdStatBar::pane(int id) const
{
    // Shares the non-const lookup; the search itself changes nothing.
    return const_cast<CmdStatBar *>(this)->pane(id);
}

QString CmdStatBar::PaneText(int id) const
{
    const Pane *p = pane(id);
    // Unknown ids and PanePrompt, which is not in m_panes, give an empty text.
    return p ? p->label->text() : QString();
}

int CmdStatBar::PaneWidth(int id) const
{
    // The prompt pane is the only id answered without m_panes.
    if (id == PanePrompt)
        return m_promptPane->width();
    const Pane *p = pane(id);
    return p ? p->label->width() : 0;
}

void CmdStatBar::scheduleUpdate()
{
    // Already queued: the lambda below will run one update for all requests made before it.
    if (m_updateDue)
        return;
    m_updateDue = true;
    // If the ticker ran UpdateIndicators before this fires, m_updateDue is already false and the
    // pass is skipped.
    QTimer::singleShot(0, this, [this] {
        if (m_updateDue)
            UpdateIndicators();
    });
}

void CmdStatBar::watchPanes()
{
    // Each active pane is connected once; m_watched remembers which have been, so returning focus
    // to a pane does not add a second connection.
    PaneHost *active = m_hooks.activePane ? m_hooks.activePane() : nullptr;
    if (!active)
        return;
    for (const QPointer<PaneHost> &p : std::as_const(m_watched)) {
        if (p == active)
            return;
    }
    m_watched.append(active);
    connect(active, &PaneHost::statusFactsChanged, this, &CmdStatBar::scheduleUpdate);
}

void CmdStatBar::UpdateIndicators()
{
    // Cleared first so a request made during this pass queues a fresh update.
    m_updateDue = false;
    watchPanes();
    PaneHost *active = m_hooks.activePane ? m_hooks.activePane() : nullptr;
    // With no active pane the size and object panes are built from default facts.
    const PaneHost::StatusFacts facts = active ? active->Facts() : PaneHost::StatusFacts{};
    const bool locks = m_opts.IsOn(AppOpts::IndicatorLocks);
    // The key-lock reader is not called unless the lock panes are switched on.
    const KeyLocks keys = locks ? m_keyLocks() : KeyLocks{};
    for (Pane &p : m_panes) {
        QString text;
        switch (p.id) {
        // A lock that is off, or whose state is unknown, shows nothing.
        case PaneCaps:
            text = keys.caps.value_or(false) ? QStringLiteral("CAPS") : QString();
            break;
        case PaneNum:
            text = keys.num.value_or(false) ? QStringLiteral("NUM") : QString();
            break;
        case PaneScroll:
            text = keys.scroll.value_or(false) ? QStringLiteral("SCRL") : QString();
            break;
        default:
            // Every pane except the three locks goes through indicatorText.
            text = indicatorText(p.id, active, facts);
            break;
        }
        setPaneText(p, text);
    }
    // Done once after all texts are set, so panes resize at most once per pass.
    applyPendingWidths();
}

QString CmdStatBar::indicatorText(int id, PaneHost *active, const PaneHost::StatusFacts &facts) const
{
    // Option bit 0: shorter texts for the memory, objects and free-space panes.
    const bool compact = m_opts.IsOn(AppOpts::CompactIndicators);
    switch (id) {
    case PaneMemory:
        // A reader that cannot tell gives an empty pane rather than a number.
        if (const std::optional<int> percent = m_memory())
            return indicators::MemoryText(*percent, compact);
        return {};
    case PaneFree:
        return freeSpaceText(active);
    case PaneSizeAdaptive:
        return indicators::SizeText(facts.shortSize);
    case PaneSizeExact:
        return indicators::SizeText(facts.exactSize);
    case PaneObjects:
        return indicators::ObjectsText(facts.items, facts.selected, compact);
    case PaneDate:
        return indicators::DateText(m_clock());
    case PaneTime:
        return indicators::TimeText(m_clock());
    default:
        return {};
    }
}

QString CmdStatBar::freeSpaceText(PaneHost *active) const
{
    // A folder outside the file system (the Desktop, Computer, the Trash) has no volume.
    const QString path = active ? active->CurrentPath() : QString();
    // An empty or relative path, as from a panel not showing a file system folder, leaves the pane
    // blank.
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return {};
    // Cleaned before encoding, so forms like trailing separators or ".." match the mount table's
    // paths.
    const QByteArray native = QFile::encodeName(QDir::cleanPath(path));
    // Finding the volume reads the kernel's mount table only; nothing here waits on the volume.
    const std::optional<MountEntry> mount = mountOf(native, currentMounts());
    if (!mount)
        return {};
    const DriveType type = driveTypeOf(*mount);
    // True only for removable and remote volumes; the probe receives it with the volume's mount
    // point.
    const bool keep = type == DriveType::Removable || type == DriveType::Remote;
    const std::optional<quint64> kb = m_freeSpace->FreeKB(native, mount->mountPoint, keep);
    // No figure from the probe leaves the pane blank.
    return kb ? indicators::FreeSpaceText(*kb, m_opts.IsOn(AppOpts::CompactIndicators)) : QString();
}

void CmdStatBar::setPaneText(Pane &p, const QString &text)
{
    // An unchanged text neither redraws nor asks for width.
    if (p.label->text() == text)
        return;
    p.label->setText(text);
    const int needed = widthFor(p.label, text);
    // Widths only grow: with a pane 38 wide, a text needing 45 records 45, and a later text
    // needing 42 in the same pass leaves 45 recorded.
    if (needed > p.label->minimumWidth() && needed > m_pendingWidths.value(p.id))
        m_pendingWidths.insert(p.id, needed);
}

void CmdStatBar::applyPendingWidths()
{
    if (m_pendingWidths.isEmpty())
        return;
    for (auto it = m_pendingWidths.cbegin(); it != m_pendingWidths.cend(); ++it) {
        // The pane is looked up again and its width checked once more before it is fixed.
        if (Pane *p = pane(it.key()); p && it.value() > p->label->minimumWidth())
            p->label->setFixedWidth(it.value());
    }
    m_pendingWidths.clear();
}

QString CmdStatBar::PromptText() const
{
    return m_prompt->Text();
}

void CmdStatBar::ShowForPrompt(bool show)
{
    if (show) {
        // Shown only if the user had hidden the bar; when the user already shows it, nothing is
        // recorded and nothing is hidden later.
        m_shownForPrompt = !m_userVisible;
        if (m_shownForPrompt)
            setVisible(true);
        return;
    }
    // Hides only what ShowForPrompt showed, and only if the user still wants it hidden.
    if (m_shownForPrompt && !m_userVisible)
        setVisible(false);
    m_shownForPrompt = false;
}

void CmdStatBar::changeEvent(QEvent *event)
{
    // The prompt follows the bar's font and colours (a theme or font change of the desktop).
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) {
        // The font is copied before ApplyBarLook and the height is taken last, so the height
        // reflects the new font.
        m_prompt->setFont(font());
        m_prompt->ApplyBarLook();
        setMinimumHeight(m_prompt->MinimumBarHeight());
    }
    QStatusBar::changeEvent(event);
}

void CmdStatBar::SetUserVisible(bool visible)
{
    // Clearing m_shownForPrompt means a later ShowForPrompt(false) leaves the user's choice alone.
    m_userVisible = visible;
    m_shownForPrompt = false;
    setVisible(visible);
    RegKey key;
    // If the key cannot be created the value is not written, but the store is still synced.
    if (key.Create(kBarsKey))
        key.SetDWORD(kVisibleValue, visible ? 1 : 0);
    RegStore::sync();
}

QMenu *CmdStatBar::BuildContextMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    // Each item's command id goes into the action's data; the texts are fixed here, not read from
    // the command table.
    const std::pair<int, const char *> items[] = {
        {cmd::StatusbarIndicators, "&Indicators..."},
        {cmd::ToolbarShow, "Show &Toolbar"},
        {cmd::DrivebarShow, "Show &Drive bar"},
        {cmd::StatusbarShow, "Show &Status bar"},
    };
    for (const auto &[id, text] : items) {
        QAction *a = menu->addAction(QString::fromLatin1(text));
        a->setData(id);
        // Without a commandState hook every item is disabled.
        CmdState state;
        if (m_hooks.commandState)
            state = m_hooks.commandState(id);
        else
            state.enabled = false;
        a->setEnabled(state.enabled);
        // Indicators opens a dialog and has no on/off state; the other items are toggles.
        if (id != cmd::StatusbarIndicators) {
            a->setCheckable(true);
            a->setChecked(state.checked);
        }
        // Posted: the menu closes before the command opens a dialog or hides this bar.
        connect(a, &QAction::triggered, this, [this, id = id] {
            if (m_hooks.postCommand)
                m_hooks.postCommand(id);
        });
    }
    return menu;
}

void CmdStatBar::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = BuildContextMenu(this);
    // The menu deletes itself when it closes; popup does not wait for it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

} // namespace korv
