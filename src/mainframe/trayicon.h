#pragma once

#include <QIcon>
#include <QString>
#include <functional>
#include <memory>

class QSystemTrayIcon;
class QMenu;

namespace korv {

// The icon in the notification area that stands for an iconized main window. Where the desktop has
// no notification area the window must not be hidden, so callers ask Available() first.
class NotificationIcon
{
public:
    virtual ~NotificationIcon() = default;
    virtual bool Available() const = 0;
    // Shows the icon; `onCommand` receives 59395 (restore) or 59396 (exit).
    virtual void Show(std::function<void(int)> onCommand) = 0;
    virtual void Hide() = 0;
    virtual bool IsShown() const = 0;
};

// The desktop's own notification area.
class SystemNotificationIcon : public NotificationIcon
{
public:
    SystemNotificationIcon(QIcon icon, QString toolTip);
    ~SystemNotificationIcon() override;

    bool Available() const override;
    void Show(std::function<void(int)> onCommand) override;
    void Hide() override;
    bool IsShown() const override;

private:
    QIcon m_icon;
    QString m_toolTip;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    std::unique_ptr<QMenu> m_menu;
    std::function<void(int)> m_onCommand;
};

} // namespace korv
