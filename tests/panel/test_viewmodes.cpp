// View modes and column sets of the panel: the view-mode menu and its radio mark, the stepping
// views button, the stored column sets (byte for byte through the store), name-column fitting.
#include "panel/columnsets.h"
#include "panel/namefit.h"
#include "panel/viewmodes.h"
#include "mainframe/mainframe.h"
#include "mainframe/router.h"
#include "panelfixture.h"

#include "panel/foldertreepart.h"
#include "settings/frameopts.h"
#include "testmain.h"

#include <QHeaderView>
#include <QMenu>
#include <QTreeView>

using namespace korv;
using namespace korv::test;

namespace {

struct SetValues
{
    quint32 count = 0;
    QByteArray keys, infos, widths;
    quint32 sortCount = 0;
    QByteArray sorts;
    bool operator==(const SetValues &) const = default;
};

char *toString(const SetValues &v)
{
    const QByteArray text = "count " + QByteArray::number(v.count) + " keys " + v.keys.toHex() + " widths "
        + v.widths.toHex() + " infos " + QByteArray::number(qHash(v.infos)) + " sorts "
        + QByteArray::number(v.sortCount) + ":" + v.sorts.toHex();
    return qstrdup(text.constData());
}

SetValues valuesOf(const FrameOpts &o, int set)
{
    return {o.Num(FrameOpts::ColumnDataCount + set), o.Bin(FrameOpts::ColumnData + set),
            o.Bin(FrameOpts::ColumnInfoData + set),  o.Bin(FrameOpts::ColumnWidthData + set),
            o.Num(FrameOpts::SortColumnCount + set), o.Bin(FrameOpts::SortColumnData + set)};
}

SetValues valuesOf(const ColumnSet &c)
{
    return {quint32(c.columns.size()), c.keysBlob(), c.infosBlob(), c.widthsBlob(), quint32(c.sorts.size()),
            c.sortsBlob()};
}

int checkedItemOf(QMenu *menu)
{
    int checked = 0;
    for (const QAction *a : menu->actions()) {
        if (a->isChecked()) {
            if (checked)
                return -1; // more than one mark
            checked = a->data().toInt();
        }
    }
    return checked;
}

bool enabled(ViewFrame &panel, int id)
{
    CmdState state;
    return panel.OnUpdateCommand(id, state) && state.enabled;
}

} // namespace

class TestViewModes : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempStore> m_store;
    std::unique_ptr<PanelApp> m_app;
    std::unique_ptr<FrameOpts> m_frame;

    std::unique_ptr<ViewFrame> makePanel(int index, const PIDL &start)
    {
        auto panel = std::make_unique<ViewFrame>(index, *m_app);
        panel->SetFrameRecord(m_frame.get());
        panel->SetStartupFolder(start.toPath(), {});
        panel->InitialUpdate();
        return panel;
    }

    // A folder whose details view has something to sort and to resize.
    static void fillTree(const Tree &t)
    {
        t.dirs({QStringLiteral("a"), QStringLiteral("b")});
        t.file(QStringLiteral("a/one.txt"), "1");
        t.file(QStringLiteral("a/two.txt"), "22");
        t.file(QStringLiteral("b/three.txt"), "333");
    }

    // Columns that differ from the defaults everywhere a set can record something: a shown column
    // hidden, a hidden one shown, widths, and the sort (another column, descending).
    static void rearrange(FolderView &view, int nameWidth)
    {
        QHeaderView *head = view.header();
        QList<int> shown;
        QList<int> hidden;
        for (int v = 1; v < head->count(); ++v) {
            const int logical = head->logicalIndex(v);
            (head->isSectionHidden(logical) ? hidden : shown).append(logical);
        }
        QVERIFY(shown.size() >= 2 && !hidden.isEmpty());
        head->setSectionHidden(shown.first(), true);
        head->setSectionHidden(hidden.last(), false);
        view.setColumnWidth(hidden.last(), 77);
        view.setColumnWidth(0, nameWidth);
        Q_EMIT head->sectionClicked(shown.last());
        Q_EMIT head->sectionClicked(shown.last());
    }

private Q_SLOTS:
    void init()
    {
        m_store = std::make_unique<TempStore>();
        m_app = std::make_unique<PanelApp>(*m_store);
        m_frame = std::make_unique<FrameOpts>();
        m_frame->Reset();
    }
    void cleanup()
    {
        m_frame.reset();
        m_app.reset();
        m_store.reset();
    }

    // --- View modes ----------------------------------------------------------------------------

    void radioMark_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("iconSize");
        QTest::addColumn<int>("item");
        QTest::addRow("small icons") << 2 << 16 << ViewModeMenu::kSmall;
        QTest::addRow("list") << 3 << 16 << ViewModeMenu::kList;
        QTest::addRow("details") << 4 << 16 << ViewModeMenu::kDetails;
        QTest::addRow("tiles") << 6 << 48 << ViewModeMenu::kTiles;
        QTest::addRow("thumbnails 48 medium") << 5 << 48 << ViewModeMenu::kMedium;
        QTest::addRow("thumbnails 49 large") << 5 << 49 << ViewModeMenu::kLarge;
        QTest::addRow("thumbnails 128 large") << 5 << 128 << ViewModeMenu::kLarge;
        QTest::addRow("thumbnails 129 extra large") << 5 << 129 << ViewModeMenu::kExtraLarge;
        QTest::addRow("thumbnails 256 extra large") << 5 << 256 << ViewModeMenu::kExtraLarge;
        QTest::addRow("large icons by size") << 1 << 32 << ViewModeMenu::kMedium;
        QTest::addRow("unknown mode") << 8 << 16 << 0;
    }
    void radioMark()
    {
        QFETCH(int, mode);
        QFETCH(int, iconSize);
        QFETCH(int, item);
        QCOMPARE(ViewModeMenu::CheckedItem(mode, iconSize), item);
    }

    // Each item of the menu puts the view in its mode, and the menu then marks that item alone;
    // the mode and icon size survive a restart of the panel.
    void menuItemsSetModeAndMark_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("iconSize");
        QTest::addRow("extra large") << ViewModeMenu::kExtraLarge << 5 << 256;
        QTest::addRow("large") << ViewModeMenu::kLarge << 5 << 96;
        QTest::addRow("medium") << ViewModeMenu::kMedium << 5 << 48;
        QTest::addRow("small") << ViewModeMenu::kSmall << 2 << 16;
        QTest::addRow("list") << ViewModeMenu::kList << 3 << 16;
        QTest::addRow("tiles") << ViewModeMenu::kTiles << 6 << 48;
        QTest::addRow("details") << ViewModeMenu::kDetails << 4 << 16;
    }
    void menuItemsSetModeAndMark()
    {
        QFETCH(int, item);
        QFETCH(int, mode);
        QFETCH(int, iconSize);
        Tree t;
        fillTree(t);
        {
            auto panel = makePanel(0, t.pidl(QStringLiteral("a")));
            QVERIFY(waitListed(*panel));
            // Start from another mode so the item has something to change.
            panel->View().setViewMode(item == ViewModeMenu::kList ? 4 : 3);
            QVERIFY(panel->OnCommand(item));
            QCOMPARE(panel->View().viewMode(), mode);
            QCOMPARE(panel->View().iconSize(), iconSize);
            ViewModesPart part(*panel);
            std::unique_ptr<QMenu> menu(part.BuildMenu(nullptr));
            QCOMPARE(menu->actions().size(), 7);
            QCOMPARE(checkedItemOf(menu.get()), item);
            CmdState state;
            QVERIFY(panel->OnUpdateCommand(item, state));
            QVERIFY(state.checked);
            panel->SaveState();
        }
        ViewFrame again(0, *m_app);
        QCOMPARE(again.View().viewMode(), mode);
        QCOMPARE(again.View().iconSize(), iconSize);
    }

    // Without a panel toolbar, the menu of the folder's background is where users find the modes.
    void backgroundMenuOffersViewModes()
    {
        Tree t;
        fillTree(t);
        auto panel = makePanel(0, t.pidl(QStringLiteral("a")));
        QVERIFY(waitListed(*panel));
        panel->View().setViewMode(4);
        panel->View().clearSelection();
        bool found = false;
        QTimer::singleShot(0, this, [&] {
            auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!popup)
                return;
            for (QAction *a : popup->actions()) {
                if (a->menu() && a->text() == QStringLiteral("&View")) {
                    for (QAction *m : a->menu()->actions()) {
                        if (m->data().toInt() == ViewModeMenu::kLarge) {
                            found = true;
                            m->trigger();
                        }
                    }
                }
            }
            popup->close();
        });
        panel->View().showContextMenu(panel->View().mapToGlobal(QPoint(5, 5)));
        QVERIFY(found);
        QCOMPARE(panel->View().viewMode(), 5);
        QCOMPARE(panel->View().iconSize(), FolderView::kLargeIconSize);
    }

    void stepButtonAndViewCommands_data()
    {
        QTest::addColumn<int>("startMode");
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("expectedMode");
        QTest::addRow("step: details to large icons") << 4 << 28718 << 1;
        QTest::addRow("step: large icons to small icons") << 1 << 28718 << 2;
        QTest::addRow("step: small icons to list") << 2 << 28718 << 3;
        QTest::addRow("step: list to details") << 3 << 28718 << 4;
        QTest::addRow("step: thumbnails to small icons") << 5 << 28718 << 2;
        QTest::addRow("step: tiles to small icons") << 6 << 28718 << 2;
        QTest::addRow("view: 28747 details") << 3 << 28747 << 4;
        QTest::addRow("view: 28753 list") << 4 << 28753 << 3;
        QTest::addRow("view: 28713 large icons") << 4 << 28713 << 1;
        QTest::addRow("view: 28749 extra large") << 4 << 28749 << 5;
        // Other numbers of the view's range go to the view as well, which leaves the mode alone.
        QTest::addRow("not a mode command") << 4 << 28730 << 4;
    }
    void stepButtonAndViewCommands()
    {
        QFETCH(int, startMode);
        QFETCH(int, command);
        QFETCH(int, expectedMode);
        Tree t;
        fillTree(t);
        auto panel = makePanel(0, t.pidl(QStringLiteral("a")));
        panel->View().setViewMode(startMode);
        const bool taken = panel->OnCommand(command);
        QCOMPARE(taken, expectedMode != -1);
        QCOMPARE(enabled(*panel, command), expectedMode != -1);
        QCOMPARE(panel->View().viewMode(), expectedMode == -1 ? startMode : expectedMode);
    }

    // --- Column sets ---------------------------------------------------------------------------

    // Set 0 goes from the view into the record, through the store and back into a view unchanged.
    void userSetByteExactThroughStore()
    {
        Tree t;
        fillTree(t);
        auto panel = makePanel(0, t.pidl(QStringLiteral("a")));
        QVERIFY(waitListed(*panel));
        QVERIFY(!enabled(*panel, 32859)); // no set yet
        QVERIFY(enabled(*panel, 32858));
        rearrange(panel->View(), 211);
        const SetValues shown = valuesOf(panel->View().storeColumnSet());
        QCOMPARE(shown.count, quint32(panel->View().header()->count() - panel->View().header()->hiddenSectionCount()));
        QCOMPARE(shown.sortCount, 1u);

        QVERIFY(panel->OnCommand(32858));
        QCOMPARE(valuesOf(*m_frame, 0), shown);
        QVERIFY(valuesOf(*m_frame, 1) != shown); // the automatic set is another one
        m_frame->Store();
        FrameOpts loaded;
        QVERIFY(loaded.Load());
        QCOMPARE(valuesOf(loaded, 0), shown);

        // Columns changed again, then the stored set comes back exactly.
        panel->SetFrameRecord(&loaded);
        panel->View().setColumnWidth(0, 90);
        panel->View().header()->setSectionHidden(panel->View().header()->logicalIndex(1), true);
        QVERIFY(valuesOf(panel->View().storeColumnSet()) != shown);
        QVERIFY(enabled(*panel, 32859));
        QVERIFY(panel->OnCommand(32859));
        QCOMPARE(valuesOf(panel->View().storeColumnSet()), shown);
    }

    // The automatic set (panel index + 1) is restored with the first view, taken when the view
    // moves on and at exit.
    void automaticSets()
    {
        Tree t;
        fillTree(t);
        ColumnSet wanted;
        {
            auto first = makePanel(1, t.pidl(QStringLiteral("a")));
            QVERIFY(waitListed(*first));
            rearrange(first->View(), 240);
            wanted = first->View().storeColumnSet();
        }
        m_frame->Reset();
        ColumnSets::Put(*m_frame, 2, wanted);
        QVERIFY(ColumnSets::Exists(*m_frame, 2));
        QVERIFY(!ColumnSets::Exists(*m_frame, 1));

        // A fresh panel 1 starts with set 2; panel 0 does not touch it.
        auto other = makePanel(0, t.pidl(QStringLiteral("b")));
        auto panel = makePanel(1, t.pidl(QStringLiteral("b")));
        QVERIFY(waitListed(*panel));
        QCOMPARE(valuesOf(panel->View().storeColumnSet()), valuesOf(wanted));

        // Leaving the folder takes the columns as they are then.
        panel->View().setColumnWidth(0, 150);
        const SetValues beforeLeaving = valuesOf(panel->View().storeColumnSet());
        QVERIFY(panel->BrowseTo(t.pidl(QStringLiteral("a"))));
        QCOMPARE(valuesOf(*m_frame, 2), beforeLeaving);
        QCOMPARE(valuesOf(panel->View().storeColumnSet()), beforeLeaving);

        // At exit the last change is in the record (the main window stores it after the panels).
        panel->View().setColumnWidth(0, 133);
        const SetValues atExit = valuesOf(panel->View().storeColumnSet());
        panel->SaveState();
        QCOMPARE(valuesOf(*m_frame, 2), atExit);
        QCOMPARE(m_frame->Num(FrameOpts::ColumnDataCount1), 0u);
    }

    // Picking Details in the menu brings back the automatic set (38121).
    void detailsRestoresAutomaticSet()
    {
        Tree t;
        fillTree(t);
        auto panel = makePanel(0, t.pidl(QStringLiteral("a")));
        QVERIFY(waitListed(*panel));
        rearrange(panel->View(), 260);
        const ColumnSet wanted = panel->View().storeColumnSet();
        panel->View().setColumnWidth(0, 100);
        panel->View().setViewMode(FolderView::List);
        ColumnSets::Put(*m_frame, 1, wanted);
        QVERIFY(!enabled(*panel, 38121)); // not in details
        QVERIFY(panel->OnCommand(ViewModeMenu::kDetails));
        QCOMPARE(panel->View().viewMode(), int(FolderView::Details));
        QCOMPARE(valuesOf(panel->View().storeColumnSet()), valuesOf(wanted));
    }

    // Column work needs a file-system folder in details view, a record, and an existing set.
    void refusals()
    {
        Tree t;
        fillTree(t);
        auto panel = makePanel(0, t.pidl(QStringLiteral("a")));
        QVERIFY(waitListed(*panel));
        rearrange(panel->View(), 222);
        QVERIFY(panel->OnCommand(32858));
        const SetValues stored = valuesOf(*m_frame, 0);
        QVERIFY(stored.count > 0);

        // Not in details: neither store nor restore, and the set stays.
        panel->View().setViewMode(FolderView::SmallIcons);
        QVERIFY(!enabled(*panel, 32858));
        QVERIFY(!enabled(*panel, 32859));
        QVERIFY(panel->OnCommand(32858));
        QCOMPARE(valuesOf(*m_frame, 0), stored);

        // Not a file-system folder.
        panel->View().setViewMode(FolderView::Details);
        QVERIFY(panel->BrowseTo(PIDL::computer()));
        QVERIFY(!enabled(*panel, 32858));
        QVERIFY(!enabled(*panel, 32859));
        QVERIFY(panel->OnCommand(32858));
        QCOMPARE(valuesOf(*m_frame, 0), stored);

        // A set whose blocks disagree with its count does not exist and is not restored.
        QVERIFY(panel->BrowseTo(t.pidl(QStringLiteral("b"))));
        QVERIFY(enabled(*panel, 32859));
        m_frame->SetNum(FrameOpts::ColumnDataCount, stored.count + 1);
        QVERIFY(!enabled(*panel, 32859));
        panel->View().setColumnWidth(0, 95);
        const SetValues before = valuesOf(panel->View().storeColumnSet());
        QVERIFY(panel->OnCommand(32859));
        QCOMPARE(valuesOf(panel->View().storeColumnSet()), before);

        // Without a Frame record the commands are there but disabled.
        panel->SetFrameRecord(nullptr);
        QVERIFY(!enabled(*panel, 32858));
        QVERIFY(!enabled(*panel, 32859));
    }

    // In the program the sets live in the main window's record: its keys reach the active panel,
    // and closing the window leaves the panel's automatic set in the store.
    void mainWindowKeysAndClose()
    {
        Tree t;
        fillTree(t);
        MsgRecorder answers;
        PanelApp &app = *m_app;
        CMainFrame frame(app, [&app](int index, QWidget *parent) -> PaneHost * {
            return new ViewFrame(index, app, parent);
        });
        frame.SetPaneFolder(0, t.path(QStringLiteral("a")));
        frame.SetPaneFolder(1, t.path(QStringLiteral("b")));
        frame.ApplyShowState(CMainFrame::Show::Normal);
        frame.SetReady();
        frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        auto *panel = qobject_cast<ViewFrame *>(frame.ActivePanel());
        QVERIFY(panel);
        QVERIFY(waitListed(*panel));
        QCOMPARE(panel->FrameRecord(), &frame.Opts());
        panel->View().currentView()->setFocus();

        rearrange(panel->View(), 230);
        const SetValues shown = valuesOf(panel->View().storeColumnSet());
        QVERIFY(!frame.Router().Update(32859).enabled);
        QTest::keyClick(panel->View().currentView(), Qt::Key_U, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(valuesOf(frame.Opts(), 0), shown);
        QVERIFY(frame.Router().Update(32859).enabled);

        panel->View().setColumnWidth(0, 90);
        QTest::keyClick(panel->View().currentView(), Qt::Key_U, Qt::ControlModifier);
        QCOMPARE(valuesOf(panel->View().storeColumnSet()), shown);

        panel->View().setColumnWidth(0, 140);
        const SetValues atExit = valuesOf(panel->View().storeColumnSet());
        const int set = panel->PanelIndex() + 1;
        QVERIFY(frame.close());
        FrameOpts loaded;
        QVERIFY(loaded.Load());
        QCOMPARE(valuesOf(loaded, set), atExit);
        QCOMPARE(valuesOf(loaded, 0), shown);
    }

    // --- Name column fitting -------------------------------------------------------------------

    void fittedWidth_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("recorded");
        QTest::addColumn<int>("list");
        QTest::addColumn<int>("expected");
        QTest::addRow("wider") << 200 << 500 << 600 << 300;
        QTest::addRow("narrower") << 200 << 500 << 400 << 100;
        QTest::addRow("down to 20") << 30 << 500 << 490 << 20;
        QTest::addRow("below 20 keeps the width") << 30 << 500 << 489 << 30;
        QTest::addRow("far below keeps the width") << 200 << 800 << 100 << 200;
    }
    void fittedWidth()
    {
        QFETCH(int, column);
        QFETCH(int, recorded);
        QFETCH(int, list);
        QFETCH(int, expected);
        QCOMPARE(FittedNameWidth(column, recorded, list), expected);
    }

    // In a shown panel the name column follows the list's width; a shrink that would leave it
    // under 20 pixels leaves it, and the width after that is the one the next change counts from.
    void nameColumnFollowsList()
    {
        Tree t;
        fillTree(t);
        m_app->Opts().pane().Set(BoolOpts::Mask(PaneOpts::AutoSizeColumns), true);
        auto panel = makePanel(0, t.pidl(QStringLiteral("a")));
        QVERIFY(waitListed(*panel));
        // The list alone takes the panel's width changes here.
        panel->FindPart<FolderTreePart>()->SetShown(false);
        panel->resize(600, 400);
        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        QTest::qWait(50);
        QTreeView *list = panel->View().detailsView();
        const int name = panel->View().columnWidth(0);
        const int width = list->viewport()->width();

        panel->resize(700, 400);
        QTRY_COMPARE(panel->View().columnWidth(0), name + (list->viewport()->width() - width));
        QVERIFY(list->viewport()->width() > width);
        const int widerName = panel->View().columnWidth(0);
        const int wider = list->viewport()->width();

        panel->resize(120, 400);
        QTest::qWait(50);
        QVERIFY(widerName + (list->viewport()->width() - wider) < kMinNameWidth);
        QCOMPARE(panel->View().columnWidth(0), widerName);
        const int narrow = list->viewport()->width();

        panel->resize(700, 400);
        QTRY_COMPARE(panel->View().columnWidth(0), widerName + (list->viewport()->width() - narrow));

        // With the option off the column stays as it is.
        m_app->Opts().pane().Set(BoolOpts::Mask(PaneOpts::AutoSizeColumns), false);
        const int fixed = panel->View().columnWidth(0);
        panel->resize(500, 400);
        QTest::qWait(50);
        QCOMPARE(panel->View().columnWidth(0), fixed);
    }
};

KORV_TEST_MAIN(TestViewModes)
#include "test_viewmodes.moc"
