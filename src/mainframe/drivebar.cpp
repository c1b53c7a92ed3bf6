#include "mainframe/drivebar.h"

#include "companion/regkey.h"
#include "companion/shell/mountwatcher.h"
#include "companion/visiblename.h"
#include "mainframe/commands.h"
#include "mainframe/dynranges.h"
#include "settings/appopts.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QStylePainter>
#include <QScreen>
#include <QStyleOptionToolButton>
#include <QToolButton>

#include <utility>

namespace korv {

namespace {

constexpr char kStoreKey[] = "DriveBar";

// A drive button: the toolbar's own button face with the drive's image at its left and the
// volume's short name beside it. The name is longer than a drive letter ever was, so it gets a
// place of its own instead of being written over the image, where it could not be read.
class DriveButtonWidget : public QToolButton
{
public:
    DriveButtonWidget(const QString &label, const QFont &font, int image, QWidget *parent)
        : QToolButton(parent), m_font(font), m_image(image)
    {
        // The text is for accessibility and tests; paintEvent draws it in the bar's font.
        setText(label);
        const QFontMetrics fm(m_font);
        const int side = image + 7;
        // Wider only where the label needs it; very long names are cut with an ellipsis.
        setFixedSize(qBound(side, labelX() + fm.horizontalAdvance(label) + kMargin, labelX() + kMaxLabel + kMargin), side);
    }

protected:
    static constexpr int kMargin = 4;
    static constexpr int kGap = 3;
    static constexpr int kMaxLabel = 96;

    int labelX() const { return kMargin - 1 + m_image + kGap; }

    void paintEvent(QPaintEvent *) override
    {
        QStylePainter p(this);
        QStyleOptionToolButton opt;
        initStyleOption(&opt);
        opt.icon = QIcon();
        opt.text.clear();
        p.drawComplexControl(QStyle::CC_ToolButton, opt);
        // Pressed buttons draw their contents shifted, and the label goes with them.
        const int dx = isDown() || isChecked() ? 1 : 0;
        const int top = (height() - m_image) / 2 + dx;
        p.drawPixmap(kMargin - 1 + dx, top,
                     icon().pixmap(QSize(m_image, m_image), isEnabled() ? QIcon::Normal : QIcon::Disabled));
        p.setFont(m_font);
        const QFontMetrics fm(m_font);
        const QRect r = rect().adjusted(labelX() + dx, dx, -kMargin + dx, dx);
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(text(), Qt::ElideRight, r.width()));
    }

private:
    QFont m_font;
    int m_image;
};

bool isFloppy(const MountEntry &mount)
{
    return mount.source.startsWith("/dev/fd");
}

} // namespace

int DriveImageIndex(DriveType type, const MountEntry &mount)
{
    switch (type) {
    case DriveType::Removable:
        return isFloppy(mount) ? 0 : 5;
    case DriveType::Fixed:
        return 1;
    case DriveType::Remote:
        return 2;
    case DriveType::CdRom:
        return 3;
    case DriveType::RamDisk:
        return 4;
    default:
        return -1;
    }
}

QString DriveIconName(int image)
{
    static const char *const names[] = {"media-floppy", "drive-harddisk", "folder-remote",
                                        "drive-optical", "media-flash", "drive-removable-media"};
    return (image >= 0 && image < 6) ? QLatin1String(names[image]) : QStringLiteral("drive-harddisk");
}

QString DriveShortName(const QByteArray &mountPoint)
{
    const QByteArray trimmed = mountPoint.endsWith('/') && mountPoint.size() > 1 ? mountPoint.chopped(1) : mountPoint;
    if (trimmed.isEmpty() || trimmed == "/")
        return QStringLiteral("/");
    return QFile::decodeName(trimmed.mid(trimmed.lastIndexOf('/') + 1));
}

QString DriveValueName(const QByteArray &mountPoint)
{
    return QString::fromLatin1(mountPoint.toPercentEncoding());
}

DriveBar::DriveBar(AppOpts &opts, bool panel, QWidget *parent)
    : QToolBar(panel ? QStringLiteral("Panel drive bar") : QStringLiteral("Drive bar"), parent)
    , m_opts(opts)
    , m_panel(panel)
{
    setMovable(!panel);
    setFloatable(false);
    // The bar has its own menu; the main window's bar menu would hide the drive items.
    setContextMenuPolicy(Qt::DefaultContextMenu);
    connect(&MountWatcher::instance(), &MountWatcher::changed, this, [this] {
        if (!m_mounts)
            Fill();
    });
}

DriveBar::~DriveBar() = default;

void DriveBar::SetMountSource(std::function<QList<MountEntry>()> source)
{
    m_mounts = std::move(source);
}

QList<MountEntry> DriveBar::mounts() const
{
    // Read afresh: a refresh asked for by the user may come before the watcher's notice.
    return m_mounts ? m_mounts() : currentMounts();
}

int DriveBar::ImageSize() const
{
    const quint32 size = m_opts.Num(m_panel ? AppOpts::PanelToolbarSize : AppOpts::ToolbarSize);
    return size == 0 ? 16 : size == 2 ? 32 : 24;
}

void DriveBar::buildFont()
{
    m_font = QApplication::font(this);
    const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    const qreal dpi = s ? s->logicalDotsPerInchY() : 96;
    m_font.setPointSize(dpi >= 192 ? 6 : dpi >= 120 ? 7 : 8);
    if (m_opts.opts2().IsOn(AppOpts2::DriveBarDisplayToggle))
        m_font.setWeight(QFont::Bold);
    m_font.setStyleStrategy(QFont::PreferAntialias);
}

void DriveBar::Fill()
{
    buildFont();
    const int image = ImageSize();
    setIconSize(QSize(image, image));
    for (Button &b : m_buttons)
        delete b.action;
    m_buttons.clear();

    const bool flat = !m_opts.IsOn(AppOpts::ToolbarNotFlat);
    for (const Volume &v : VolumeTable::instance().Volumes(mounts())) {
        const int img = DriveImageIndex(v.type, v.mount);
        const std::optional<int> id = dyn::kDriveButtons.Id(v.index);
        const std::optional<PIDL> root = PIDL::fromNativePath(v.mount.mountPoint);
        if (img < 0 || !id || !root)
            continue;
        // "/" as a name says little and is easily lost: the root volume goes by its own name.
        const QString label = VisibleName(v.mount.mountPoint == "/" ? v.displayName : DriveShortName(v.mount.mountPoint));
        auto *w = new DriveButtonWidget(label, m_font, image, this);
        const QString symbolic = DriveIconName(img) + QStringLiteral("-symbolic");
        w->setIcon(flat && QIcon::hasThemeIcon(symbolic)
                       ? QIcon::fromTheme(symbolic)
                       : QIcon::fromTheme(DriveIconName(img), QIcon::fromTheme(QStringLiteral("drive-harddisk"))));
        w->setIconSize(QSize(image, image));
        w->setCheckable(true);
        w->setFocusPolicy(Qt::NoFocus);
        const int cmd = *id;
        connect(w, &QToolButton::clicked, this, [this, cmd] {
            // The check mark shows the active panel's drive, not the last click.
            SetCurrentDrive(m_currentDrive);
            const Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
            Q_EMIT buttonCommand(cmd, mods & Qt::ShiftModifier, mods & Qt::AltModifier);
        });
        QAction *action = addWidget(w);
        // After adding: the tool bar makes every tool button it takes raise on hover.
        w->setAutoRaise(flat);
        m_buttons.push_back(Button{v, img, *root, *root, w, action});
        w->setToolTip(ButtonText(cmd));
        w->setStatusTip(ButtonText(cmd));
    }
    loadRemembered();
    SetCurrentDrive(m_currentDrive);
    Q_EMIT filled();
}

const DriveBar::Button *DriveBar::ButtonOf(int id) const
{
    for (const Button &b : m_buttons) {
        if (dyn::kDriveButtons.Id(b.volume.index) == id)
            return &b;
    }
    return nullptr;
}

DriveBar::Button *DriveBar::buttonOf(int id)
{
    return const_cast<Button *>(std::as_const(*this).ButtonOf(id));
}

QToolButton *DriveBar::ButtonWidget(int id) const
{
    const Button *b = ButtonOf(id);
    return b ? b->widget : nullptr;
}

int DriveBar::DriveOf(const PIDL &folder) const
{
    const QByteArray path = folder.toNativePath();
    if (path.isEmpty())
        return -1;
    return VolumeTable::instance().DriveOf(path, mounts());
}

void DriveBar::Remember(const PIDL &folder, int drive)
{
    Button *b = buttonOf(dyn::kDriveButtons.Id(drive).value_or(-1));
    // Only a folder of that very volume: a folder of a volume mounted inside it is not its own.
    if (!b || DriveOf(folder) != drive)
        return;
    b->remembered = folder;
    storeRemembered(*b);
}

void DriveBar::loadRemembered()
{
    RegKey key;
    if (!key.OpenApp(QLatin1String(kStoreKey), false))
        return;
    for (Button &b : m_buttons) {
        const std::optional<QByteArray> data = key.QueryBinary(DriveValueName(b.volume.mount.mountPoint));
        if (!data)
            continue;
        const std::optional<PIDL> folder = PIDL::FromPersisted(*data);
        // A stored folder that is not on this volume any more (another file system mounted in
        // between) is not taken.
        if (folder && DriveOf(*folder) == b.volume.index)
            b.remembered = *folder;
    }
}

void DriveBar::storeRemembered(const Button &b) const
{
    RegKey key;
    if (key.OpenApp(QLatin1String(kStoreKey), true))
        key.SetBinary(DriveValueName(b.volume.mount.mountPoint), b.remembered.Persist());
}

void DriveBar::SetCurrentDrive(int drive)
{
    m_currentDrive = drive;
    for (Button &b : m_buttons)
        b.widget->setChecked(b.volume.index == drive);
}

std::optional<PIDL> DriveBar::Target(int id, bool root) const
{
    if (m_targetSource && m_targetSource != this) {
        if (std::optional<PIDL> target = m_targetSource->Target(id, root))
            return target;
    }
    const Button *b = ButtonOf(id);
    if (!b)
        return std::nullopt;
    if (root)
        return b->root;
    const QString path = b->remembered.toPath();
    if (!path.isEmpty() && QFileInfo(path).isDir())
        return b->remembered;
    return b->root;
}

std::optional<PIDL> DriveBar::RememberedFolder(int id) const
{
    if (m_targetSource && m_targetSource != this) {
        if (std::optional<PIDL> target = m_targetSource->RememberedFolder(id))
            return target;
    }
    const Button *b = ButtonOf(id);
    if (!b)
        return std::nullopt;
    return b->remembered.isDesktop() ? b->root : b->remembered;
}

QString DriveBar::ButtonText(int id) const
{
    const Button *b = ButtonOf(id);
    if (!b)
        return {};
    return VisibleName(QStringLiteral("%1 (%2)").arg(b->volume.displayName, QFile::decodeName(b->volume.mount.mountPoint)));
}

void DriveBar::SetCommandFlags(bool passive, bool root)
{
    m_passiveFlag = passive;
    m_rootFlag = root;
}

std::pair<bool, bool> DriveBar::TakeCommandFlags()
{
    const std::pair<bool, bool> flags{m_passiveFlag, m_rootFlag};
    m_passiveFlag = m_rootFlag = false;
    return flags;
}

void DriveBar::post(int id)
{
    if (m_post)
        m_post(id);
}

QAction *DriveBar::runMenu(QMenu *menu, const QPoint &pos)
{
    return m_runMenu ? m_runMenu(menu, pos) : menu->exec(pos);
}

void DriveBar::contextMenuEvent(QContextMenuEvent *event)
{
    int id = -1;
    for (const Button &b : m_buttons) {
        if (b.widget->geometry().contains(event->pos()))
            id = dyn::kDriveButtons.Id(b.volume.index).value_or(-1);
    }
    QMenu *menu = BuildContextMenu(id, this);
    QAction *chosen = runMenu(menu, event->globalPos());
    const int item = chosen ? chosen->data().toInt() : 0;
    menu->deleteLater();
    if (item)
        RunMenuItem(id, item);
}

} // namespace korv
