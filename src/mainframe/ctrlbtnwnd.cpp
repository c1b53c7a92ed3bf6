/*
 * Puts two tool buttons, one per split command, into the top-right corner of the main window's
 * menu bar and keeps their enabled state in step with the frame's command router. Each button
 * carries its command number in a "korvCommand" property, which Button, refreshStates and the
 * click handler read back, and m_buttons keeps them in the order they were added. A click posts
 * RunCommand to the frame and then rereads every button's state. Place sizes the icons for the
 * frame's screen, and showEvent rereads the states each time the widget appears.
 */
#include "mainframe/ctrlbtnwnd.h"

#include "mainframe/cmdtable.h"
#include "mainframe/mainframe.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

namespace korv {

// The widget is parented to the menu bar before setCornerWidget takes it, and Place runs last,
// once both buttons exist, so the first sizing and state pass covers them.
CCtrlBtnWnd::CCtrlBtnWnd(CMainFrame &frame)
    : QWidget(frame.menuBar())
    , m_frame(frame)
{
    setObjectName(QStringLiteral("CCtrlBtnWnd"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 2, 0);
    layout->setSpacing(0);
    addButton(kSplitVertically, "view-split-left-right", QStringLiteral("splitv"));
    addButton(kSplitHorizontally, "view-split-top-bottom", QStringLiteral("splith"));
    frame.menuBar()->setCornerWidget(this, Qt::TopRightCorner);
    Place();
}

// Worked values: 96 dpi gives 16, 120 or 144 give 24, 192 and above give 32; the 96 bound is
// inclusive, the 192 bound exclusive.
int CCtrlBtnWnd::ImageSizeFor(qreal dpi)
{
    if (dpi <= 96)
        return 16;
    return dpi < 192 ? 24 : 32;
}

// The theme icon of that name wins, and the bundled SVG under :/korvane/toolbar/ is the fallback.
// Tool tip and status tip both come from the string table entry with the same command number.
QToolButton *CCtrlBtnWnd::addButton(int command, const char *iconName, const QString &bundled)
{
    auto *button = new QToolButton(this);
    button->setProperty("korvCommand", command);
    button->setAutoRaise(true);
    // The panels keep the keyboard focus.
    button->setFocusPolicy(Qt::NoFocus);
    button->setIcon(QIcon::fromTheme(QLatin1String(iconName),
                                     QIcon(QStringLiteral(":/korvane/toolbar/%1.svg").arg(bundled))));
    button->setToolTip(CommandToolTip(command));
    button->setStatusTip(CommandPrompt(command));
    connect(button, &QToolButton::clicked, this, [this, command] {
        // Posted, as a button's command arrives once its click is over.
        QTimer::singleShot(0, &m_frame, [this, command] {
            m_frame.RunCommand(command);
            refreshStates();
        });
    });
    layout()->addWidget(button);
    m_buttons.append(button);
    return button;
}

QToolButton *CCtrlBtnWnd::Button(int command) const
{
    for (QToolButton *b : m_buttons) {
        if (b->property("korvCommand").toInt() == command)
            return b;
    }
    return nullptr;
}

void CCtrlBtnWnd::Place()
{
    // Before the frame is shown it may have no screen, so the primary screen is used, and 96 dpi
    // when there is no screen at all.
    const QScreen *s = m_frame.screen() ? m_frame.screen() : QGuiApplication::primaryScreen();
    const int image = ImageSizeFor(s ? s->logicalDotsPerInchY() : 96);
    for (QToolButton *b : m_buttons)
        b->setIconSize(QSize(image, image));
    refreshStates();
    adjustSize();
    // The menu bar lays out its corner again only when told.
    m_frame.menuBar()->adjustSize();
    m_frame.menuBar()->updateGeometry();
}

// Only the enabled flag of the router's answer is used; checked state and replacement text are
// ignored for these buttons.
void CCtrlBtnWnd::refreshStates()
{
    for (QToolButton *b : m_buttons)
        b->setEnabled(m_frame.Router().Update(b->property("korvCommand").toInt()).enabled);
}

// The base handler runs first, then the states are reread so the buttons match the router whenever
// they appear.
void CCtrlBtnWnd::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refreshStates();
}

} // namespace korv
