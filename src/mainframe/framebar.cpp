/*
 * Defines the buttons that user-arranged tool bars can show, and builds those bars from a stored
 * layout. A layout is a list of 16-bit command numbers with 0 for a separator. It is read from and
 * written to a binary value of the application key in little-endian order, and ApplyLayout turns
 * it into BarButton widgets, skipping numbers outside the bar's button set. Clicks and arrow
 * presses are posted to sinks, with the serving command and its modifiers recorded while the sink
 * runs. While a bar is shown, a timer asks its state source every 250 ms; BuildBarMenu makes the
 * bars' context menu.
 */
#include "mainframe/framebar.h"
#include "companion/regkey.h"
#include "companion/shell/icons.h"
#include "companion/strings.h"
#include "mainframe/cmdtable.h"
#include "mainframe/dlgcustomizebar.h"

#include <QCoreApplication>
#include <QIconEngine>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QtEndian>

namespace korv {

namespace {

// In image order; the position of a number is the index of its image. The arrows take the
// symbolic forms first: some themes draw the full-colour ones so pale that an enabled arrow looks
// like a disabled one.
constexpr BarButtonDef kButtons[] = {
    {38102, false, {"go-up-symbolic", "go-up", nullptr}, "generic"},
    {38113, true, {"user-bookmarks", "bookmark-new", "starred"}, "generic"},
    {38111, true, {"computer", "computer-symbolic", nullptr}, "generic"},
    {38112, false, {"network-workgroup", "network-workgroup-symbolic", nullptr}, "generic"},
    {38110, false, {"go-jump-symbolic", "go-jump", "folder-open"}, "generic"},
    {38511, false, {"view-filter", "filter", nullptr}, "filter"},
    {39401, false, {"edit-copy", "edit-copy-symbolic", nullptr}, "generic"},
    {39402, false, {"edit-cut", "edit-cut-symbolic", nullptr}, "generic"},
    {39403, false, {"edit-rename", "document-edit", "document-edit-symbolic"}, "rename"},
    {39404, false, {"edit-delete", "edit-delete-symbolic", "user-trash"}, "generic"},
    {39407, false, {"x-office-calendar", "appointment-new", nullptr}, "stamp"},
    {39410, false, {"view-list-text", "x-office-document", nullptr}, "list"},
    {38201, false, {"accessories-text-editor", "text-editor", "document-edit"}, "generic"},
    {32887, false, {"image-x-generic", "image-viewer", nullptr}, "generic"},
    {38203, false, {"folder-new", "folder-new-symbolic", nullptr}, "generic"},
    {32891, false, {"system-search", "edit-find", nullptr}, "generic"},
    {32851, false, {"document-compare", "kompare", nullptr}, "diff"},
    {38414, false, {"preferences-system", "preferences-other", nullptr}, "generic"},
    {39409, false, {"emblem-synchronizing", "view-refresh", nullptr}, "generic"},
    {39408, false, {"view-dual", "view-dual-symbolic", "view-split-left-right"}, "compare"},
    {38106, true, {"go-previous-symbolic", "go-previous", nullptr}, "generic"},
    {38107, true, {"go-next-symbolic", "go-next", nullptr}, "generic"},
    {38108, true, {"document-open-recent", "document-open-recent-symbolic", nullptr}, "generic"},
    {32852, false, {"utilities-terminal", "utilities-terminal-symbolic", nullptr}, "generic"},
    {32872, false, {"baobab", "org.gnome.baobab", "drive-harddisk"}, "diskusage"},
    {38401, false, {"view-fullscreen", "view-fullscreen-symbolic", nullptr}, "generic"},
    {32815, true, {"view-list-icons", "view-grid", "view-grid-symbolic"}, "viewmode"},
};

// A square button shows its image and nothing else; a drop-down button is wider by its arrow.
constexpr char kCommandProperty[] = "korvCommand";

} // namespace

// The main set, in image order.
std::span<const BarButtonDef> BarButtons()
{
    return kButtons;
}

namespace {

// A function-local static, so the list exists before the first registration; it keeps spans only,
// so each registered array must live as long as the program.
QList<std::span<const BarButtonDef>> &extraSets()
{
    static QList<std::span<const BarButtonDef>> sets;
    return sets;
}

} // namespace

void RegisterBarButtons(std::span<const BarButtonDef> buttons)
{
    // A set is recognised by its data pointer, so registering the same array again does nothing.
    for (const std::span<const BarButtonDef> &set : extraSets()) {
        if (set.data() == buttons.data())
            return;
    }
    extraSets().append(buttons);
}

// The main set is searched first, so a number that appears in both resolves to the main set's
// definition; the extra sets follow in registration order.
const BarButtonDef *FindBarButton(int command)
{
    for (const BarButtonDef &b : kButtons) {
        if (b.command == command)
            return &b;
    }
    for (const std::span<const BarButtonDef> &set : extraSets()) {
        for (const BarButtonDef &b : set) {
            if (b.command == command)
                return &b;
        }
    }
    return nullptr;
}

namespace {

// Draws the disabled state of an icon faded as well as grey: the usual grey alone leaves images
// that are grey already (a magnifier, tools) looking just as they do enabled.
class FadedDisabledEngine : public QIconEngine
{
public:
    explicit FadedDisabledEngine(QIcon icon) : m_icon(std::move(icon)) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        // Every mode but disabled is drawn exactly as the wrapped icon draws it.
        if (mode != QIcon::Disabled) {
            m_icon.paint(painter, rect, Qt::AlignCenter, mode, state);
            return;
        }
        // Saving and restoring keeps the lowered opacity from reaching whatever the painter draws
        // next; multiplying keeps any opacity the caller already set.
        painter->save();
        painter->setOpacity(painter->opacity() * kDisabledOpacity);
        m_icon.paint(painter, rect, Qt::AlignCenter, QIcon::Disabled, state);
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        // Delegates at scale 1.
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // The pixmap is made at device size: 24x24 at scale 2 gives 48x48.
        const QSize device = size * scale;
        if (mode != QIcon::Disabled)
            return m_icon.pixmap(device, mode, state);
        // For disabled, the icon's own disabled pixmap is drawn at 0.4 opacity onto a transparent
        // pixmap of the same size.
        QPixmap faded(device);
        faded.fill(Qt::transparent);
        QPainter p(&faded);
        p.setOpacity(kDisabledOpacity);
        p.drawPixmap(0, 0, m_icon.pixmap(device, QIcon::Disabled, state));
        p.end();
        return faded;
    }

    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return m_icon.actualSize(size, mode, state);
    }

    // Qt clones the engine when an icon is detached; the clone wraps the same icon.
    QIconEngine *clone() const override { return new FadedDisabledEngine(m_icon); }

private:
    static constexpr qreal kDisabledOpacity = 0.4;
    QIcon m_icon;
};

QIcon fadedWhenDisabled(const QIcon &icon)
{
    // A null icon stays null, so isNull() still reports it.
    return icon.isNull() ? icon : QIcon(new FadedDisabledEngine(icon));
}

} // namespace

QIcon BarButtonIcon(int command, bool flatImages)
{
    // An unknown command gives an empty icon.
    const BarButtonDef *def = FindBarButton(command);
    if (!def)
        return {};
    ensureIconTheme();
    // The flat style first tries each name with -symbolic appended (go-up becomes go-up-symbolic,
    // while go-up-symbolic stays as it is). Only then does it fall back to the names as listed.
    if (flatImages) {
        for (const char *name : def->themeNames) {
            if (!name)
                continue;
            QString symbolic = QLatin1String(name);
            if (!symbolic.endsWith(QLatin1String("-symbolic")))
                symbolic += QLatin1String("-symbolic");
            if (QIcon::hasThemeIcon(symbolic))
                return fadedWhenDisabled(QIcon::fromTheme(symbolic));
        }
    }
    for (const char *name : def->themeNames) {
        // Only an exact name counts: the theme lookup would otherwise fall back to a shorter,
        // unrelated name ("view-filter" to "view").
        if (name && QIcon::hasThemeIcon(QLatin1String(name)))
            return fadedWhenDisabled(QIcon::fromTheme(QLatin1String(name)));
    }
    // With none of the names in the theme, the bundled SVG is used; for the filter button this is
    // :/korvane/toolbar/filter.svg.
    return fadedWhenDisabled(QIcon(QStringLiteral(":/korvane/toolbar/%1.svg").arg(QLatin1String(def->bundled))));
}

QString BarButtonText(int command)
{
    // The command's string is split at newlines, and its third part names the button, else the
    // tooltip does; the text is capped at 256 characters.
    const QStringList parts = ResStr(command).split(u'\n');
    QString text = parts.size() > 2 ? parts[2] : CommandToolTip(command);
    text.truncate(256);
    return text;
}

std::optional<BarLayout> ParseBarLayout(const QByteArray &value)
{
    // Each entry takes two bytes: 4 bytes give two numbers, while 3 bytes are rejected.
    if (value.isEmpty() || value.size() % 2)
        return std::nullopt;
    BarLayout layout;
    layout.reserve(value.size() / 2);
    // Each pair is read little-endian: 38102 (0x94D6) is stored as D6 94.
    for (qsizetype i = 0; i < value.size(); i += 2)
        layout.append(qFromLittleEndian<quint16>(value.constData() + i));
    return layout;
}

QByteArray BarLayoutValue(const BarLayout &layout)
{
    // An empty layout is written as {0}, which is two zero bytes.
    const BarLayout stored = layout.isEmpty() ? BarLayout{0} : layout;
    QByteArray value(stored.size() * 2, '\0');
    for (qsizetype i = 0; i < stored.size(); ++i)
        qToLittleEndian<quint16>(stored[i], value.data() + i * 2);
    return value;
}

// --- BarButton ------------------------------------------------------------------------------------

BarButton::BarButton(int command, bool dropDown, QWidget *parent)
    : QToolButton(parent)
    , m_command(command)
{
    setProperty(kCommandProperty, command);
    setAutoRaise(true);
    // The bar never takes the keyboard focus from the panel lists.
    setFocusPolicy(Qt::NoFocus);
    // The button starts with the full-colour image; ApplyLayout replaces it when the bar uses flat
    // images.
    setIcon(BarButtonIcon(command));
    setToolTip(CommandToolTip(command));
    setStatusTip(CommandPrompt(command));
    if (dropDown)
        setPopupMode(QToolButton::MenuButtonPopup);
}

QRect BarButton::ArrowRect() const
{
    // Only a MenuButtonPopup button has an arrow, and the style supplies its rectangle.
    if (popupMode() != QToolButton::MenuButtonPopup)
        return {};
    QStyleOptionToolButton option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButtonMenu, this);
}

void BarButton::mousePressEvent(QMouseEvent *event)
{
    // The arrow has no menu of its own: its list comes from the command it posts.
    if (event->button() == Qt::LeftButton && ArrowRect().contains(event->position().toPoint())) {
        Q_EMIT arrowPressed();
        // The base class never sees this press, so the button itself neither goes down nor clicks.
        event->accept();
        return;
    }
    QToolButton::mousePressEvent(event);
}

void BarButton::mouseReleaseEvent(QMouseEvent *event)
{
    // Taken before the base class emits clicked().
    m_clickModifiers = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    QToolButton::mouseReleaseEvent(event);
}

// --- FrameBar ---------------------------------------------------------------------------------------

FrameBar::FrameBar(const QString &title, QWidget *parent)
    : CToolBar2(title, parent)
{
    // The buttons are resized whenever the bar's icon size changes.
    connect(this, &QToolBar::iconSizeChanged, this, &FrameBar::sizeButtons);
    // Menus are prepared when they open; buttons are always on view, so their states are asked
    // again on a short timer while the bar is shown.
    m_stateTimer.setInterval(250);
    // The timer runs only between showEvent and hideEvent.
    connect(&m_stateTimer, &QTimer::timeout, this, &FrameBar::RefreshStates);
}

void FrameBar::Initialise(const QString &valueName, BarLayout defaultLayout, int helpId)
{
    m_valueName = valueName;
    m_default = std::move(defaultLayout);
    m_helpId = helpId;
    // Runs last, because LoadLayout reads the value name and falls back to the defaults just
    // stored.
    LoadLayout();
}

void FrameBar::SetButtonSet(std::span<const BarButtonDef> buttons)
{
    // The main set is found without registration; any other set is registered so that
    // FindBarButton can resolve its numbers. The new set takes effect at the next ApplyLayout.
    if (buttons.data() != BarButtons().data())
        RegisterBarButtons(buttons);
    m_buttonSet = buttons;
}

void FrameBar::ApplyLayout(const BarLayout &layout)
{
    // Removing an action leaves it alive; deleting it takes its button with it.
    const QList<QAction *> old = actions();
    for (QAction *action : old) {
        removeAction(action);
        delete action;
    }
    // A lone 0 is the stored form of an empty bar, so it adds no separator.
    if (layout != BarLayout{0}) {
        for (const quint16 command : layout) {
            if (command == 0) {
                addSeparator();
                continue;
            }
            const BarButtonDef *def = FindBarButton(command);
            // A number is kept only if it is a known button and belongs to this bar's set; any
            // other number is dropped without notice.
            if (!def || std::none_of(m_buttonSet.begin(), m_buttonSet.end(), [command](const BarButtonDef &b) { return b.command == command; }))
                continue;
            auto *button = new BarButton(command, def->dropDown, this);
            if (m_flatImages)
                button->setIcon(BarButtonIcon(command, true));
            button->setIconSize(iconSize());
            // The modifiers are read when clicked fires, after mouseReleaseEvent has stored them.
            connect(button, &QToolButton::clicked, this, [this, button, command] {
                serve(command, m_commandSink, button->ClickModifiers());
            });
            // The arrow goes to the drop-down sink and carries no modifiers.
            connect(button, &BarButton::arrowPressed, this, [this, command] { serve(command, m_dropDownSink); });
            addWidget(button);
        }
    }
    // New buttons are sized and given their states before listeners hear layoutApplied.
    sizeButtons();
    RefreshStates();
    Q_EMIT layoutApplied();
}

void FrameBar::SetImageStyle(bool flat)
{
    // Nothing happens when the style is unchanged.
    if (flat == m_flatImages)
        return;
    m_flatImages = flat;
    // Existing buttons take the new image at once; buttons created later get it in ApplyLayout.
    for (BarButton *button : findChildren<BarButton *>())
        button->setIcon(BarButtonIcon(button->Command(), flat));
}

BarLayout FrameBar::Layout() const
{
    BarLayout layout;
    // The layout is read back from the actions in order, as ApplyLayout accepts it; widgets other
    // than BarButton are left out.
    for (QAction *action : actions()) {
        if (action->isSeparator()) {
            layout.append(0);
        } else if (auto *button = qobject_cast<BarButton *>(widgetForAction(action))) {
            layout.append(quint16(button->Command()));
        }
    }
    return layout;
}

bool FrameBar::LoadLayout()
{
    RegKey key;
    std::optional<BarLayout> stored;
    // A key that does not open, an absent value, and a value ParseBarLayout rejects all lead to
    // the defaults.
    if (key.OpenApp(QString(), false)) {
        if (const std::optional<QByteArray> value = key.QueryBinary(m_valueName))
            stored = ParseBarLayout(*value);
    }
    ApplyLayout(stored.value_or(m_default));
    // Returns true whenever a stored value parsed, even if ApplyLayout then skipped some of its
    // numbers.
    return stored.has_value();
}

bool FrameBar::StoreLayout() const
{
    RegKey key;
    if (!key.OpenApp(QString(), true))
        return false;
    // The current buttons are written, not the defaults; an empty bar is stored as a single 0.
    return key.SetBinary(m_valueName, BarLayoutValue(Layout()));
}

void FrameBar::ResetLayout()
{
    // The defaults are applied first, and the value is removed so that LoadLayout falls back to
    // them on later starts.
    ApplyLayout(m_default);
    RegKey key;
    if (key.OpenApp(QString(), false))
        key.DeleteValue(m_valueName);
}

void FrameBar::Customize()
{
    // A floating bar is docked first: the dialog belongs to the window, and the buttons the user
    // arranges are seen where they will stay.
    if (isFloating()) {
        // The bar is re-docked only when its parent is a QMainWindow; activating the layout
        // settles the docked bar's place before the dialog opens.
        if (auto *frame = qobject_cast<QMainWindow *>(parentWidget())) {
            frame->addToolBar(Qt::TopToolBarArea, this);
            show();
            if (frame->layout())
                frame->layout()->activate();
        }
    }
    // exec blocks until the dialog closes.
    DlgCustomizeBar dialog(*this, window());
    dialog.exec();
}

BarButton *FrameBar::Button(int command) const
{
    for (QAction *action : actions()) {
        // The button is found through the action list, so only buttons in the current layout
        // count.
        if (auto *button = qobject_cast<BarButton *>(widgetForAction(action)); button && button->Command() == command)
            return button;
    }
    return nullptr;
}

std::optional<QPoint> FrameBar::BelowButton(int command) const
{
    const BarButton *button = Button(command);
    // A hidden bar or a hidden button gives nothing.
    if (!button || !isVisible() || !button->isVisible())
        return std::nullopt;
    // The bottom-left corner of the button, in screen coordinates.
    return button->mapToGlobal(QPoint(0, button->height()));
}

void FrameBar::SetStateSource(std::function<CmdState(int)> source)
{
    // Button states are refreshed at once from the new source.
    m_stateSource = std::move(source);
    RefreshStates();
}

void FrameBar::RefreshStates()
{
    // Without a source, the buttons keep whatever state they already had.
    if (!m_stateSource)
        return;
    for (QAction *action : actions()) {
        auto *button = qobject_cast<BarButton *>(widgetForAction(action));
        if (!button)
            continue;
        const CmdState state = m_stateSource(button->Command());
        // The bar's action holding the button sets the button's enabled state from its own at
        // every change of the action (the bar's overflow, a new layout): both must say the same.
        action->setEnabled(state.enabled);
        button->setEnabled(state.enabled);
        const CommandDef *def = FindCommand(button->Command());
        // Whether a button is checkable follows the command table; a command missing from it is
        // not checkable, and setChecked then has no effect.
        button->setCheckable(def && def->checkable);
        button->setChecked(state.checked);
    }
}

void FrameBar::showEvent(QShowEvent *event)
{
    CToolBar2::showEvent(event);
    // States are brought up to date at once, then every 250 ms while the bar is shown.
    RefreshStates();
    m_stateTimer.start();
}

void FrameBar::hideEvent(QHideEvent *event)
{
    m_stateTimer.stop();
    CToolBar2::hideEvent(event);
}

void FrameBar::serve(int command, const std::function<void(int)> &sink, Qt::KeyboardModifiers modifiers)
{
    // Without a sink, the click or arrow is ignored.
    if (!sink)
        return;
    // Posted: the command runs once the mouse event is over, as the bar's notification would.
    QTimer::singleShot(0, this, [this, command, &sink, modifiers] {
        // Serving() and ServingModifiers() hold these values only while the sink call runs.
        m_serving = command;
        m_servingModifiers = modifiers;
        sink(command);
        m_serving = 0;
        m_servingModifiers = {};
        // States are asked again, because the command may have changed them.
        RefreshStates();
    });
}

void FrameBar::sizeButtons()
{
    const int side = ButtonSide();
    for (QAction *action : actions()) {
        if (auto *button = qobject_cast<BarButton *>(widgetForAction(action))) {
            button->setIconSize(iconSize());
            // Drop-down buttons keep the square height but may grow wider to fit the arrow; all
            // others are fixed squares.
            if (button->popupMode() == QToolButton::MenuButtonPopup) {
                button->setFixedHeight(side);
                button->setMinimumWidth(side);
            } else {
                button->setFixedSize(side, side);
            }
        }
    }
}

} // namespace korv

namespace korv {

QMenu *BuildBarMenu(const BarMenuDef &menuDef, const std::function<CmdState(int)> &state, QWidget *parent)
{
    // The menu is parented to parent, but the caller owns it.
    auto *menu = new QMenu(parent);
    // Every item is checkable; its check mark comes from the explicit value when one is given,
    // else from the command's state.
    const auto add = [&state](QMenu *to, int command, const QString &text, std::optional<bool> checked = {}) {
        QAction *action = to->addAction(text);
        action->setData(command);
        const CmdState s = state(command);
        action->setEnabled(s.enabled);
        action->setCheckable(true);
        action->setChecked(checked.value_or(s.checked));
    };
    // The customize item takes only its enabled state and is not checkable.
    QAction *customize = menu->addAction(QCoreApplication::translate("korv::FrameBar", "Customize Toolbar..."));
    customize->setData(menuDef.customize);
    customize->setEnabled(state(menuDef.customize).enabled);
    menu->addSeparator();
    // In the sub-menu, i=0 is the large item, checked when currentSize is 2; i=2 is the small one,
    // checked at 0.
    QMenu *sizes = menu->addMenu(ResStr(menuDef.sizeTitle));
    // Large, medium, small: texts 2051, 2050, 2049.
    for (int i = 0; i < 3; ++i)
        add(sizes, menuDef.sizeCommands[i], ResStr(2051 - i), menuDef.currentSize == quint32(2 - i));
    // The visibility items follow, their texts translated in the FrameBar context.
    for (const auto &[command, text] : menuDef.items)
        add(menu, command, QCoreApplication::translate("korv::FrameBar", text));
    return menu;
}

} // namespace korv
