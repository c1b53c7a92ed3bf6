#include "mainframe/mainframe.h"

#include "companion/msgbox.h"
#include "companion/policies.h"
#include "companion/strings.h"
#include "mainframe/appservices.h"
#include "mainframe/commands.h"
#include "settings/appopts.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QSystemTrayIcon>
#include <QVBoxLayout>
#include <unistd.h>

namespace korv {

namespace {

struct MenuItem
{
    int id;
    const char *text; // the part after '\t' is the key hint
};

struct MenuDef
{
    const char *title;
    std::initializer_list<MenuItem> items;
};

} // namespace

CMainFrame::CMainFrame(AppServices &app)
    : m_app(app)
{
    setObjectName(QStringLiteral("CMainFrame"));
    m_frameOpts.Load();
    // Full screen is re-entered by the window itself; the stored bit only says it was on.
    m_frameOpts.Set(BoolOpts::Mask(FrameOpts::FullScreen), false);
    m_active = m_frameOpts.IsOn(FrameOpts::SecondPanelActive) ? 1 : 0;

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    m_splitter = new QSplitter(m_frameOpts.IsOn(FrameOpts::SideBySide) ? Qt::Horizontal : Qt::Vertical, central);
    m_splitter->setChildrenCollapsible(false);
    for (int i = 0; i < 2; ++i) {
        auto *pane = new QWidget(m_splitter);
        pane->setObjectName(QStringLiteral("pane%1").arg(i));
        auto *paneLayout = new QVBoxLayout(pane);
        paneLayout->setContentsMargins(2, 2, 2, 2);
        m_paneTitles[size_t(i)] = new QLabel(pane);
        m_paneTitles[size_t(i)]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_paneTitles[size_t(i)]->setAutoFillBackground(true);
        paneLayout->addWidget(m_paneTitles[size_t(i)]);
        auto *body = new QWidget(pane);
        body->setBackgroundRole(QPalette::Base);
        body->setAutoFillBackground(true);
        paneLayout->addWidget(body, 1);
        m_splitter->addWidget(pane);
    }
    layout->addWidget(m_splitter);
    setCentralWidget(central);

    buildMenus();
    updateTitle();

    const QRect avail = screen() ? screen()->availableGeometry() : QRect(0, 0, 1280, 800);
    resize(qMin(1100, avail.width() * 4 / 5), qMin(700, avail.height() * 4 / 5));
    move(avail.center() - rect().center());
}

CMainFrame::~CMainFrame() = default;

void CMainFrame::buildMenus()
{
    const MenuDef menus[] = {
        {"&Folder", {{cmd::AppExit, "E&xit\tAlt+F4"}}},
        {"&Command", {}},
        {"&Prompt", {}},
        {"&View", {{cmd::ImportSettings, "I&mport Settings..."}, {cmd::ExportSettings, "E&xport Settings..."}}},
        {"&Tools", {}},
        {"P&anel", {}},
        {"&Help", {{cmd::UnhideMessages, "Un&hide messages..."}}},
    };
    for (const MenuDef &m : menus) {
        QMenu *menu = menuBar()->addMenu(QString::fromUtf8(m.title));
        for (const MenuItem &item : m.items) {
            QAction *a = menu->addAction(QString::fromUtf8(item.text));
            const int id = item.id;
            a->setData(id);
            connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
        }
        menu->setEnabled(!menu->isEmpty());
    }
}

void CMainFrame::OnCommand(int id)
{
    switch (id) {
    case cmd::AppExit:
        close();
        return;
    case cmd::TrayRestore:
        RestoreFromTray();
        return;
    default:
        if (m_app.IsAppCommand(id))
            m_app.OnAppCommand(id);
        return;
    }
}

void CMainFrame::updateTitle()
{
    QString title = QStringLiteral("Korvane");
    if (::geteuid() == 0)
        title.prepend(QStringLiteral("Administrator: "));
    if (windowTitle() != title)
        setWindowTitle(title);
}

void CMainFrame::ApplySettings()
{
    updateTitle();
}

void CMainFrame::SetPaneFolder(int pane, const QString &folder, const QString &select)
{
    if (pane < 0 || pane > 1)
        return;
    m_paneFolders[size_t(pane)] = folder;
    m_paneSelect[size_t(pane)] = select;
    QString text = folder.isEmpty() ? QString() : folder;
    if (!select.isEmpty())
        text += QStringLiteral("  [") + select + QLatin1Char(']');
    m_paneTitles[size_t(pane)]->setText(text);
}

QString CMainFrame::PaneFolder(int pane) const
{
    return (pane == 0 || pane == 1) ? m_paneFolders[size_t(pane)] : QString();
}

void CMainFrame::ApplyShowState(Show state)
{
    switch (state) {
    case Show::Minimized:
        showMinimized();
        break;
    case Show::Maximized:
        showMaximized();
        break;
    case Show::Iconized:
        Iconize();
        break;
    case Show::Normal:
        if (isMinimized() || IsIconized())
            BringToFront();
        else
            show();
        break;
    }
}

bool CMainFrame::IsIconized() const
{
    return m_tray && m_tray->isVisible();
}

void CMainFrame::Iconize()
{
    // Without a notification area a hidden window could never be reached again: minimize instead.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        showMinimized();
        return;
    }
    if (!m_tray) {
        m_tray = new QSystemTrayIcon(windowIcon(), this);
        m_tray->setToolTip(QStringLiteral("Korvane"));
        connect(m_tray, &QSystemTrayIcon::activated, this, [this] { OnCommand(cmd::TrayRestore); });
    }
    m_tray->show();
    hide();
}

void CMainFrame::RestoreFromTray()
{
    if (m_tray)
        m_tray->hide();
    BringToFront();
}

void CMainFrame::BringToFront()
{
    if (IsIconized())
        m_tray->hide();
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

bool CMainFrame::CanClose()
{
    if (m_ready && m_app.GetPolicies().IsOn(QStringLiteral("DisableMenuFolderExit"), 1))
        return false;
    if (!isHidden())
        BringToFront();
    if (m_app.Opts().IsOn(AppOpts::ConfirmExit) && !m_app.IsRestarting()) {
        if (MsgFmt(this, 2009, MB_YESNO | MB_ICONQUESTION, {QStringLiteral("Korvane")}) != IDYES)
            return false;
    }
    return true;
}

void CMainFrame::closeEvent(QCloseEvent *event)
{
    if (!CanClose()) {
        // A refused close must not leave a restart armed for some later, ordinary exit.
        m_app.CancelRestart();
        event->ignore();
        return;
    }
    if (!m_app.Opts().IsOn(AppOpts::NoConnectionMessages))
        m_app.OpenPleaseWait(true);
    storeLayout();
    if (m_tray)
        m_tray->hide();
    event->accept();
    Q_EMIT closed();
}

void CMainFrame::storeLayout()
{
    m_frameOpts.Set(BoolOpts::Mask(FrameOpts::SecondPanelActive), m_active == 1);
    m_frameOpts.Store();
}

} // namespace korv
