// The drive bars: buttons from a mount table, remembered folders and their store, where a button
// leads, the context menu, ejecting, and the main window's drive-bar commands with their policies.
#include "companion/msgbox.h"
#include "companion/regkey.h"
#include "companion/shell/mountwatcher.h"
#include "fakeapp.h"
#include "mainframe/drivebar.h"
#include "mainframe/mainframe.h"
#include "mainframe/panehost.h"
#include "testmain.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <sched.h>
#include <sys/mount.h>

using namespace korv;
using namespace korv::test;

namespace {

// Builds one line in the kernel's mountinfo layout: mount id, parent id, device, root, mount
// point, options, an optional field, the "-" separator, file-system type, source and super
// options. Spaces in the mount point become "\040", as the kernel writes them. For example,
// mountLine(3, "/media/me/STICK", "vfat", "/dev/zz2") gives "3 1 0:1 / /media/me/STICK rw shared:1
// - vfat /dev/zz2 rw\n".
QByteArray mountLine(int id, const QByteArray &point, const char *fsType, const char *source)
{
    QByteArray escaped = point;
    escaped.replace(" ", "\\040");
    return QByteArray::number(id) + " 1 0:1 / " + escaped + " rw shared:1 - " + fsType + ' ' + source + " rw\n";
}

// The command number of a mount point's button is 39000 plus the index VolumeTable gives that
// volume; -1 means no volume has that point.
int idOf(const QList<MountEntry> &mounts, const QByteArray &point)
{
    for (const Volume &v : VolumeTable::instance().Volumes(mounts)) {
        if (v.mount.mountPoint == point)
            return 39000 + v.index;
    }
    return -1;
}

// Every item of a menu and its submenus, by command number.
QHash<int, QAction *> itemsOf(QMenu *menu)
{
    // Walks submenus recursively into one flat map and skips separators; a later item with the
    // same number replaces an earlier one.
    QHash<int, QAction *> out;
    for (QAction *a : menu->actions()) {
        if (a->menu())
            out.insert(itemsOf(a->menu()));
        else if (!a->isSeparator())
            out.insert(a->data().toInt(), a);
    }
    return out;
}

} // namespace

// Each test gets a fresh store, fake app, temporary folder and mount table from init, and cleanup
// drops them again. Bars read the mount table text through makeBar, not the system's table.
class TestDriveBar : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempStore> m_store;
    // Built from the temporary store, so settings written by a test land there.
    std::unique_ptr<FakeApp> m_app;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Mount table text in mountinfo layout. A test may append lines before calling makeBar, and
    // that bar sees them.
    QByteArray m_table;
    // True only when both the private namespace and the recursive private remount succeeded; the
    // real-mount test skips otherwise.
    bool m_privateMounts = false;

    // Mount point of the volume backed by the temporary folder, so its remembered folders exist on
    // disk.
    QByteArray vol() const { return QFile::encodeName(m_dir->filePath(QStringLiteral("vol"))); }
    QList<MountEntry> mounts() const { return parseMountInfo(m_table); }
    // The table is copied into the source lambda, so later changes to m_table do not reach this
    // bar. The source is set before Fill, so the buttons come from the fake table.
    std::unique_ptr<DriveBar> makeBar(bool panel = false)
    {
        auto bar = std::make_unique<DriveBar>(m_app->Opts(), panel);
        const QByteArray table = m_table;
        bar->SetMountSource([table] { return parseMountInfo(table); });
        bar->Fill();
        return bar;
    }
    // The item id for a path under the temporary folder, used to compare with Target's result.
    PIDL pidl(const QString &rel) const { return *PIDL::fromPath(m_dir->filePath(rel)); }

private Q_SLOTS:
    // MS_REC | MS_PRIVATE stops mount events from propagating between this namespace and the one
    // it was split from, in either direction.
    void initTestCase()
    {
        // A private mount namespace, so that nothing these tests mount is seen outside them. It
        // comes before any bar: the shared mount watcher reads the namespace it was opened in.
        m_privateMounts = ::unshare(CLONE_NEWNS) == 0
            && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }
    // The app is made from the store, so the store must exist first; the two folders give the
    // volume a deep folder to remember and a folder outside it.
    void init()
    {
        m_store = std::make_unique<TempStore>();
        m_app = std::make_unique<FakeApp>(*m_store);
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("vol/data/deep"))));
        QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("other"))));
        // Eight mounts: root, the temporary volume, a removable stick, an optical drive, a network
        // share, a ram disk, a floppy and /proc. Each kind of button is represented, plus one
        // entry that gets no button.
        m_table = mountLine(1, "/", "ext4", "/dev/zz0") + mountLine(2, vol(), "ext4", "/dev/zz1")
            + mountLine(3, "/media/me/STICK", "vfat", "/dev/zz2") + mountLine(4, "/mnt/cd", "iso9660", "/dev/sr0")
            + mountLine(5, "/srv/nas", "nfs4", "nas:/export") + mountLine(6, "/mnt/ram", "tmpfs", "tmpfs")
            + mountLine(7, "/media/fd", "vfat", "/dev/fd0") + mountLine(8, "/proc", "proc", "proc");
    }
    // The responder is cleared so a lambda holding a finished test's locals is never called again.
    // The rest goes in the reverse order of init, the app before the store it was built from.
    void cleanup()
    {
        setMsgResponder({});
        m_app.reset();
        m_store.reset();
        m_dir.reset();
    }

    // The image column, as the rows give it: floppy 0, fixed 1, network 2, optical 3, ram disk 4,
    // removable 5. The short name is the last path component, or "/" for root. Only root shows
    // another text on its button.
    void buttonsPerKind_data()
    {
        QTest::addColumn<QByteArray>("point");
        QTest::addColumn<int>("image");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("shown"); // on the button
        QTest::newRow("root, fixed") << QByteArray("/") << 1 << QStringLiteral("/") << QStringLiteral("File System");
        QTest::newRow("removable") << QByteArray("/media/me/STICK") << 5 << QStringLiteral("STICK") << QStringLiteral("STICK");
        QTest::newRow("optical") << QByteArray("/mnt/cd") << 3 << QStringLiteral("cd") << QStringLiteral("cd");
        QTest::newRow("network") << QByteArray("/srv/nas") << 2 << QStringLiteral("nas") << QStringLiteral("nas");
        QTest::newRow("ram disk") << QByteArray("/mnt/ram") << 4 << QStringLiteral("ram") << QStringLiteral("ram");
        QTest::newRow("floppy") << QByteArray("/media/fd") << 0 << QStringLiteral("fd") << QStringLiteral("fd");
    }
    // Each row checks one volume's button: its image, short name, tooltip, size and label.
    void buttonsPerKind()
    {
        QFETCH(QByteArray, point);
        QFETCH(int, image);
        QFETCH(QString, label);
        QFETCH(QString, shown);
        auto bar = makeBar();
        QCOMPARE(int(bar->Buttons().size()), 7); // proc is no drive
        const int id = idOf(mounts(), point);
        const DriveBar::Button *b = bar->ButtonOf(id);
        QVERIFY(b);
        QCOMPARE(b->image, image);
        QCOMPARE(DriveShortName(point), label);
        // The tooltip and the full button text both carry the mount point itself.
        QVERIFY(bar->ButtonText(id).contains(QFile::decodeName(point)));
        QCOMPARE(b->widget->toolTip(), bar->ButtonText(id));
        // Buttons are 7 pixels beyond the image (24 by default on the main bar).
        QCOMPARE(b->widget->height(), 31);
        // The label has a place of its own beside the image, never over it.
        QCOMPARE(b->widget->text(), shown);
        // The width is at least the square image area (31) plus the label's advance in the bar's
        // label font. With the label beside the image, a wider label can only make the button
        // wider.
        QVERIFY(b->widget->width() >= 31 + QFontMetrics(bar->LabelFont()).horizontalAdvance(shown));
    }

    // The setting 0, 1 or 2 selects 16, 24 or 32 pixels. The main bar reads ToolbarSize and a
    // panel bar reads PanelToolbarSize.
    void imageSizeFollowsSettings_data()
    {
        QTest::addColumn<bool>("panel");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("pixels");
        QTest::newRow("main small") << false << 0 << 16;
        QTest::newRow("main large") << false << 2 << 32;
        QTest::newRow("panel medium") << true << 1 << 24;
        QTest::newRow("panel large") << true << 2 << 32;
    }
    void imageSizeFollowsSettings()
    {
        QFETCH(bool, panel);
        QFETCH(int, size);
        QFETCH(int, pixels);
        // The other bar's setting must not matter.
        m_app->Opts().SetNum(panel ? AppOpts::ToolbarSize : AppOpts::PanelToolbarSize, size == 2 ? 0 : 2);
        // The bar's own setting, written after the other so that only this value can explain the
        // result.
        m_app->Opts().SetNum(panel ? AppOpts::PanelToolbarSize : AppOpts::ToolbarSize, quint32(size));
        auto bar = makeBar(panel);
        QCOMPARE(bar->ImageSize(), pixels);
        // For example, large (2) gives 32 pixels and a 39-pixel button.
        QCOMPARE(bar->Buttons().front().widget->height(), pixels + 7);
    }

    // Remembering a folder, keeping it per drive, and reading it back in a later bar.
    void rememberedFolderAndStore()
    {
        const int id = idOf(mounts(), vol());
        // The drive number that Remember takes is the volume's index, the button id without its
        // 39000 base.
        const int drive = id - 39000;
        {
            // This bar ends with the block, so the store is checked, and read back by a second
            // bar, only after it is gone.
            auto bar = makeBar();
            // With nothing remembered yet, the target is the volume's mount point.
            QCOMPARE(*bar->Target(id, false), pidl(QStringLiteral("vol")));
            bar->Remember(pidl(QStringLiteral("vol/data/deep")), drive);
            QCOMPARE(*bar->Target(id, false), pidl(QStringLiteral("vol/data/deep")));
            // A folder of another volume is not this drive's.
            bar->Remember(pidl(QStringLiteral("other")), drive);
            QCOMPARE(*bar->Target(id, false), pidl(QStringLiteral("vol/data/deep")));
        }
        RegKey key;
        // The value must already exist, so opening is done without creating the key.
        QVERIFY(key.OpenApp(QStringLiteral("DriveBar"), false));
        QVERIFY(key.QueryBinary(DriveValueName(vol())).has_value());
        // A new bar (another start) reads it back.
        auto again = makeBar(true);
        QCOMPARE(*again->Target(id, false), pidl(QStringLiteral("vol/data/deep")));
    }

    // Stored values are checked when a bar reads them: a folder on another volume and bytes that
    // do not parse both fall back to the volume's mount point.
    void storedFolderOfAnotherVolumeIgnored()
    {
        RegKey key;
        QVERIFY(key.OpenApp(QStringLiteral("DriveBar"), true));
        key.SetBinary(DriveValueName(vol()), pidl(QStringLiteral("other")).Persist());
        // Ten bytes that are no persisted item id.
        key.SetBinary(DriveValueName("/srv/nas"), QByteArray("\xff\xff garbage", 10));
        auto bar = makeBar();
        QCOMPARE(*bar->Target(idOf(mounts(), vol()), false), pidl(QStringLiteral("vol")));
        QCOMPARE(*bar->Target(idOf(mounts(), "/srv/nas"), false), *PIDL::fromPath(QStringLiteral("/srv/nas")));
    }

    // Which folder a button leads to: the remembered one, the volume root when that folder has
    // gone, or the root when the root flag is set.
    void targetRule_data()
    {
        QTest::addColumn<bool>("deleteRemembered");
        QTest::addColumn<bool>("root");
        QTest::addColumn<QString>("expected");
        QTest::newRow("remembered") << false << false << QStringLiteral("vol/data/deep");
        QTest::newRow("remembered deleted") << true << false << QStringLiteral("vol");
        QTest::newRow("root flag") << false << true << QStringLiteral("vol");
    }
    void targetRule()
    {
        QFETCH(bool, deleteRemembered);
        QFETCH(bool, root);
        QFETCH(QString, expected);
        // Each row remembers the same deep folder, and only the row's flags differ.
        auto bar = makeBar();
        const int id = idOf(mounts(), vol());
        bar->Remember(pidl(QStringLiteral("vol/data/deep")), id - 39000);
        // Removing the folder after Remember shows that Target looks at the disk when asked.
        if (deleteRemembered)
            QVERIFY(QDir(m_dir->filePath(QStringLiteral("vol/data/deep"))).removeRecursively());
        QCOMPARE(*bar->Target(id, root), pidl(expected));
        // 39030 is a command number no button of this table has.
        QVERIFY(!bar->Target(39030, false)); // no button
        // The menu is labelled without asking the disk (a volume whose server is gone would hold
        // it up); the click checks.
        std::unique_ptr<QMenu> menu(bar->BuildContextMenu(id, nullptr));
        QCOMPARE(menu->actions().constFirst()->text(), m_dir->filePath(QStringLiteral("vol/data/deep")));
    }

    // Only removable and optical drives get an eject item, worded "drive" or "disc" with the short
    // name.
    void contextMenuPerKind_data()
    {
        QTest::addColumn<QByteArray>("point");
        QTest::addColumn<bool>("panel");
        QTest::addColumn<QString>("ejectText");
        QTest::newRow("fixed") << QByteArray("/") << false << QString();
        QTest::newRow("network") << QByteArray("/srv/nas") << true << QString();
        QTest::newRow("removable") << QByteArray("/media/me/STICK") << false << QStringLiteral("E&ject drive STICK:");
        QTest::newRow("optical") << QByteArray("/mnt/cd") << true << QStringLiteral("E&ject disc cd:");
    }
    // What the context menu offers on each kind of bar and volume.
    void contextMenuPerKind()
    {
        QFETCH(QByteArray, point);
        QFETCH(bool, panel);
        QFETCH(QString, ejectText);
        auto bar = makeBar(panel);
        // The state source decides item states. Here 38620 is disabled, and 32848 and 38404 are
        // checked, so the test can see that the menu takes both flags from it.
        bar->SetCommandState([](int id) {
            CmdState s;
            s.enabled = id != 38620; // as when a policy or a missing tool disables it
            s.checked = id == 32848 || id == 38404;
            return s;
        });
        const int id = idOf(mounts(), point);
        std::unique_ptr<QMenu> menu(bar->BuildContextMenu(id, nullptr));
        const QHash<int, QAction *> items = itemsOf(menu.get());
        // The button's own command is the menu's default item, labelled with the mount point,
        // since nothing is remembered yet.
        QCOMPARE(menu->defaultAction(), items.value(id));
        QCOMPARE(items.value(id)->text(), QFile::decodeName(point));
        // The remembered folder is the root: no root items repeat it.
        QVERIFY(!items.contains(39061));
        QVERIFY(!items.contains(39063));
        // The passive item is offered even when the remembered folder is the root.
        QVERIFY(items.contains(39062));
        // The properties item's text begins with "Drive <short name>: ".
        QVERIFY(items.value(38418)->text().startsWith(QStringLiteral("Drive %1: ").arg(DriveShortName(point))));
        QCOMPARE(items.contains(38421), !ejectText.isEmpty());
        if (!ejectText.isEmpty())
            QCOMPARE(items.value(38421)->text(), ejectText);
        QVERIFY(!items.value(38620)->isEnabled());
        QVERIFY(items.value(38621)->isEnabled());
        // Refresh and the label-display toggle appear on both kinds of bar.
        QVERIFY(items.contains(38405));
        QVERIFY(items.contains(38419));
        // A panel bar carries 32848 and the main bar 38404, never both; the one present is the one
        // the state source marks checked.
        QCOMPARE(items.contains(32848), panel);
        QCOMPARE(items.contains(38404), !panel);
        QVERIFY(items.value(panel ? 32848 : 38404)->isChecked());
    }

    // Which menu item sets which flag on buttonCommand: 39061 root, 39062 passive, 39063 both. Row
    // 0 stands for the button's own command.
    void contextMenuRootItemsAndFlags_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<bool>("passive");
        QTest::addColumn<bool>("root");
        QTest::newRow("button") << 0 << false << false;
        QTest::newRow("root") << 39061 << false << true;
        QTest::newRow("passive") << 39062 << true << false;
        QTest::newRow("passive root") << 39063 << true << true;
    }
    // Running each menu item emits one buttonCommand carrying the flags from the data row.
    void contextMenuRootItemsAndFlags()
    {
        QFETCH(int, item);
        QFETCH(bool, passive);
        QFETCH(bool, root);
        auto bar = makeBar();
        const int id = idOf(mounts(), vol());
        // A remembered folder below the root makes the menu add the root items.
        bar->Remember(pidl(QStringLiteral("vol/data")), id - 39000);
        std::unique_ptr<QMenu> menu(bar->BuildContextMenu(id, nullptr));
        const QHash<int, QAction *> items = itemsOf(menu.get());
        // The button's own item names the remembered folder, and both root items name the mount
        // point.
        QCOMPARE(items.value(id)->text(), m_dir->filePath(QStringLiteral("vol/data")));
        QCOMPARE(items.value(39061)->text(), QFile::decodeName(vol()));
        QCOMPARE(items.value(39063)->text(), QFile::decodeName(vol()));

        QSignalSpy spy(bar.get(), &DriveBar::buttonCommand);
        // A row item of 0 runs the button's own id.
        bar->RunMenuItem(id, item ? item : id);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), id);
        QCOMPARE(spy.at(0).at(1).toBool(), passive);
        QCOMPARE(spy.at(0).at(2).toBool(), root);

        // Other items go to their owner; properties go to whoever shows them.
        QList<int> posted;
        // The poster receives the command number unchanged.
        bar->SetCommandPoster([&](int c) { posted.append(c); });
        bar->RunMenuItem(id, 38405);
        QCOMPARE(posted, QList<int>{38405});
        QList<PIDL> props;
        connect(bar.get(), &DriveBar::propertiesRequested, this, [&](const PIDL &root) { props.append(root); });
        // Properties emits propertiesRequested with the volume's root, not the remembered folder.
        bar->RunMenuItem(id, 38418);
        QCOMPARE(props, QList<PIDL>{pidl(QStringLiteral("vol"))});
    }

    // Eject refuses fixed and network volumes and unknown ids. It returns false before it runs any
    // program or announces the eject.
    void ejectRefusedForFixedAndNetwork()
    {
        auto bar = makeBar();
        QStringList ran;
        bar->SetProgramRunner([&](const QStringList &argv) {
            ran += argv;
            return QString();
        });
        QSignalSpy leaving(bar.get(), &DriveBar::aboutToEject);
        QVERIFY(!bar->Eject(idOf(mounts(), "/")));
        QVERIFY(!bar->Eject(idOf(mounts(), "/srv/nas")));
        QVERIFY(!bar->Eject(39030));
        QVERIFY(ran.isEmpty());
        QCOMPARE(leaving.size(), 0);
    }

    // Ejecting a removable drive: panels are told to leave first, then the device is unmounted and
    // powered off.
    void ejectRemovable()
    {
        auto bar = makeBar();
        QList<QStringList> ran;
        QSignalSpy leaving(bar.get(), &DriveBar::aboutToEject);
        // The runner fails while aboutToEject has not been seen, so any program run before panels
        // were told to leave makes the eject fail.
        bar->SetProgramRunner([&](const QStringList &argv) {
            // Panels must have left before the volume is touched.
            if (leaving.isEmpty())
                return QStringLiteral("panels still there");
            ran.append(argv);
            return QString();
        });
        QSignalSpy finished(bar.get(), &DriveBar::ejectFinished);
        QVERIFY(bar->Eject(idOf(mounts(), "/media/me/STICK")));
        // The programs run asynchronously; the result arrives in ejectFinished.
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QCOMPARE(leaving.size(), 1);
        QCOMPARE(leaving.at(0).at(0).toByteArray(), QByteArray("/media/me/STICK"));
        // Both calls name the source device from the mount table, not the mount point.
        const QList<QStringList> expected = {
            {QStringLiteral("udisksctl"), QStringLiteral("unmount"), QStringLiteral("-b"), QStringLiteral("/dev/zz2")},
            {QStringLiteral("udisksctl"), QStringLiteral("power-off"), QStringLiteral("-b"), QStringLiteral("/dev/zz2")},
        };
        QCOMPARE(ran, expected);
    }

    // A busy unmount offers one retry item: taking it unmounts again and succeeds, dismissing it
    // ends the eject as failed.
    void ejectInUseOffersRetry_data()
    {
        QTest::addColumn<bool>("retry");
        QTest::newRow("retried") << true;
        QTest::newRow("dismissed") << false;
    }
    void ejectInUseOffersRetry()
    {
        QFETCH(bool, retry);
        auto bar = makeBar();
        int unmounts = 0;
        // Only the first unmount reports busy, so a retry succeeds.
        bar->SetProgramRunner([&](const QStringList &argv) {
            if (argv.value(1) == QLatin1String("unmount") && ++unmounts == 1)
                return QStringLiteral("target is busy");
            return QString();
        });
        QStringList offered;
        // Stands in for the popup: returning the first action is the user taking it, nullptr is
        // the menu being dismissed.
        bar->SetMenuRunner([&](QMenu *menu, const QPoint &) -> QAction * {
            offered.append(menu->actions().constFirst()->text());
            return retry ? menu->actions().constFirst() : nullptr;
        });
        QSignalSpy finished(bar.get(), &DriveBar::ejectFinished);
        QVERIFY(bar->Eject(idOf(mounts(), "/mnt/cd")));
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.size(), 1);
        // The result follows the choice: true after a retry, false when dismissed.
        QCOMPARE(finished.at(0).at(0).toBool(), retry);
        QCOMPARE(offered, QStringList{QStringLiteral("Drive cd: is in use. Retry eject...")});
        QCOMPARE(unmounts, retry ? 2 : 1);
    }

    // A one-second udisksctl is put first on PATH, so the real programs run but take their time.
    void ejectKeepsTheWindowResponsive()
    {
        // A udisksctl that takes its time, as one writing a full stick's buffers does.
        QTemporaryDir bin;
        QFile fake(bin.filePath(QStringLiteral("udisksctl")));
        QVERIFY(fake.open(QIODevice::WriteOnly));
        fake.write("#!/bin/sh\nsleep 1\n");
        fake.close();
        // Owner execute permission is needed for the script to be run from PATH.
        fake.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin.path()) + ":/usr/bin:/bin");
        auto bar = makeBar();
        QSignalSpy finished(bar.get(), &DriveBar::ejectFinished);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(bar->Eject(idOf(mounts(), "/media/me/STICK")));
        // Eject returns well before the one-second script ends, so the wait happens outside the
        // call.
        QVERIFY(clock.elapsed() < 500);
        QVERIFY(bar->IsEjecting());
        // While ejecting, the bar sets a wait cursor as the application's override cursor; when it
        // is done, no override cursor is left.
        QCOMPARE(QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor, Qt::WaitCursor);
        // The event loop runs meanwhile: a timer fires long before the eject is done.
        bool ticked = false;
        // Records whether the eject was still running when the 20 ms timer fired.
        QTimer::singleShot(20, this, [&] { ticked = finished.isEmpty(); });
        QVERIFY(finished.wait(10000));
        // PATH is set back before the remaining checks.
        qputenv("PATH", oldPath);
        QVERIFY(ticked);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QVERIFY(!bar->IsEjecting());
        QVERIFY(!QApplication::overrideCursor());
    }

    // A tray that will not move: only the eject program fails, and its message reaches the user in
    // a single box.
    void stuckTrayIsReported()
    {
        auto bar = makeBar();
        bar->SetProgramRunner([](const QStringList &argv) {
            // Unmount and the other steps succeed, so the only error comes from eject.
            return argv.value(0) == QLatin1String("eject") ? QStringLiteral("tray stuck") : QString();
        });
        QStringList texts;
        setMsgResponder([&](const MsgRequest &r) {
            texts.append(r.text);
            return IDOK;
        });
        QSignalSpy finished(bar.get(), &DriveBar::ejectFinished);
        QVERIFY(bar->Eject(idOf(mounts(), "/mnt/cd")));
        QVERIFY(finished.wait(5000));
        setMsgResponder({});
        QCOMPARE(texts.size(), 1);
        QVERIFY(texts.first().contains(QStringLiteral("tray stuck")));
    }

    // A mount whose source is not a device path, one that begins with a dash, is never handed to a
    // program: Eject refuses and shows one message instead.
    void ejectNeedsBlockDevice()
    {
        m_table += mountLine(9, "/media/me/odd", "vfat", "-rf");
        auto bar = makeBar();
        QStringList texts;
        setMsgResponder([&](const MsgRequest &r) {
            texts.append(r.text);
            return IDOK;
        });
        bool ran = false;
        bar->SetProgramRunner([&](const QStringList &) {
            ran = true;
            return QString();
        });
        QVERIFY(!bar->Eject(idOf(mounts(), "/media/me/odd")));
        QVERIFY(!ran);
        QCOMPARE(texts.size(), 1);
    }

    // A real tmpfs mount, made in the private namespace, must reach both kinds of bar through the
    // shared mount watcher.
    void mountedVolumeAppearsAfterRefresh()
    {
        if (!m_privateMounts)
            QSKIP("mounting is not permitted here");
        QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/drivebar-XXXXXX"));
        const QByteArray point = QFile::encodeName(dir.path());
        // Both kinds of bar hear the one process-wide watcher.
        DriveBar bar(m_app->Opts(), false);
        DriveBar panelBar(m_app->Opts(), true);
        bar.Fill();
        panelBar.Fill();
        // A tmpfs counts as a ram disk, and ram disks get image 4 in the per-kind rows.
        const auto has = [&](const DriveBar &b) {
            for (const DriveBar::Button &button : b.Buttons()) {
                if (button.volume.mount.mountPoint == point)
                    return button.image == 4;
            }
            return false;
        };
        QVERIFY(!has(bar) && !has(panelBar));
        QSignalSpy filled(&bar, &DriveBar::filled);
        QSignalSpy panelFilled(&panelBar, &DriveBar::filled);
        if (::mount("korvtest", point.constData(), "tmpfs", 0, "size=1m") != 0)
            QSKIP("mounting a tmpfs is not permitted here");
        // The mount watcher refills the bars by itself...
        const bool noticed = filled.wait(5000) && (!panelFilled.isEmpty() || panelFilled.wait(5000));
        const bool appeared = has(bar) && has(panelBar);
        const bool watcherHasIt = mountOf(point, MountWatcher::instance().mounts()).has_value();
        ::umount(point.constData());
        QVERIFY(noticed);
        QVERIFY(appeared);
        QVERIFY(watcherHasIt);
        // ...and Refresh reads the table afresh, even before the watcher's notice.
        bar.Fill();
        QVERIFY(!has(bar));
    }

    // The main window's drive-bar commands: refresh, show or hide, the label toggle, button states
    // and the policies that block them.
    void mainWindowCommands()
    {
        // The frame builds its own bar; it is found by object name and given the fake table.
        CMainFrame frame(*m_app);
        auto *bar = frame.findChild<DriveBar *>(QStringLiteral("DriveBar"));
        QVERIFY(bar);
        const QByteArray table = m_table;
        bar->SetMountSource([table] { return parseMountInfo(table); });
        QSignalSpy filled(bar, &DriveBar::filled);

        // Refresh does nothing before the window is ready.
        QVERIFY(frame.RunCommand(38405));
        QCOMPARE(filled.size(), 0);
        frame.SetReady();
        QVERIFY(frame.RunCommand(38405));
        QVERIFY(filled.size() >= 1);

        const bool shown = !bar->isHidden();
        // 38404 toggles the bar's visibility, and its check state follows the new visibility.
        QVERIFY(frame.RunCommand(38404));
        QCOMPARE(!bar->isHidden(), !shown);
        QCOMPARE(frame.Router().Update(38404).checked, !shown);

        QVERIFY(!m_app->Opts().opts2().IsOn(AppOpts2::DriveBarDisplayToggle));
        // 38419 turns on the label-display option, and labels switch to a bold font.
        QVERIFY(frame.RunCommand(38419));
        QVERIFY(m_app->Opts().opts2().IsOn(AppOpts2::DriveBarDisplayToggle));
        QCOMPARE(bar->LabelFont().weight(), QFont::Bold);
        QVERIFY(frame.Router().Update(38419).checked);

        // A button's command is enabled; 39030, which has no button, is not.
        QVERIFY(frame.Router().Update(idOf(mounts(), vol())).enabled);
        QVERIFY(!frame.Router().Update(39030).enabled);

        // With both policies set, the two commands are still accepted but change nothing: no
        // visibility change and no refill.
        m_app->SetPolicies({QStringLiteral("DisableMenuViewDrivebarShow"), QStringLiteral("DisableMenuViewDrivebarReset")});
        filled.clear();
        QVERIFY(frame.RunCommand(38404));
        QCOMPARE(!bar->isHidden(), !shown);
        QVERIFY(frame.RunCommand(38405));
        QCOMPARE(filled.size(), 0);
    }

    void buttonCommandsMovePanels_data()
    {
        QTest::addColumn<bool>("passive");
        QTest::addColumn<bool>("root");
        QTest::addColumn<QString>("expected");
        QTest::newRow("active, remembered") << false << false << QStringLiteral("vol/data");
        QTest::newRow("active, root") << false << true << QStringLiteral("vol");
        QTest::newRow("passive, remembered") << true << false << QStringLiteral("vol/data");
    }
    // A button command moves the active or the passive panel, never changes which panel is active,
    // and its flags last for that one command.
    void buttonCommandsMovePanels()
    {
        QFETCH(bool, passive);
        QFETCH(bool, root);
        QFETCH(QString, expected);
        CMainFrame frame(*m_app);
        frame.SetReady();
        auto *bar = frame.findChild<DriveBar *>(QStringLiteral("DriveBar"));
        const QByteArray table = m_table;
        bar->SetMountSource([table] { return parseMountInfo(table); });
        bar->Fill();
        const int id = idOf(mounts(), vol());
        bar->Remember(pidl(QStringLiteral("vol/data")), id - 39000);
        PaneHost *active = frame.ActivePanel();
        PaneHost *other = frame.PassivePanel();
        // Both panels start outside the volume, so any move is visible.
        active->SetStartupFolder(m_dir->filePath(QStringLiteral("other")), {});
        other->SetStartupFolder(m_dir->filePath(QStringLiteral("other")), {});

        // The signal is emitted directly, standing in for a menu item with these flags.
        Q_EMIT bar->buttonCommand(id, passive, root);
        QCOMPARE((passive ? other : active)->CurrentPath(), m_dir->filePath(expected));
        QCOMPARE((passive ? active : other)->CurrentPath(), m_dir->filePath(QStringLiteral("other")));
        QCOMPARE(frame.ActivePanel(), active);
        // The flags were for that one command.
        QVERIFY(frame.RunCommand(id));
        QCOMPARE(active->CurrentPath(), m_dir->filePath(QStringLiteral("vol/data")));
    }
};

KORV_TEST_MAIN(TestDriveBar)
#include "test_drivebar.moc"
