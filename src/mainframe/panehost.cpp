/*
 * A simple panel with a one-line title over an empty body. It shows the startup folder and the
 * item to select, and marks itself active by switching the title to highlight colors. Clicks or
 * focus on either part emit activationRequested while the pane is inactive. Font and colors from
 * the settings apply to the body alone. SetStartupFolder and SetActive both redraw the title
 * through updateTitle.
 */
#include "mainframe/panehost.h"

#include "mainframe/colorref.h"

#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace korv {

PlaceholderPane::PlaceholderPane(QWidget *parent)
    : PaneHost(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_title = new QLabel(this);
    m_title->setAutoFillBackground(true);
    m_title->setContentsMargins(4, 2, 4, 2);
    m_title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_title);
    m_body = new QWidget(this);
    m_body->setBackgroundRole(QPalette::Base);
    m_body->setAutoFillBackground(true);
    m_body->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(m_body, 1);
    // Focus given to the pane goes to the body, which is the widget that accepts strong focus.
    setFocusProxy(m_body);
    // Both parts are watched, so a click on the title also asks for activation.
    m_title->installEventFilter(this);
    m_body->installEventFilter(this);
    updateTitle();
}

void PlaceholderPane::SetStartupFolder(const QString &folder, const QString &select)
{
    m_folder = folder;
    m_select = select;
    updateTitle();
}

QString PlaceholderPane::DisplayName() const
{
    if (m_folder.isEmpty())
        return {};
    // Example: "/home/u/docs" gives "docs". A root such as "/" has an empty dirName, so the folder
    // itself is returned.
    const QString name = QDir(m_folder).dirName();
    return name.isEmpty() ? m_folder : name;
}

void PlaceholderPane::SetActive(bool active, bool takeFocus)
{
    m_active = active;
    updateTitle();
    // Focus is taken only when the pane becomes active and the caller asks for it.
    if (active && takeFocus)
        m_body->setFocus(Qt::OtherFocusReason);
}

void PlaceholderPane::ApplyFontAndColors(const QString &font, quint32 textColor, quint32 bkgColor)
{
    QFont f;
    // An empty or unparsable font string falls back to the default font.
    if (font.isEmpty() || !f.fromString(font))
        f = QFont();
    m_body->setFont(f);
    // A fresh palette each time, so a color that returns to the system value also drops any
    // earlier custom color.
    QPalette pal;
    if (textColor != kSystemColorRef)
        pal.setColor(QPalette::Text, FromColorRef(textColor));
    if (bkgColor != kSystemColorRef)
        pal.setColor(QPalette::Base, FromColorRef(bkgColor));
    m_body->setPalette(pal);
}

bool PlaceholderPane::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::FocusIn) {
        // Emitted only while inactive, so repeated clicks on the active pane send nothing.
        if (!m_active)
            Q_EMIT activationRequested();
    }
    // The event is never swallowed here. It goes on to the base filter and the widget.
    return PaneHost::eventFilter(watched, event);
}

void PlaceholderPane::updateTitle()
{
    QString text = m_folder;
    // Example: folder "/data" with select "a.txt" shows "/data  [a.txt]".
    if (!m_select.isEmpty())
        text += QStringLiteral("  [") + m_select + QLatin1Char(']');
    m_title->setText(text.isEmpty() ? QStringLiteral(" ") : text);
    m_title->setBackgroundRole(m_active ? QPalette::Highlight : QPalette::Window);
    m_title->setForegroundRole(m_active ? QPalette::HighlightedText : QPalette::WindowText);
}

} // namespace korv
