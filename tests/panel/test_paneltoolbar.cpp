// The panel's tool bar: its place and defaults, button states from its own panel, the lists its
// arrows open below their buttons, Show Toolbar kept per panel, and customizing for both panels.
#include "companion/regkey.h"
#include "companion/shell/volumes.h"
#include "mainframe/dlgcustomizebar.h"
#include "mainframe/paneltbar.h"
#include "panel/paneltoolbar.h"
#include "panel/viewtitlebar.h"
#include "panel/viewmodes.h"
#include "panelfixture.h"
#include "testmain.h"

#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>

using namespace korv;
using namespace korv::test;

namespace {

struct ShownMenu
{
    QList<int> items;     // the items' numbers
    QStringList texts;
    QPoint at;
};

void pressArrow(BarButton *button)
{
    QVERIFY(button && button->isEnabled());
    const QPoint at = button->ArrowRect().center();
    QTest::mousePress(button, Qt::LeftButton, {}, at);
    QTest::mouseRelease(button, Qt::LeftButton, {}, at);
}

QPoint below(QWidget *button)
{
    return button->mapToGlobal(QPoint(0, button->height()));
}

// Runs `act` on the customize dialog once it is open, and records that one opened.
class DialogDriver
{
public:
    explicit DialogDriver(std::function<void(DlgCustomizeBar &)> act)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this, act] {
            if (auto *dialog = qobject_cast<DlgCustomizeBar *>(QApplication::activeModalWidget())) {
                ++opened;
                act(*dialog);
            }
        });
        m_timer.start();
    }
    int opened = 0;

private:
    QTimer m_timer;
};

} // namespace

class TestPanelToolbar : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempStore> m_store;
    std::unique_ptr<PanelApp> m_app;

    std::unique_ptr<ViewFrame> makePanel(int index, const QString &start, QWidget *parent = nullptr)
    {
        auto panel = std::make_unique<ViewFrame>(index, *m_app, parent);
        panel->SetStartupFolder(start, {});
        panel->InitialUpdate();
        return panel;
    }

private Q_SLOTS:
    void init()
    {
        m_store = std::make_unique<TempStore>();
        m_app = std::make_unique<PanelApp>(*m_store);
    }
    void cleanup()
    {
        m_app.reset();
        m_store.reset();
    }

    void placeDefaultsAndStates()
    {
        Tree t;
        t.dirs({QStringLiteral("a"), QStringLiteral("b")});
        auto panel = makePanel(0, t.path(QStringLiteral("a")));
        auto *part = panel->FindPart<PanelToolbarPart>();
        QVERIFY(part);
        CPanelTBar &bar = part->Bar();
        QCOMPARE(bar.windowTitle(), QStringLiteral("Panel Toolbar"));
        QCOMPARE(bar.Layout(), (BarLayout{38102, 38106, 38107, 38108, 38111, 38113, 38110, 32815}));
        // Right below the title (the tab strip is above it).
        auto *box = static_cast<QVBoxLayout *>(panel->layout());
        QCOMPARE(box->indexOf(&bar), box->indexOf(panel->TitleBar()) + 1);

        // The buttons say what the panel would do.
        bar.RefreshStates();
        QVERIFY(bar.Button(38102)->isEnabled());
        QVERIFY(!bar.Button(38106)->isEnabled());
        QVERIFY(!bar.Button(38107)->isEnabled());
        QVERIFY(!bar.Button(38113)->isEnabled()); // nobody carries out Favorites
        QVERIFY(panel->BrowseTo(t.pidl(QStringLiteral("b"))));
        bar.RefreshStates();
        QVERIFY(bar.Button(38106)->isEnabled());
    }

    void arrowsAndButtons()
    {
        Tree t;
        t.dirs({QStringLiteral("alpha"), QStringLiteral("beta")});
        auto panel = makePanel(0, t.path(QStringLiteral("alpha")));
        QVERIFY(panel->BrowseTo(t.pidl(QStringLiteral("beta"))));
        QVERIFY(waitListed(*panel));
        panel->resize(600, 400);
        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        auto *part = panel->FindPart<PanelToolbarPart>();
        CPanelTBar &bar = part->Bar();
        bar.RefreshStates();

        QList<ShownMenu> shown;
        part->SetMenuRunner([&shown](QMenu *menu, const QPoint &at) -> QAction * {
            ShownMenu m{{}, {}, at};
            for (QAction *a : menu->actions()) {
                if (!a->isSeparator()) {
                    m.items.append(a->data().toInt());
                    m.texts.append(a->text());
                }
            }
            shown.append(m);
            return nullptr;
        });
        QList<int> posted;
        part->SetCommandPoster([&posted](int command) { posted.append(command); });

        // Previous: the back list, below its button.
        pressArrow(bar.Button(38106));
        QTRY_COMPARE(shown.size(), 1);
        QCOMPARE(shown[0].at, below(bar.Button(38106)));
        const QString back = shown[0].texts.join(u'|');
        QVERIFY2(back.contains(QStringLiteral("alpha")) && !back.contains(QStringLiteral("beta")), qPrintable(back));
        // History: the visited list, below its button.
        pressArrow(bar.Button(38108));
        QTRY_COMPARE(shown.size(), 2);
        QCOMPARE(shown[1].at, below(bar.Button(38108)));
        QVERIFY(!shown[1].items.isEmpty());
        // Change view: the view-mode menu below its button.
        pressArrow(bar.Button(32815));
        QTRY_COMPARE(shown.size(), 3);
        QCOMPARE(shown[2].at, below(bar.Button(32815)));
        QVERIFY(shown[2].items.contains(ViewModeMenu::kDetails));
        // Computer: the drives menu is the main window's, posted there.
        pressArrow(bar.Button(38111));
        QTRY_COMPARE(posted, QList<int>{38122});
        // A click posts the button's own command.
        QTest::mouseClick(bar.Button(38102), Qt::LeftButton);
        QTRY_COMPARE(posted, (QList<int>{38122, 38102}));
        QCOMPARE(shown.size(), 3);

        // From a key, the history list is not the bar's: it stays where the panel puts it.
        QCOMPARE(part->OnCommand(38108), false);
    }

    // A click on Parent with Shift goes to the Desktop, with Alt to the volume's root, each under
    // its own policy; the keys count for that click only.
    void parentClickWithKeys_data()
    {
        QTest::addColumn<int>("mods");
        QTest::addColumn<QString>("policy");
        QTest::addColumn<QString>("expected"); // "parent", "desktop", "root" or "stay"
        QTest::newRow("plain click") << 0 << QString() << "parent";
        QTest::newRow("Shift") << int(Qt::ShiftModifier) << QString() << "desktop";
        QTest::newRow("Alt") << int(Qt::AltModifier) << QString() << "root";
        QTest::newRow("Shift, Desktop switched off") << int(Qt::ShiftModifier) << "DisableMenuFolderDesktop" << "stay";
        QTest::newRow("Alt, Root switched off") << int(Qt::AltModifier) << "DisableMenuFolderRoot" << "stay";
        QTest::newRow("Shift, Parent switched off") << int(Qt::ShiftModifier) << "DisableMenuFolderParent" << "desktop";
    }
    void parentClickWithKeys()
    {
        QFETCH(int, mods);
        QFETCH(QString, policy);
        QFETCH(QString, expected);
        Tree t;
        t.dirs({QStringLiteral("a/b")});
        auto panel = makePanel(0, t.path(QStringLiteral("a/b")));
        panel->resize(600, 400);
        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        if (!policy.isEmpty())
            m_app->SetPolicies({policy});
        CPanelTBar &bar = panel->FindPart<PanelToolbarPart>()->Bar();
        bar.RefreshStates();
        const PIDL start = panel->CurrentFolder();
        QTest::mouseClick(bar.Button(38102), Qt::LeftButton, Qt::KeyboardModifiers(mods));
        PIDL want = start;
        if (expected == QLatin1String("parent"))
            want = t.pidl(QStringLiteral("a"));
        else if (expected == QLatin1String("desktop"))
            want = PIDL::desktop();
        else if (expected == QLatin1String("root"))
            want = *MakeRoot(start);
        QTRY_COMPARE(panel->CurrentFolder(), want);
        QTest::qWait(20);
        QCOMPARE(panel->CurrentFolder(), want);

        // The same command from a key or menu goes up one level, whatever was held at the click.
        m_app->SetPolicies({});
        QVERIFY(panel->BrowseTo(t.pidl(QStringLiteral("a/b"))));
        QVERIFY(panel->OnCommand(38102));
        QCOMPARE(panel->CurrentFolder(), t.pidl(QStringLiteral("a")));
    }

    void showToolbarKeptPerPanel()
    {
        Tree t;
        {
            auto first = makePanel(0, t.path());
            auto second = makePanel(1, t.path());
            auto *part = first->FindPart<PanelToolbarPart>();
            CmdState state;
            QVERIFY(part->OnUpdateCommand(38503, state));
            QVERIFY(state.checked);
            QVERIFY(first->OnCommand(38503));
            QVERIFY(!part->IsBarShown());
            state = {};
            QVERIFY(first->OnUpdateCommand(38503, state));
            QVERIFY(!state.checked);
            first->SaveState();
            second->SaveState();
        }
        QCOMPARE(RegKey::Exists(QString::fromLatin1(kAppKeyPath) + QStringLiteral("\\Pane1ControlBars")), true);
        auto first = makePanel(0, t.path());
        auto second = makePanel(1, t.path());
        QVERIFY(!first->FindPart<PanelToolbarPart>()->IsBarShown());
        QVERIFY(second->FindPart<PanelToolbarPart>()->IsBarShown());

        // The policy leaves the bar as it is.
        m_app->SetPolicies({QStringLiteral("DisableMenuPanelToolbar")});
        QVERIFY(second->OnCommand(38503));
        QVERIFY(second->FindPart<PanelToolbarPart>()->IsBarShown());
    }

    // Customizing one panel's bar changes the other's too, and the shared value is stored.
    void customizeReachesTheOtherPanel()
    {
        Tree t;
        QWidget window;
        auto first = makePanel(0, t.path(), &window);
        auto second = makePanel(1, t.path(), &window);
        CPanelTBar &bar0 = first->FindPart<PanelToolbarPart>()->Bar();
        CPanelTBar &bar1 = second->FindPart<PanelToolbarPart>()->Bar();

        DialogDriver driver([](DlgCustomizeBar &dialog) {
            dialog.CurrentList()->setCurrentRow(0);
            dialog.RemoveSelected();
            dialog.RemoveSelected();
            dialog.accept();
        });
        QVERIFY(first->OnCommand(38505));
        QCOMPARE(driver.opened, 1);
        const BarLayout expected{38107, 38108, 38111, 38113, 38110, 32815};
        QCOMPARE(bar0.Layout(), expected);
        QCOMPARE(bar1.Layout(), expected);
        RegKey key;
        QVERIFY(key.OpenApp(QString(), false));
        QCOMPARE(ParseBarLayout(key.QueryBinary(QStringLiteral("PanelToolBar")).value_or(QByteArray())),
                 std::optional<BarLayout>(expected));

        // Switched off by policy: no dialog.
        m_app->SetPolicies({QStringLiteral("DisableMenuPanelCustomizeToolbar")});
        QVERIFY(second->OnCommand(38505));
        QTest::qWait(50);
        QCOMPARE(driver.opened, 1);
    }
};

KORV_TEST_MAIN(TestPanelToolbar)
#include "test_paneltoolbar.moc"
