// The customizable tool bars: the stored layout value, the defaults, image sizes, the customize
// dialog, button states from the command router, the arrows and the main tool bar's commands.
#include "companion/regkey.h"
#include "fakeapp.h"
#include "mainframe/cmdtable.h"
#include "mainframe/commands.h"
#include "mainframe/dlgcustomizebar.h"
#include "mainframe/drivebar.h"
#include "mainframe/framebar.h"
#include "mainframe/mainframe.h"
#include "mainframe/maintbar.h"
#include "mainframe/paneltbar.h"
#include "settings/appopts.h"
#include "testmain.h"

#include <QListWidget>
#include <QMenu>
#include <QtTest>

using namespace korv;
using namespace korv::test;

namespace {

QByteArray valueOf(std::initializer_list<quint16> numbers)
{
    return BarLayoutValue(BarLayout(numbers));
}

std::optional<QByteArray> storedValue(const QString &name)
{
    RegKey key;
    if (!key.OpenApp(QString(), false))
        return std::nullopt;
    return key.QueryBinary(name);
}

void storeValue(const QString &name, const QByteArray &value)
{
    RegKey key;
    QVERIFY(key.OpenApp(QString(), true));
    QVERIFY(key.SetBinary(name, value));
}

// Main-window commands the test answers for: which ran, and which are enabled.
class Recorder : public CmdTarget
{
public:
    explicit Recorder(FrameBar *const *bar) : m_bar(bar) {}
    bool OnCommand(int id) override
    {
        if (!handles.contains(id))
            return false;
        ran.append(id);
        servedBy.append(*m_bar ? (*m_bar)->Serving() : -1);
        return true;
    }
    bool OnUpdateCommand(int id, CmdState &state) override
    {
        if (!handles.contains(id))
            return false;
        state.enabled = enabled.value(id, true);
        return true;
    }
    QList<int> handles;
    QHash<int, bool> enabled;
    QList<int> ran;
    QList<int> servedBy;

private:
    FrameBar *const *m_bar;
};

} // namespace

class TestToolbars : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempStore> m_store;
    std::unique_ptr<FakeApp> m_app;

    std::unique_ptr<FrameBar> makeBar(const BarLayout &defaults = {38102, 38106, 0, 39401})
    {
        auto bar = std::make_unique<FrameBar>(QStringLiteral("Test"));
        bar->Initialise(QStringLiteral("TestBar"), defaults, 39451);
        return bar;
    }

private Q_SLOTS:
    void init()
    {
        m_store = std::make_unique<TempStore>();
        m_app = std::make_unique<FakeApp>(*m_store);
    }
    void cleanup()
    {
        m_app.reset();
        m_store.reset();
    }

    void valueRoundTrip_data()
    {
        QTest::addColumn<BarLayout>("layout");
        QTest::newRow("defaults") << CMainTBar::DefaultButtons();
        QTest::newRow("separator first and twice") << BarLayout{0, 39401, 0, 0, 38102};
        QTest::newRow("one button") << BarLayout{32815};
        QTest::newRow("high numbers") << BarLayout{0xFFFE, 0x8001};
    }
    void valueRoundTrip()
    {
        QFETCH(BarLayout, layout);
        const QByteArray value = BarLayoutValue(layout);
        QCOMPARE(value.size(), layout.size() * 2);
        QCOMPARE(ParseBarLayout(value), std::optional<BarLayout>(layout));
    }

    void valueFormat()
    {
        // Little-endian 16-bit numbers, no terminator; nothing at all is a lone 0.
        QCOMPARE(valueOf({39401, 0}), QByteArray::fromHex("e9990000"));
        QCOMPARE(BarLayoutValue({}), QByteArray(2, '\0'));
        QCOMPARE(ParseBarLayout({}), std::nullopt);
        QCOMPARE(ParseBarLayout(QByteArray(3, '\0')), std::nullopt);
    }

    // What the bar shows for a stored value.
    void storedLayout_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("value");
        QTest::addColumn<BarLayout>("shown");
        QTest::addColumn<bool>("usedStored");
        const BarLayout defaults{38102, 38106, 0, 39401};
        QTest::newRow("none") << std::optional<QByteArray>() << defaults << false;
        QTest::newRow("empty") << std::optional<QByteArray>(QByteArray()) << defaults << false;
        QTest::newRow("odd size") << std::optional<QByteArray>(valueOf({39402}) + 'x') << defaults << false;
        QTest::newRow("lone zero: empty bar") << std::optional<QByteArray>(valueOf({0})) << BarLayout{} << true;
        QTest::newRow("unknown numbers skipped")
            << std::optional<QByteArray>(valueOf({39401, 12345, 0, 38102, 38415})) << BarLayout{39401, 0, 38102} << true;
        QTest::newRow("separators kept as stored")
            << std::optional<QByteArray>(valueOf({0, 0, 39404})) << BarLayout{0, 0, 39404} << true;
    }
    void storedLayout()
    {
        QFETCH(std::optional<QByteArray>, value);
        QFETCH(BarLayout, shown);
        QFETCH(bool, usedStored);
        if (value)
            storeValue(QStringLiteral("TestBar"), *value);
        auto bar = makeBar();
        QCOMPARE(bar->Layout(), shown);
        QCOMPARE(bar->LoadLayout(), usedStored);
    }

    void buttons()
    {
        auto bar = makeBar({38102, 38106, 38111, 39401, 32815});
        // Arrows exactly on the drop-down buttons.
        for (int command : {38106, 38111, 32815})
            QVERIFY2(bar->Button(command)->popupMode() == QToolButton::MenuButtonPopup, qPrintable(QString::number(command)));
        for (int command : {38102, 39401})
            QVERIFY(bar->Button(command)->popupMode() != QToolButton::MenuButtonPopup);
        // Tool tip and customize text are the second and third parts of the command's string.
        QCOMPARE(bar->Button(38102)->toolTip(), QStringLiteral("Go to parent folder"));
        QCOMPARE(BarButtonText(38102), QStringLiteral("Go to parent folder"));
        QCOMPARE(BarButtonText(38112), QStringLiteral("Network menu"));
        QCOMPARE(CommandToolTip(38106), QStringLiteral("Previous"));
        QCOMPARE(CommandToolTip(38201), QStringLiteral("Quick Edit"));
        QCOMPARE(CommandToolTip(32852), QStringLiteral("Open command prompt window"));
        QCOMPARE(CommandToolTip(32872), QStringLiteral("Launch Quarrion"));
        QCOMPARE(CommandToolTip(39409), QStringLiteral("Synchronize"));
        // Every available button has an image, from the theme or bundled.
        for (const BarButtonDef &def : BarButtons())
            QVERIFY2(!BarButtonIcon(def.command).isNull(), qPrintable(QString::number(def.command)));
        QCOMPARE(BarButtons().size(), size_t(27));
    }

    void imageSizes_data()
    {
        QTest::addColumn<quint32>("setting");
        QTest::addColumn<int>("image");
        QTest::newRow("small") << 0u << 16;
        QTest::newRow("medium") << 1u << 24;
        QTest::newRow("large") << 2u << 32;
        QTest::newRow("out of range") << 7u << 24;
    }
    void imageSizes()
    {
        QFETCH(quint32, setting);
        QFETCH(int, image);
        auto bar = makeBar();
        bar->SetImageSize(CToolBar2::ImageSizeFor(setting));
        QCOMPARE(bar->iconSize(), QSize(image, image));
        QCOMPARE(bar->Button(38102)->size(), QSize(image + 7, image + 7));
        QCOMPARE(bar->Button(38102)->iconSize(), QSize(image, image));
    }

    // Removing every button stores a lone 0: the next start shows an empty bar, not the defaults.
    void customizeEmptiesAndStores()
    {
        auto bar = makeBar();
        {
            DlgCustomizeBar dialog(*bar);
            while (dialog.CurrentList()->count()) {
                dialog.CurrentList()->setCurrentRow(0);
                dialog.RemoveSelected();
            }
            QCOMPARE(bar->Layout(), BarLayout{});
            QCOMPARE(storedValue(QStringLiteral("TestBar")), std::nullopt);
            dialog.reject(); // however it ends, the layout is stored
        }
        QCOMPARE(storedValue(QStringLiteral("TestBar")), std::optional<QByteArray>(valueOf({0})));
        QCOMPARE(makeBar()->Layout(), BarLayout{});
    }

    void customizeEditsTheBar()
    {
        auto bar = makeBar({38102, 0, 39401});
        DlgCustomizeBar dialog(*bar);
        // A button on the bar is no longer available; the separator always is.
        const auto available = [&dialog] {
            QList<int> ids;
            for (int i = 0; i < dialog.AvailableList()->count(); ++i)
                ids.append(dialog.AvailableList()->item(i)->data(Qt::UserRole).toInt());
            return ids;
        };
        QCOMPARE(available().first(), 0);
        QVERIFY(!available().contains(38102));
        QCOMPARE(available().size(), 1 + 27 - 2);

        // Added before the selected button.
        dialog.CurrentList()->setCurrentRow(2);
        dialog.AvailableList()->setCurrentRow(available().indexOf(32815));
        dialog.AddSelected();
        QCOMPARE(bar->Layout(), (BarLayout{38102, 0, 32815, 39401}));
        QVERIFY(!available().contains(32815));
        dialog.MoveSelected(-1);
        dialog.MoveSelected(-1);
        dialog.MoveSelected(-1); // already first: stays
        QCOMPARE(bar->Layout(), (BarLayout{32815, 38102, 0, 39401}));
        dialog.AvailableList()->setCurrentRow(0);
        dialog.AddSelected();
        dialog.AddSelected();
        QCOMPARE(bar->Layout(), (BarLayout{0, 0, 32815, 38102, 0, 39401}));
        // Removing a button puts it back among the available ones in image order.
        dialog.CurrentList()->setCurrentRow(3);
        dialog.RemoveSelected();
        QCOMPARE(available().at(1), 38102);
        dialog.accept();
        QCOMPARE(storedValue(QStringLiteral("TestBar")), std::optional<QByteArray>(valueOf({0, 0, 32815, 0, 39401})));
    }

    // Reset shows the defaults and deletes the value; Close stores what is shown again.
    void customizeReset()
    {
        storeValue(QStringLiteral("TestBar"), valueOf({39404}));
        auto bar = makeBar();
        QCOMPARE(bar->Layout(), BarLayout{39404});
        DlgCustomizeBar dialog(*bar);
        dialog.Reset();
        QCOMPARE(bar->Layout(), bar->DefaultLayout());
        QCOMPARE(storedValue(QStringLiteral("TestBar")), std::nullopt);
        QCOMPARE(dialog.CurrentList()->count(), bar->DefaultLayout().size());
        dialog.accept();
        QCOMPARE(storedValue(QStringLiteral("TestBar")), std::optional<QByteArray>(BarLayoutValue(bar->DefaultLayout())));
    }

    // The main window's bar: its defaults, its state from the router, its arrows and commands.
    void mainToolbar()
    {
        FrameBar *bar = nullptr;
        auto recorder = std::make_unique<Recorder>(&bar);
        Recorder &rec = *recorder;
        rec.handles = {39401, 39402, 38106, 38107, 38108, 38111, 38118, 38119, 38122, 38404, 38406};
        rec.enabled = {{39402, false}, {38406, false}};
        m_app->Opts().SetNum(AppOpts::ToolbarSize, 0);
        CMainFrame frame(*m_app);
        frame.AddCommandPart(std::move(recorder));
        bar = frame.findChild<CMainTBar *>(QStringLiteral("Toolbar"));
        QVERIFY(bar);
        QCOMPARE(bar->Layout(), CMainTBar::DefaultButtons());
        QCOMPARE(bar->Button(39401)->size(), QSize(23, 23));
        frame.ApplyShowState(CMainFrame::Show::Normal);
        frame.SetReady();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QVERIFY(bar->isVisible());

        // Enabled as the router says; a command nobody takes is disabled.
        bar->RefreshStates();
        QVERIFY(bar->Button(39401)->isEnabled());
        QVERIFY(!bar->Button(39402)->isEnabled());
        QVERIFY(!bar->Button(39409)->isEnabled());
        rec.enabled[39402] = true;
        QTRY_VERIFY(bar->Button(39402)->isEnabled());

        // A click runs the command through the router.
        QTest::mouseClick(bar->Button(39401), Qt::LeftButton);
        QTRY_COMPARE(rec.ran, QList<int>{39401});

        // The arrows of Previous, Next and Computer post their lists, served by their button.
        bar->ApplyLayout({38106, 38107, 38111, 38108});
        bar->RefreshStates();
        for (int button : {38106, 38107, 38111, 38108}) {
            BarButton *b = bar->Button(button);
            QVERIFY(b->isEnabled());
            QVERIFY(!b->ArrowRect().isEmpty());
            QTest::mousePress(b, Qt::LeftButton, {}, b->ArrowRect().center());
            QTest::mouseRelease(b, Qt::LeftButton, {}, b->ArrowRect().center());
        }
        QTRY_COMPARE(rec.ran, (QList<int>{39401, 38118, 38119, 38122}));
        QCOMPARE(rec.servedBy.mid(1), (QList<int>{38106, 38107, 38111}));
        QCOMPARE(bar->Serving(), 0);

        // Show toolbar, with its check mark and its policy once ready.
        QVERIFY(frame.Router().Update(cmd::ToolbarShow).checked);
        QVERIFY(frame.RunCommand(cmd::ToolbarShow));
        QVERIFY(!bar->isVisible());
        QVERIFY(!frame.Router().Update(cmd::ToolbarShow).checked);
        m_app->SetPolicies({QStringLiteral("DisableMenuViewToolbarShow")});
        QVERIFY(frame.RunCommand(cmd::ToolbarShow));
        QVERIFY(!bar->isVisible());
        m_app->SetPolicies({});
        QVERIFY(frame.RunCommand(cmd::ToolbarShow));
        QVERIFY(bar->isVisible());

        // Button sizes: the setting, the bar, the check mark in the bar's menu.
        QVERIFY(frame.RunCommand(39072));
        QCOMPARE(m_app->Opts().Num(AppOpts::ToolbarSize), 2u);
        QCOMPARE(bar->iconSize(), QSize(32, 32));
        QVERIFY(frame.Router().Update(39072).checked);
        QVERIFY(!frame.Router().Update(39070).checked);
        std::unique_ptr<QMenu> menu(static_cast<CMainTBar *>(bar)->BuildContextMenu());
        const QList<QAction *> items = menu->actions();
        QCOMPARE(items.at(0)->data().toInt(), int(cmd::ToolbarCustomize));
        QVERIFY(items.at(1)->isSeparator());
        QMenu *sizes = items.at(2)->menu();
        QVERIFY(sizes);
        QCOMPARE(sizes->title(), QStringLiteral("&Button size"));
        QCOMPARE(sizes->actions().at(0)->data().toInt(), 39072);
        QVERIFY(sizes->actions().at(0)->isChecked());
        QVERIFY(!sizes->actions().at(2)->isChecked());
        QCOMPARE(items.at(3)->data().toInt(), int(cmd::ToolbarShow));
        QVERIFY(items.at(3)->isChecked());
        QVERIFY(items.at(4)->isEnabled());
        QCOMPARE(items.at(5)->isEnabled(), frame.Router().Update(items.at(5)->data().toInt()).enabled);

        // The panel bars' sizes follow 39073-39075.
        CPanelTBar panelBar(*m_app, &frame);
        QVERIFY(frame.RunCommand(39073));
        QCOMPARE(m_app->Opts().Num(AppOpts::PanelToolbarSize), 0u);
        QCOMPARE(panelBar.iconSize(), QSize(16, 16));
    }

    // A button whose command nobody takes (Find, Options) is disabled and stays so when the bar
    // changes the action that holds it, or moves it into its overflow and back.
    void buttonsWithoutHandlerStayDisabled()
    {
        CMainFrame frame(*m_app);
        frame.ApplyShowState(CMainFrame::Show::Normal);
        frame.SetReady();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        auto *bar = frame.findChild<CMainTBar *>(QStringLiteral("Toolbar"));
        QVERIFY(bar);
        bar->RefreshStates();
        const QList<int> unhandled{32891, 38414};
        for (int command : unhandled) {
            QVERIFY(!frame.Router().Update(command).enabled);
            BarButton *button = bar->Button(command);
            QVERIFY(button);
            QVERIFY2(!button->isEnabled(), qPrintable(QString::number(command)));
            for (QAction *action : bar->actions()) {
                if (bar->widgetForAction(action) == button) {
                    QVERIFY(!action->isEnabled());
                    action->setText(QStringLiteral("changed"));
                }
            }
            QVERIFY(!button->isEnabled());
        }
        frame.resize(120, frame.height());
        QTest::qWait(50);
        frame.resize(1000, frame.height());
        QTest::qWait(50);
        for (int command : unhandled)
            QVERIFY(!bar->Button(command)->isEnabled());

        // And it looks disabled: its image fades, even where the image is grey already.
        const auto coverage = [](const QPixmap &pixmap) {
            const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
            qint64 sum = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x)
                    sum += qAlpha(image.pixel(x, y));
            }
            return sum;
        };
        for (int command : unhandled) {
            const QIcon icon = BarButtonIcon(command);
            const qint64 normal = coverage(icon.pixmap(QSize(24, 24), QIcon::Normal));
            QVERIFY(normal > 0);
            QVERIFY2(coverage(icon.pixmap(QSize(24, 24), QIcon::Disabled)) * 2 < normal, qPrintable(QString::number(command)));
        }
    }

    // The size commands reach the drive bars of the same place; Settings bit 1 restyles every bar
    // in one rebuild.
    void sizeAndStyleRebuildTheBars()
    {
        CMainFrame frame(*m_app);
        frame.ApplyShowState(CMainFrame::Show::Normal);
        frame.SetReady();
        DriveBar *mainDrives = nullptr;
        for (DriveBar *b : frame.findChildren<DriveBar *>()) {
            if (!b->IsPanelBar())
                mainDrives = b;
        }
        QVERIFY(mainDrives);
        auto *panelDrives = new DriveBar(m_app->Opts(), true, &frame);
        panelDrives->Fill();
        auto *panelBar = new CPanelTBar(*m_app, &frame);
        auto *bar = frame.findChild<CMainTBar *>(QStringLiteral("Toolbar"));
        if (mainDrives->Buttons().empty())
            QSKIP("no volume to show");
        const auto driveHeight = [](DriveBar *b) { return b->Buttons().front().widget->height(); };
        for (const auto &[command, side] : {std::pair{39070, 23}, std::pair{39071, 31}, std::pair{39072, 39}}) {
            QVERIFY(frame.RunCommand(command));
            QCOMPARE(driveHeight(mainDrives), side);
            QCOMPARE(bar->Button(39401)->height(), side);
        }
        // The panels' command leaves the main bars alone.
        QVERIFY(frame.RunCommand(39073));
        QCOMPARE(driveHeight(panelDrives), 23);
        QCOMPARE(panelBar->iconSize(), QSize(16, 16));
        QCOMPARE(driveHeight(mainDrives), 39);

        // Flat images (bit 1 off, the default) and full colour, in one call for every bar.
        QVERIFY(bar->FlatImages());
        QVERIFY(panelBar->FlatImages());
        m_app->Opts().Set(BoolOpts::Mask(AppOpts::ToolbarNotFlat), true);
        RebuildBars(frame);
        QVERIFY(!bar->FlatImages());
        QVERIFY(!panelBar->FlatImages());
        QVERIFY(!mainDrives->Buttons().front().widget->autoRaise());
        QVERIFY(!panelDrives->Buttons().front().widget->autoRaise());
        m_app->Opts().Set(BoolOpts::Mask(AppOpts::ToolbarNotFlat), false);
        frame.ApplySettings();
        QVERIFY(bar->FlatImages());
        QVERIFY(mainDrives->Buttons().front().widget->autoRaise());
    }

    void customizePolicy()
    {
        CMainFrame frame(*m_app);
        m_app->SetPolicies({QStringLiteral("DisableMenuViewToolbarCustomize")});
        // Enforced even before the window is ready: no dialog opens (a dialog would block here).
        QVERIFY(frame.RunCommand(cmd::ToolbarCustomize));
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }
};

KORV_TEST_MAIN(TestToolbars)
#include "test_toolbars.moc"
