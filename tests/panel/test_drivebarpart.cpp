// The panels' drive bars in a main window with two panels: remembering the active panel's folder,
// clicks in a panel's bar, Shift and Alt, leaving a volume before it is ejected, and the panel
// commands Show Drive bar (32848) and Reset Panel Drive bar (32849) with their policies.
#include "companion/shell/volumetable.h"
#include "mainframe/drivebar.h"
#include "mainframe/mainframe.h"
#include "panel/drivebarpart.h"
#include "panelfixture.h"
#include "testmain.h"

#include <QMenu>

using namespace korv;
using namespace korv::test;

namespace {

// Builds one line in the kernel's mountinfo layout: mount id, parent id 1, device 0:1, root "/",
// the mount point, options, one optional field, the "-" separator, then fs type, source and super
// options. For example, mountLine(2, "/t/vol", "ext4", "/dev/zz1") gives "2 1 0:1 / /t/vol rw
// shared:1 - ext4 /dev/zz1 rw\n".
QByteArray mountLine(int id, const QByteArray &point, const char *fsType, const char *source)
{
    return QByteArray::number(id) + " 1 0:1 / " + point + " rw shared:1 - " + fsType + ' ' + source + " rw\n";
}

} // namespace

class TestDriveBarPart : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempStore> m_store;
    std::unique_ptr<PanelApp> m_app;
    std::unique_ptr<Tree> m_tree;
    QByteArray m_table;

    // Parses the same m_table the bars were given and looks for the volume mounted on the tree's
    // "vol" folder. It returns that volume's button command id, which is 39000 plus its index, or
    // -1 if no volume matches. The tests subtract 39000 again to compare the id with
    // CurrentDrive().
    int volId() const
    {
        const QByteArray point = QFile::encodeName(m_tree->path(QStringLiteral("vol")));
        for (const Volume &v : VolumeTable::instance().Volumes(parseMountInfo(m_table))) {
            if (v.mount.mountPoint == point)
                return 39000 + v.index;
        }
        return -1;
    }
    // The lambda captures its own copy of the table, so the bar's mount source does not refer back
    // to the fixture. The source must be set before Fill(), because Fill() builds the buttons from
    // whatever source is in place.
    void useTable(DriveBar &bar) const
    {
        const QByteArray table = m_table;
        bar.SetMountSource([table] { return parseMountInfo(table); });
        bar.Fill();
    }

    // Holds the frame that owns the panels. panels lists them in the order the factory created
    // them, so index 0 is the first panel. main is the frame's own bar; bar(i) is panel i's bar.
    struct Window
    {
        std::unique_ptr<CMainFrame> frame;
        QList<ViewFrame *> panels;
        DriveBar *main = nullptr;
        DriveBar *bar(int i) const { return &panels[i]->FindPart<DriveBarPart>()->Bar(); }
    };
    Window makeWindow()
    {
        Window w;
        // Every panel starts in "other", which lies off the "vol" volume, so a bar that marks the
        // "vol" drive shows that a panel really moved there.
        w.frame = std::make_unique<CMainFrame>(*m_app, [&](int i, QWidget *parent) {
            auto *p = new ViewFrame(i, *m_app, parent);
            p->SetStartupFolder(m_tree->path(QStringLiteral("other")), {});
            w.panels.append(p);
            return p;
        });
        w.frame->SetReady();
        w.main = w.frame->findChild<DriveBar *>(QStringLiteral("DriveBar"));
        useTable(*w.main);
        // Each panel's bar gets the same table before InitialUpdate(), so all three bars agree on
        // the volume indexes.
        for (ViewFrame *p : w.panels) {
            useTable(p->FindPart<DriveBarPart>()->Bar());
            p->InitialUpdate();
        }
        return w;
    }

private Q_SLOTS:
    void init()
    {
        m_store = std::make_unique<TempStore>();
        m_app = std::make_unique<PanelApp>(*m_store);
        m_tree = std::make_unique<Tree>();
        m_tree->dirs({QStringLiteral("vol/Data/deep"), QStringLiteral("other")});
        // The root volume plus the tree's "vol" folder as a second ext4 volume. This makes "vol" a
        // volume root, with "vol/Data" and "vol/Data/deep" lying on it.
        m_table = mountLine(1, "/", "ext4", "/dev/zz0")
            + mountLine(2, QFile::encodeName(m_tree->path(QStringLiteral("vol"))), "ext4", "/dev/zz1");
    }
    void cleanup()
    {
        m_app.reset();
        m_store.reset();
        m_tree.reset();
    }

    void activePanelFolderIsRemembered()
    {
        Window w = makeWindow();
        QVERIFY(w.main && w.bar(0) && w.bar(1));
        QCOMPARE(w.frame->ActivePanel(), w.panels[0]);
        QVERIFY(w.panels[0]->BrowseTo(m_tree->pidl(QStringLiteral("vol/Data"))));
        // Panel 0 is active, so the main bar's Target for this button (with Alt false) is the
        // folder the active panel showed last on that volume: "vol/Data".
        const int id = volId();
        QCOMPARE(*w.main->Target(id, false), m_tree->pidl(QStringLiteral("vol/Data")));
        QCOMPARE(w.main->CurrentDrive(), id - 39000);
        QCOMPARE(w.bar(0)->CurrentDrive(), id - 39000);
        // The passive panel's bar marks its own drive.
        QVERIFY(w.bar(1)->CurrentDrive() != id - 39000);

        // Clicking the button in the other panel's bar takes that panel there and makes it active.
        Q_EMIT w.bar(1)->buttonCommand(id, false, false);
        QCOMPARE(w.frame->ActivePanel(), w.panels[1]);
        QCOMPARE(w.panels[1]->CurrentPath(), m_tree->path(QStringLiteral("vol/Data")));
        // Alt: the root.
        Q_EMIT w.bar(1)->buttonCommand(id, false, true);
        QCOMPARE(w.panels[1]->CurrentPath(), m_tree->path(QStringLiteral("vol")));
        // The panel's menu names where the button leads.
        std::unique_ptr<QMenu> menu(w.bar(0)->BuildContextMenu(id, nullptr));
        // After the Alt click, the active panel 1 stands at "vol", so the remembered folder, and
        // with it the menu's default action, is now "vol" rather than "vol/Data".
        QCOMPARE(menu->defaultAction()->text(), m_tree->path(QStringLiteral("vol")));
    }

    void shiftMovesThePassivePanel_data()
    {
        QTest::addColumn<bool>("fromPanelBar");
        QTest::newRow("main bar") << false;
        QTest::newRow("panel bar") << true;
    }
    // buttonCommand's second and third arguments are Shift and Alt. Both rows must give the same
    // result.
    void shiftMovesThePassivePanel()
    {
        QFETCH(bool, fromPanelBar);
        Window w = makeWindow();
        QVERIFY(w.panels[0]->BrowseTo(m_tree->pidl(QStringLiteral("vol/Data/deep"))));
        // Panel 0 visits "vol/Data/deep" so that this folder is remembered for the volume, then
        // leaves for "other", so the active panel is not on the volume.
        QVERIFY(w.panels[0]->BrowseTo(m_tree->pidl(QStringLiteral("other"))));
        const int id = volId();
        // The remembered folder goes away: the button leads to the root.
        QVERIFY(QDir(m_tree->path(QStringLiteral("vol/Data/deep"))).removeRecursively());
        // With Shift, the passive panel 1 is the one that moves. The active panel 0 and its folder
        // stay as they were.
        Q_EMIT (fromPanelBar ? w.bar(0) : w.main)->buttonCommand(id, true, false);
        QCOMPARE(w.frame->ActivePanel(), w.panels[0]);
        QCOMPARE(w.panels[0]->CurrentPath(), m_tree->path(QStringLiteral("other")));
        QCOMPARE(w.panels[1]->CurrentPath(), m_tree->path(QStringLiteral("vol")));
    }

    void panelsLeaveAVolumeBeforeEject()
    {
        Window w = makeWindow();
        QVERIFY(w.panels[1]->BrowseTo(m_tree->pidl(QStringLiteral("vol/Data"))));
        // The signal comes from panel 0's bar, yet it is panel 1 that leaves the volume for
        // Computer, since panel 1 is the one on it. Panel 0, which stands on "other", is not
        // moved.
        Q_EMIT w.bar(0)->aboutToEject(QFile::encodeName(m_tree->path(QStringLiteral("vol"))));
        QVERIFY(w.panels[1]->CurrentFolder().isComputer());
        QCOMPARE(w.panels[0]->CurrentPath(), m_tree->path(QStringLiteral("other")));
    }

    // 32849 refills the bar, counted by the filled signal. 32848 toggles whether the bar is shown,
    // and its update state reports it unchecked once hidden. The inner scope destroys the panel,
    // so its state is written before the two new panels read theirs.
    void showAndResetCommands()
    {
        {
            ViewFrame panel(0, *m_app);
            panel.SetStartupFolder(m_tree->path(), {});
            panel.InitialUpdate();
            auto *part = panel.FindPart<DriveBarPart>();
            QVERIFY(part);
            DriveBar &bar = part->Bar();
            QVERIFY(bar.IsPanelBar());
            QVERIFY(!bar.isHidden());
            QSignalSpy filled(&bar, &DriveBar::filled);
            QVERIFY(panel.OnCommand(32849));
            QCOMPARE(filled.size(), 1);
            QVERIFY(panel.OnCommand(32848));
            QVERIFY(bar.isHidden());
            CmdState state;
            QVERIFY(panel.OnUpdateCommand(32848, state));
            QVERIFY(!state.checked);

            // With both policies set, the commands still report that they were handled (true) but
            // change nothing: the bar stays hidden and no second fill happens.
            m_app->SetPolicies({QStringLiteral("DisableMenuViewDrivebarShow"), QStringLiteral("DisableMenuViewDrivebarReset")});
            QVERIFY(panel.OnCommand(32848));
            QVERIFY(bar.isHidden());
            QVERIFY(panel.OnCommand(32849));
            QCOMPARE(filled.size(), 1);
        }
        // The panel keeps its bar hidden at the next start; the other panel is not affected.
        ViewFrame first(0, *m_app);
        ViewFrame second(1, *m_app);
        QVERIFY(first.FindPart<DriveBarPart>()->Bar().isHidden());
        QVERIFY(!second.FindPart<DriveBarPart>()->Bar().isHidden());
    }
};

KORV_TEST_MAIN(TestDriveBarPart)
#include "test_drivebarpart.moc"
