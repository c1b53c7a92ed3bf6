/*
 * Shows a system tray icon whose menu entries and clicks report restore or exit through the
 * callback given to Show. The tray object and its menu are created on the first Show and kept for
 * later ones; Hide only hides them.
 */
#include "mainframe/trayicon.h"

#include "companion/strings.h"
#include "mainframe/commands.h"
#include "mainframe/strids.h"

#include <QMenu>
#include <QSystemTrayIcon>

namespace korv {

SystemNotificationIcon::SystemNotificationIcon(QIcon icon, QString toolTip)
    : m_icon(std::move(icon))
    , m_toolTip(std::move(toolTip))
{
}

SystemNotificationIcon::~SystemNotificationIcon() = default;

bool SystemNotificationIcon::Available() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void SystemNotificationIcon::Show(std::function<void(int)> onCommand)
{
    // Replaced on every Show, so the newest callback receives the commands even though the
    // connections below are made only once.
    m_onCommand = std::move(onCommand);
    if (!m_tray) {
        m_tray = std::make_unique<QSystemTrayIcon>(m_icon);
        m_tray->setToolTip(m_toolTip);
        m_menu = std::make_unique<QMenu>();
        QAction *restore = m_menu->addAction(ResStr(IDS_TRAY_RESTORE));
        m_menu->setDefaultAction(restore);
        m_menu->addSeparator();
        QAction *exit = m_menu->addAction(ResStr(IDS_TRAY_EXIT));
        QObject::connect(restore, &QAction::triggered, [this] { if (m_onCommand) m_onCommand(cmd::TrayRestore); });
        QObject::connect(exit, &QAction::triggered, [this] { if (m_onCommand) m_onCommand(cmd::TrayExit); });
        // The tray icon does not take ownership of the menu, so m_menu keeps it alive.
        m_tray->setContextMenu(m_menu.get());
        QObject::connect(m_tray.get(), &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason r) {
            // A single or double click restores the window; the context click shows the menu
            // instead.
            if ((r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick) && m_onCommand)
                m_onCommand(cmd::TrayRestore);
        });
    }
    m_tray->show();
}

void SystemNotificationIcon::Hide()
{
    if (m_tray)
        m_tray->hide();
}

bool SystemNotificationIcon::IsShown() const
{
    return m_tray && m_tray->isVisible();
}

} // namespace korv
