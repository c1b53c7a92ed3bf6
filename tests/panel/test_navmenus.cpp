// The navigation menus: drive numbers of the volume table, the drives and network menus built from a
// mount table, the title bar's navigation menu, and their policies.
#include "companion/shell/volumetable.h"
#include "mainframe/drivebar.h"
#include "mainframe/mainframe.h"
#include "mainframe/panellayout.h"
#include "panel/navmenus.h"
#include "panel/viewtitlebar.h"
#include "panelfixture.h"
#include "testmain.h"

#include <QLabel>
#include <QMenu>

using namespace korv;
using namespace korv::test;

namespace {

// A mountinfo line: mount point, file system type, source.
QByteArray mountLine(int id, const QString &point, const char *fsType, const char *source)
{
    // Converts the path to local 8-bit bytes and escapes each space as \040, as the kernel's
    // mountinfo format does, so a mount point such as "vol one" still reads as one field.
    QByteArray escaped = QFile::encodeName(point);
    escaped.replace(" ", "\\040");
    // The fields follow mountinfo order: mount id, parent id 1, device 0:1, root /, mount point,
    // options, one optional shared:1 field, the - separator, file system type, source and super
    // options. The type and source are therefore read after the separator, not at fixed positions.
    return QByteArray::number(id) + " 1 0:1 / " + escaped + " rw shared:1 - " + fsType + ' ' + source + " rw\n";
}

// Returns a menu's actions without its separators, so the counts and indexes in these tests refer
// only to choosable entries.
QList<QAction *> items(QMenu *menu)
{
    QList<QAction *> out;
    for (QAction *a : menu->actions()) {
        if (!a->isSeparator())
            out.append(a);
    }
    return out;
}

} // namespace

class TestNavMenus : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempStore> m_store;
    // Built fresh in init and dropped in cleanup, so no panel, policy or history state passes from
    // one test to the next.
    std::unique_ptr<PanelApp> m_app;

    // Opens a lone panel on the shared app at the given folder; the caller owns it through the
    // returned unique_ptr.
    std::unique_ptr<ViewFrame> makePanel(int index, const QString &start)
    {
        return openPanel(*m_app, index, start);
    }

private Q_SLOTS:
    void init()
    {
        m_store = std::make_unique<TempStore>();
        m_app = std::make_unique<PanelApp>(*m_store);
    }
    void cleanup()
    {
        // The app was constructed from the store, so it is released before the store.
        m_app.reset();
        m_store.reset();
    }

    void driveTypes_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("type");
        // The nfs line has no optional field before the -, and no row ends in a newline; each must
        // still parse as exactly one mount.
        QTest::newRow("nfs") << QByteArray("1 1 0:1 / /srv/nas rw - nfs4 nas:/export rw") << int(DriveType::Remote);
        QTest::newRow("sshfs") << QByteArray("1 1 0:1 / /mnt/s rw - fuse.sshfs me@h:/ rw") << int(DriveType::Remote);
        QTest::newRow("optical") << QByteArray("1 1 0:1 / /mnt/cd ro - iso9660 /dev/sr0 ro") << int(DriveType::CdRom);
        QTest::newRow("tmpfs") << QByteArray("1 1 0:1 / /tmp rw - tmpfs tmpfs rw") << int(DriveType::RamDisk);
        // A vfat mount under /media is expected to be Removable, while the ext4 mount at /data in
        // the next row is Fixed.
        QTest::newRow("media") << QByteArray("1 1 0:1 / /media/me/STICK rw - vfat /dev/zz9 rw") << int(DriveType::Removable);
        QTest::newRow("fixed") << QByteArray("1 1 0:1 / /data rw - ext4 /dev/zz8 rw") << int(DriveType::Fixed);
    }
    void driveTypes()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, type);
        const QList<MountEntry> mounts = parseMountInfo(line);
        QCOMPARE(mounts.size(), 1);
        // DriveType is compared as an int because the data column holds ints.
        QCOMPARE(int(driveTypeOf(mounts.front())), type);
    }

    // A number stays with its mount point while others come and go; only when all are taken does a
    // new volume get the number of one that is gone.
    void volumeNumbersStay()
    {
        // This is a local table rather than the shared instance, so earlier tests' volumes don't
        // affect it. Every call below goes through this one table, which is what lets numbers
        // persist from call to call.
        VolumeTable table;
        // Every mount gets the same source device, so any number that persists can only be tied to
        // the mount point.
        auto mounts = [](const QStringList &points) {
            QByteArray text;
            int id = 1;
            for (const QString &p : points)
                text += mountLine(id++, p, "ext4", "/dev/zz1");
            return parseMountInfo(text);
        };
        // Maps each volume's mount point to the number the table gives it for this set of mounts.
        auto numbers = [&](const QStringList &points) {
            QMap<QString, int> out;
            for (const Volume &v : table.Volumes(mounts(points)))
                out.insert(QFile::decodeName(v.mount.mountPoint), v.index);
            return out;
        };
        QCOMPARE(numbers({"/", "/a", "/b"}), (QMap<QString, int>{{"/", 0}, {"/a", 1}, {"/b", 2}}));
        // /a is gone and /c is new. /c gets 3, not the freed 1, and /b keeps 2.
        QCOMPARE(numbers({"/", "/b", "/c"}), (QMap<QString, int>{{"/", 0}, {"/b", 2}, {"/c", 3}}));
        // A path inside a volume resolves to the mount that holds it: /b/deep/er gives /b's 2
        // rather than the root's 0. A path under no other mount falls back to / and gets 0.
        QCOMPARE(table.DriveOf("/b/deep/er", mounts({"/", "/b", "/c"})), 2);
        QCOMPARE(table.DriveOf("/elsewhere", mounts({"/", "/b", "/c"})), 0);
        // Pseudo file systems have no number.
        QCOMPARE(table.DriveOf("/proc/1", parseMountInfo("1 1 0:1 / /proc rw - proc proc rw\n")), -1);

        // The root plus 25 more makes 26 mounts, and each must get a distinct number.
        QStringList many{"/"};
        for (int i = 0; i < 25; ++i)
            many << QStringLiteral("/v%1").arg(i);
        const QMap<QString, int> full = numbers(many);
        QCOMPARE(full.size(), 26);
        QCOMPARE(QSet<int>(full.cbegin(), full.cend()).size(), 26);
        // All 26 taken: a 27th volume has no number; once one is gone, its number is given again.
        QCOMPARE(table.Volumes(mounts(many + QStringList{"/extra"})).size(), 26);
        // Dropping /v3 frees its number. /extra then takes it, and /v4 keeping its own shows that
        // the other volumes keep theirs.
        many.removeAll(QStringLiteral("/v3"));
        const QMap<QString, int> after = numbers(many + QStringList{"/extra"});
        QCOMPARE(after.size(), 26);
        QCOMPARE(after.value(QStringLiteral("/extra")), full.value(QStringLiteral("/v3")));
        QCOMPARE(after.value(QStringLiteral("/v4")), full.value(QStringLiteral("/v4")));
    }

    // The drives menu lists the volumes by number with the panel's own as default; choosing one
    // takes the panel to it. The network menu lists network mounts only, from 38900.
    void drivesAndNetworkMenus()
    {
        // The folder name with a space exercises the \040 escape, both when parsing and in the
        // menu label.
        Tree t;
        t.dirs({QStringLiteral("vol one/sub"), QStringLiteral("nas")});
        // There are four mounts: the root, a local volume, an nfs share and /proc. /proc, as a
        // pseudo file system, gets no number and so no entry.
        const QByteArray table = mountLine(1, QStringLiteral("/"), "ext4", "/dev/zz0")
            + mountLine(2, t.path(QStringLiteral("vol one")), "ext4", "/dev/zz1")
            + mountLine(3, t.path(QStringLiteral("nas")), "nfs4", "server:/export")
            + mountLine(4, QStringLiteral("/proc"), "proc", "proc");
        // The panel starts in a subfolder, so its volume has to be found as the mount that
        // contains that folder.
        auto panel = makePanel(0, t.path(QStringLiteral("vol one/sub")));
        NavMenusPart part(*panel);
        // The part reads this table instead of the system's; the lambda holds its own copy of the
        // bytes.
        part.SetMountSource([table] { return parseMountInfo(table); });

        // Gets the number the shared table gives this volume; the default entry's id must match
        // it.
        const int volOne = VolumeTable::instance().DriveOf(QFile::encodeName(t.path(QStringLiteral("vol one"))),
                                                           parseMountInfo(table));
        QVERIFY(volOne >= 0);
        // The menu comes back as a new object that the test owns through the unique_ptr.
        std::unique_ptr<QMenu> drives(part.BuildDrivesMenu(*panel, false, nullptr));
        const QList<QAction *> driveItems = items(drives.get());
        // There are three entries: /, vol one and nas. /proc is left out.
        QCOMPARE(driveItems.size(), 3);
        QVERIFY(drives->defaultAction());
        // Ids are 39000 plus the volume number, so the default entry is the panel's own volume.
        // Its label is the folder name followed by the mount point in parentheses.
        QCOMPARE(drives->defaultAction()->data().toInt(), 39000 + volOne);
        QCOMPARE(drives->defaultAction()->text(), QStringLiteral("vol one (%1)").arg(t.path(QStringLiteral("vol one"))));
        // Every id stays within 39000 to 39025, the span of the 26 possible numbers.
        for (QAction *a : driveItems)
            QVERIFY(a->data().toInt() >= 39000 && a->data().toInt() <= 39025);

        // The network menu takes only the nfs mount. Its label shows the mount source rather than
        // the mount point in parentheses. No entry is default here.
        std::unique_ptr<QMenu> network(part.BuildNetworkMenu(*panel, false, nullptr));
        const QList<QAction *> netItems = items(network.get());
        QCOMPARE(netItems.size(), 1);
        QCOMPARE(netItems.front()->data().toInt(), 38900);
        QCOMPARE(netItems.front()->text(), QStringLiteral("nas (server:/export)"));
        QVERIFY(!network->defaultAction());

        // Triggering acts at once, so the path is checked without waiting. The drive entry then
        // leads to the volume's root, not back to the subfolder the panel started in.
        netItems.front()->trigger();
        QCOMPARE(panel->CurrentPath(), t.path(QStringLiteral("nas")));
        drives->defaultAction()->trigger();
        QCOMPARE(panel->CurrentPath(), t.path(QStringLiteral("vol one")));
    }

    // A drive chosen in the drives menu leads where the main drive bar's button does: the folder
    // last shown on that volume while it exists, else the volume's root.
    void drivesMenuTakesTheDriveBarsTarget_data()
    {
        QTest::addColumn<bool>("rememberedGone");
        QTest::addColumn<QString>("expected");
        QTest::newRow("remembered folder") << false << QStringLiteral("vol/deep/er");
        // With vol/deep removed the remembered folder no longer exists, so the target falls back
        // to the volume root.
        QTest::newRow("remembered folder gone") << true << QStringLiteral("vol");
    }
    void drivesMenuTakesTheDriveBarsTarget()
    {
        QFETCH(bool, rememberedGone);
        QFETCH(QString, expected);
        Tree t;
        t.dirs({QStringLiteral("a"), QStringLiteral("vol/deep/er")});
        const QByteArray table = mountLine(1, QStringLiteral("/"), "ext4", "/dev/zz0")
            + mountLine(2, t.path(QStringLiteral("vol")), "ext4", "/dev/zz1");
        const auto mounts = [table] { return parseMountInfo(table); };
        ViewFrame *panel = nullptr;
        // Only the first panel is created; the factory returns null for any other index.
        CMainFrame frame(*m_app, [&](int i, QWidget *parent) -> PaneHost * {
            if (i != 0)
                return nullptr;
            panel = new ViewFrame(i, *m_app, parent);
            panel->SetStartupFolder(t.path(QStringLiteral("a")), {});
            return panel;
        });
        QVERIFY(panel);
        // The drive bar is looked up by object name among the frame's direct children. It is given
        // the same mount table as the part.
        auto *bar = frame.findChild<DriveBar *>(QStringLiteral("DriveBar"), Qt::FindDirectChildrenOnly);
        QVERIFY(bar);
        bar->SetMountSource(mounts);
        bar->Fill();
        panel->InitialUpdate();
        const int vol = VolumeTable::instance().DriveOf(QFile::encodeName(t.path(QStringLiteral("vol"))), mounts());
        // Records vol/deep/er as the folder last shown on this volume, which is the target the
        // drive bar's button would use.
        bar->Remember(t.pidl(QStringLiteral("vol/deep/er")), vol);
        if (rememberedGone)
            QVERIFY(QDir(t.path(QStringLiteral("vol/deep"))).removeRecursively());

        NavMenusPart part(*panel);
        part.SetMountSource(mounts);
        // Stands in for showing the menu. Instead of popping it up, it triggers the entry whose id
        // is 39000 plus this volume's number.
        part.SetMenuRunner([&](QMenu *menu, const QPoint &) {
            for (QAction *a : menu->actions()) {
                if (a->data().toInt() == 39000 + vol)
                    a->trigger();
            }
        });
        // 38122 opens the drives menu for this panel; OnCommand returns true when it handles the
        // command.
        QVERIFY(part.OnCommand(38122));
        QCOMPARE(panel->CurrentPath(), t.path(expected));
    }

    // The commands show their menu below the title, nothing when it would be empty, and nothing
    // when the policy is on.
    void commandsShowMenus_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("policy");
        QTest::addColumn<bool>("withNetwork");
        QTest::addColumn<int>("shown");
        // 38122, 32807 and 32808 show drives menus; 38112, 32823 and 32824 show network menus;
        // 32803 shows the navigation menu. Each menu that is shown here must appear below this
        // lone panel's own title.
        QTest::newRow("drives") << 38122 << "" << false << 1;
        QTest::newRow("drives of the first panel") << 32807 << "" << false << 1;
        QTest::newRow("drives switched off") << 38122 << "DisableMenuFolderDrive" << false << 0;
        QTest::newRow("second panel's switched off") << 32808 << "DisableMenuFolderDrive" << false << 0;
        QTest::newRow("network") << 38112 << "" << true << 1;
        // With no network mount the network menu would be empty, so nothing is shown.
        QTest::newRow("network empty") << 32824 << "" << false << 0;
        QTest::newRow("network switched off") << 32823 << "DisableMenuFolderNetwork" << true << 0;
        QTest::newRow("navigation") << 32803 << "" << false << 1;
        // The drives policy does not touch the navigation menu, which is shown either way.
        QTest::newRow("navigation has no policy") << 32803 << "DisableMenuFolderDrive" << false << 1;
    }
    void commandsShowMenus()
    {
        QFETCH(int, command);
        QFETCH(QString, policy);
        QFETCH(bool, withNetwork);
        QFETCH(int, shown);
        Tree t;
        // An empty policy column means no policy is set.
        if (!policy.isEmpty())
            m_app->SetPolicies({policy});
        QByteArray table = mountLine(1, QStringLiteral("/"), "ext4", "/dev/zz0");
        // The cifs share is mounted on the tree root, which is also the panel's folder.
        if (withNetwork)
            table += mountLine(2, t.path(), "cifs", "//server/share");
        auto panel = makePanel(0, t.path());
        NavMenusPart part(*panel);
        part.SetMountSource([table] { return parseMountInfo(table); });
        int runs = 0;
        // Counts the menus shown. It also checks that each is non-empty and placed one pixel below
        // the title bar, in global coordinates.
        part.SetMenuRunner([&](QMenu *menu, const QPoint &pos) {
            ++runs;
            QVERIFY(!menu->isEmpty());
            QCOMPARE(pos.y(), panel->TitleBar()->mapToGlobal(QPoint(0, panel->TitleBar()->height() + 1)).y());
        });
        // Every row expects the command to be enabled, even where a policy or an empty list keeps
        // the menu from showing; only OnCommand decides whether one appears.
        CmdState state;
        QVERIFY(part.OnUpdateCommand(command, state));
        QVERIFY(state.enabled);
        QVERIFY(part.OnCommand(command));
        QCOMPARE(runs, shown);
    }

    // The title bar's menu holds the navigation commands, enabled as the panel says, and posts the
    // chosen one.
    void navigationMenu()
    {
        Tree t;
        t.dirs({QStringLiteral("a/b")});
        auto panel = makePanel(0, t.path(QStringLiteral("a/b")));
        NavMenusPart part(*panel);
        // Built with a null parent, so the test owns it through the unique_ptr.
        std::unique_ptr<QMenu> menu(part.BuildNavigationMenu(nullptr));
        QList<int> ids;
        for (QAction *a : items(menu.get()))
            ids << a->data().toInt();
        // There are eight entries in this order; the first one, Up one level, is the default.
        QCOMPARE(ids, (QList<int>{38102, 38116, 32853, 38117, 38104, 38113, 38108, 38110}));
        // Counting separators too, a separator comes right after the first five entries.
        QCOMPARE(menu->actions().at(5)->isSeparator(), true);
        QCOMPARE(menu->defaultAction()->data().toInt(), 38102);
        QCOMPARE(menu->defaultAction()->text(), QStringLiteral("&Up one level"));
        // Favorites belong to nobody in a lone panel: not offered.
        QVERIFY(!items(menu.get()).at(5)->isEnabled());
        // The last entry, 38110, is enabled for this panel.
        QVERIFY(items(menu.get()).at(7)->isEnabled());

        // The chosen command is posted rather than run. Right after the trigger the panel is still
        // in a/b, and only once the event loop runs does it go up to a.
        menu->defaultAction()->trigger();
        QCOMPARE(panel->CurrentPath(), t.path(QStringLiteral("a/b")));
        QTRY_COMPARE(panel->CurrentPath(), t.path(QStringLiteral("a")));
    }

    // Alt+F1 in the second panel: the first panel's drives below its title; choosing one makes the
    // first panel active before it goes there. With one panel shown, it is the active panel's.
    void firstPanelsDrivesFromTheSecond()
    {
        Tree t;
        t.dirs({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("vol")});
        const QByteArray table = mountLine(1, QStringLiteral("/"), "ext4", "/dev/zz0")
            + mountLine(2, t.path(QStringLiteral("vol")), "ext4", "/dev/zz1");
        QList<ViewFrame *> panels;
        // Both panels are built, the first starting in a and the second in b.
        CMainFrame frame(*m_app, [&](int i, QWidget *parent) {
            auto *p = new ViewFrame(i, *m_app, parent);
            p->SetStartupFolder(t.path(i == 0 ? QStringLiteral("a") : QStringLiteral("b")), {});
            panels.append(p);
            return p;
        });
        QCOMPARE(panels.size(), 2);
        for (ViewFrame *p : panels)
            p->InitialUpdate();
        QVERIFY(frame.SetActivePanel(panels[1], false));
        // The part belongs to the second panel, which was just made active.
        NavMenusPart part(*panels[1]);
        part.SetMountSource([table] { return parseMountInfo(table); });
        // 32807 and 32823 reach the first panel from the second, while 32808 and 38122 stay with
        // the second.
        QCOMPARE(&part.TargetPanel(32807), panels[0]);
        QCOMPARE(&part.TargetPanel(32823), panels[0]);
        QCOMPARE(&part.TargetPanel(32808), panels[1]);
        QCOMPARE(&part.TargetPanel(38122), panels[1]);

        QPoint where;
        // Records where the menu would appear and picks the entry labelled vol followed by its
        // mount point.
        part.SetMenuRunner([&](QMenu *menu, const QPoint &pos) {
            where = pos;
            for (QAction *a : menu->actions()) {
                if (a->text().startsWith(QLatin1String("vol ")))
                    a->trigger();
            }
        });
        // The menu appears below the first panel's title and the first panel becomes active. Only
        // that panel moves to vol; the second stays in b.
        QVERIFY(part.OnCommand(32807));
        QWidget *title = panels[0]->TitleBar();
        QCOMPARE(where, title->mapToGlobal(QPoint(0, title->height() + 1)));
        QCOMPARE(frame.ActivePanel(), panels[0]);
        QCOMPARE(panels[0]->CurrentPath(), t.path(QStringLiteral("vol")));
        QCOMPARE(panels[1]->CurrentPath(), t.path(QStringLiteral("b")));

        // With the second panel maximized, 32807 resolves to it instead of the first panel.
        frame.Layout().Maximize(panels[1]);
        QCOMPARE(&part.TargetPanel(32807), panels[1]);
    }
};

KORV_TEST_MAIN(TestNavMenus)
#include "test_navmenus.moc"
