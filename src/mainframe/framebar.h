#pragma once

#include "mainframe/cmdtarget.h"
#include "mainframe/toolbar2.h"

#include <QList>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

#include <array>
#include <functional>
#include <optional>
#include <span>

namespace korv {

// A button the main and panel tool bars can show, in image order.
struct BarButtonDef
{
    int command;
    bool dropDown;
    // Freedesktop icon names, best first; the bundled image when the theme has none of them.
    std::array<const char *, 3> themeNames;
    const char *bundled;
};

std::span<const BarButtonDef> BarButtons();
// The buttons of a window's own bar (the image preview's), found by FindBarButton after the main
// set; each set is registered once, for the life of the program.
void RegisterBarButtons(std::span<const BarButtonDef> buttons);
const BarButtonDef *FindBarButton(int command);
// The button's image in one of the two styles: flat (the theme's symbolic, one-colour images) or
// full colour.
QIcon BarButtonIcon(int command, bool flatImages = false);
// The text the customize dialog lists a button under: the third part of the command's string.
QString BarButtonText(int command);

// A bar's buttons from left to right, 0 for a separator.
using BarLayout = QList<quint16>;
// A stored layout value: 16-bit numbers with no terminator. A value that is empty or of odd size
// is no layout at all.
std::optional<BarLayout> ParseBarLayout(const QByteArray &value);
// The value of a layout; a bar without buttons is a single 0, so that it is not mistaken for no
// value and given its defaults again.
QByteArray BarLayoutValue(const BarLayout &layout);

// A tool button that says when its drop-down arrow, rather than the button, was pressed.
class BarButton : public QToolButton
{
    Q_OBJECT

public:
    BarButton(int command, bool dropDown, QWidget *parent = nullptr);
    int Command() const { return m_command; }
    // The arrow's rectangle; empty for a button without one.
    QRect ArrowRect() const;
    // Shift, Ctrl and Alt as they were held when the button was last clicked.
    Qt::KeyboardModifiers ClickModifiers() const { return m_clickModifiers; }

Q_SIGNALS:
    void arrowPressed();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_command;
    Qt::KeyboardModifiers m_clickModifiers;
};

// A tool bar whose buttons the user chooses and orders; the choice is kept in a binary value of
// the application key.
class FrameBar : public CToolBar2
{
    Q_OBJECT

public:
    explicit FrameBar(const QString &title, QWidget *parent = nullptr);

    // Remembers the value name and the defaults, then shows the stored layout, else the defaults.
    void Initialise(const QString &valueName, BarLayout defaultLayout, int helpId);
    QString ValueName() const { return m_valueName; }
    const BarLayout &DefaultLayout() const { return m_default; }
    int HelpId() const { return m_helpId; }

    // Replaces the buttons. A lone 0 leaves the bar empty; numbers that are no button are skipped.
    void ApplyLayout(const BarLayout &layout);
    BarLayout Layout() const;
    // The buttons the bar may show and the customize dialog offers; the main set by default.
    void SetButtonSet(std::span<const BarButtonDef> buttons);
    std::span<const BarButtonDef> ButtonSet() const { return m_buttonSet; }
    // The stored layout, or the defaults when there is none usable; false for the defaults.
    bool LoadLayout();
    // Writes the buttons as the layout value; false when the store could not be written.
    bool StoreLayout() const;
    // The defaults, and the stored value gone so that later starts show them too.
    void ResetLayout();
    // The customize dialog, modal; the layout is stored when it closes.
    void Customize();

    BarButton *Button(int command) const;
    // The image style of the buttons (`Settings` bit 1 off: flat); the buttons take it at once.
    void SetImageStyle(bool flat);
    bool FlatImages() const { return m_flatImages; }
    // Where a menu of a button drops down (global); nothing when the bar does not show the button.
    std::optional<QPoint> BelowButton(int command) const;

    // Where a click sends its command, and an arrow its button's command; both are called from
    // the event loop after the mouse event, as a posted command would arrive.
    void SetCommandSink(std::function<void(int)> sink) { m_commandSink = std::move(sink); }
    void SetDropDownSink(std::function<void(int)> sink) { m_dropDownSink = std::move(sink); }
    // The button whose click or arrow is being carried out now, 0 otherwise: a menu the command
    // opens drops down below it.
    int Serving() const { return m_serving; }
    // The keys held with the click being carried out (some commands go elsewhere with Shift or Alt).
    Qt::KeyboardModifiers ServingModifiers() const { return m_servingModifiers; }

    // Enabling and checking of the buttons, asked again while the bar is shown.
    void SetStateSource(std::function<CmdState(int)> source);
    // Every command enabled until a source is set.
    std::function<CmdState(int)> StateSource() const
    {
        return m_stateSource ? m_stateSource : [](int) { return CmdState{}; };
    }
    void RefreshStates();

Q_SIGNALS:
    // The buttons were replaced (customizing, reset, reloading).
    void layoutApplied();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    bool m_flatImages = false;
    void serve(int command, const std::function<void(int)> &sink, Qt::KeyboardModifiers modifiers = {});
    void sizeButtons();

    QString m_valueName;
    std::span<const BarButtonDef> m_buttonSet = BarButtons();
    BarLayout m_default;
    int m_helpId = 0;
    std::function<void(int)> m_commandSink;
    std::function<void(int)> m_dropDownSink;
    std::function<CmdState(int)> m_stateSource;
    int m_serving = 0;
    Qt::KeyboardModifiers m_servingModifiers;
    QTimer m_stateTimer;
};

} // namespace korv

class QMenu;

namespace korv {

// The context menu of a tool bar: its customize command, a separator, the button-size sub-menu
// (large, medium, small) with the current size checked, and the bar-visibility items with their
// check marks as `state` says.
struct BarMenuDef
{
    int customize;
    int sizeTitle;                  // string number of the sub-menu's title
    std::array<int, 3> sizeCommands; // large, medium, small
    quint32 currentSize;            // 0 small, 1 medium, 2 large
    QList<std::pair<int, const char *>> items;
};
// The chosen item's command is in the action's data. The caller owns the menu.
QMenu *BuildBarMenu(const BarMenuDef &menuDef, const std::function<CmdState(int)> &state, QWidget *parent);

} // namespace korv
