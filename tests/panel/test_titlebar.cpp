// The panel title: its layout with a fixed-width measurer, its mouse table and colours, and Jump.
#include "panel/jump.h"
#include "panel/titlelayout.h"
#include "panel/viewtitlebar.h"
#include "panelfixture.h"
#include "testmain.h"

#include <QLineEdit>
#include <QToolBar>

#include <sys/stat.h>

using namespace korv;
using namespace korv::test;

namespace {

// Ten pixels a character.
int fixedWidth(const QString &s)
{
    // With every character 10 pixels wide, a width in the data rows divided by 10 is a count of
    // characters; 162 holds 16.
    return int(s.size()) * 10;
}

// The segment labels in order, for comparison with the data rows.
QStringList labels(const TitleLayout &l)
{
    QStringList out;
    for (const TitleSegment &s : l.segments)
        out << s.label;
    return out;
}

} // namespace

class TestTitleBar : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempStore> m_store;
    std::unique_ptr<PanelApp> m_app;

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

    void layout_data()
    {
        // Each row: the path bytes, the display text, the marker added after the path, the
        // segments switch, the pane width in pixels, then the expected labels, full text and left
        // offset.
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("marker");
        QTest::addColumn<bool>("segments");
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("offset");

        QTest::newRow("root only") << QByteArray("/") << QString("/") << QString() << true << 500
                                   << QStringList{"/"} << QString("/") << 0;
        QTest::newRow("whole path") << QByteArray("/home/ann") << QString("/home/ann") << QString() << true << 500
                                    << QStringList{"/", "home/", "ann"} << QString("/home/ann") << 0;
        // With a marker the last folder label ends in a slash too ("b/"), and the marker is added
        // to the text without a segment of its own.
        QTest::newRow("marker") << QByteArray("/a/b") << QString("/a/b") << QString("*.txt") << true << 500
                                << QStringList{"/", "a/", "b/"} << QString("/a/b/*.txt") << 0;
        // 18 characters of path in a pane of 16: the root and "home/" go behind ".../" (4 wide).
        QTest::newRow("narrow pane") << QByteArray("/home/ann/projects") << QString() << QString() << true << 162
                                     << QStringList{".../", "ann/", "projects"} << QString(".../ann/projects") << 20;
        // At 60 pixels not even the leaf fits, yet it is kept whole after the ellipsis rather than
        // dropped.
        QTest::newRow("narrow, only the leaf fits") << QByteArray("/home/averyveryverylongname") << QString() << QString()
                                                    << true << 60
                                                    << QStringList{".../", "averyveryverylongname"}
                                                    << QString(".../averyveryverylongname") << 20;
        // An empty path with a display name: the text is the name and there are no segments.
        QTest::newRow("virtual folder") << QByteArray() << QString("Trash") << QString() << true << 500
                                        << QStringList{} << QString("Trash") << 0;
        // Without segments the text is cut on the left: "/home/ann/projects/#" is 20 characters,
        // 200 pixels against 102, so "..." and the last 7 characters, "...jects/#", fill 100.
        QTest::newRow("segments off, fitted on the left") << QByteArray("/home/ann/projects") << QString("/home/ann/projects")
                                                          << QString("#") << false << 102 << QStringList{}
                                                          << QString("...jects/#") << 0;
    }
    void layout()
    {
        QFETCH(QByteArray, path);
        QFETCH(QString, display);
        QFETCH(QString, marker);
        QFETCH(bool, segments);
        QFETCH(int, width);
        const TitleLayout l = LayoutTitle(path, display, marker, segments, width, fixedWidth);
        QTEST(labels(l), "labels");
        QTEST(l.text, "text");
        QTEST(l.leftOffset, "offset");
        if (!l.segments.isEmpty()) {
            // The ellipsis is never a target; every other segment leads to its own prefix of the path.
            QCOMPARE(l.HitTest(l.segments.front().left - l.leftOffset + 1) == -1, l.segments.front().folder.isEmpty());
            const TitleSegment &leaf = l.segments.last();
            QCOMPARE(leaf.folder, path);
            // The leaf's folder is the whole path, and a point inside it hits its own index.
            QCOMPARE(l.HitTest(leaf.left - l.leftOffset + 1), int(l.segments.size()) - 1);
        }
    }

    // A folder whose name is not UTF-8 is reached by its exact bytes when its segment is clicked.
    void nonUtf8SegmentClick()
    {
        Tree t;
        // The last byte of this name is not valid UTF-8; both folders are made with mkdir on the
        // raw bytes, so no name conversion is involved.
        const QByteArray odd = QFile::encodeName(t.path()) + "/caf\xe9";
        const QByteArray inner = odd + "/inner";
        QVERIFY(::mkdir(odd.constData(), 0700) == 0);
        QVERIFY(::mkdir(inner.constData(), 0700) == 0);
        // Set before the panel is built, so the title is made with it.
        m_app->Opts().pane().Set(BoolOpts::Mask(PaneOpts::UnderlineTitleFolders), true);
        auto panel = std::make_unique<ViewFrame>(0, *m_app);
        panel->InitialUpdate();
        QVERIFY(panel->BrowseTo(*PIDL::fromNativePath(inner)));
        // Wide enough for every segment to show, so the odd folder gets a segment of its own
        // instead of going behind the ellipsis.
        panel->resize(2000, 400);
        panel->show();
        ViewTitleBar *title = panel->TitleBar();
        const TitleLayout &l = title->Layout();
        int index = -1;
        for (int i = 0; i < l.segments.size(); ++i) {
            if (l.segments.at(i).folder == odd)
                index = i;
        }
        // Above zero: the segment was found and is not the first one.
        QVERIFY(index > 0);
        const TitleSegment &s = l.segments.at(index);
        // From layout to widget coordinates: the text pane's left edge plus 2, the segment's left
        // less the scroll offset, then 3 pixels in; vertically the middle of the bar.
        const QPoint at(title->TextPaneRect().left() + 2 + s.left - l.leftOffset + 3, title->height() / 2);
        QTest::mouseMove(title, at);
        // Moving over the segment makes it the hot one before the click.
        QCOMPARE(title->HotSegment(), index);
        QTest::mouseClick(title, Qt::LeftButton, {}, at);
        // The click reaches the folder with the very same bytes, not a re-encoded name.
        QCOMPARE(panel->CurrentFolder().toNativePath(), odd);
    }

    void mouse_data()
    {
        // Each row: the gesture, whether it is made on the icon, the Jump-on-double-click switch,
        // and every command id expected to be posted, in order.
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("onIcon");
        QTest::addColumn<bool>("jumpOption");
        QTest::addColumn<QList<int>>("commands");
        QTest::newRow("press on icon") << "press" << true << false << QList<int>{32803};
        QTest::newRow("press on text") << "press" << false << false << QList<int>{};
        QTest::newRow("right click") << "right" << false << false << QList<int>{32803};
        // A double click begins with a press, so on the icon the press's command comes first.
        QTest::newRow("double click icon") << "double" << true << false << QList<int>{32803, 38102};
        QTest::newRow("double click text, Jump off") << "double" << false << false << QList<int>{38506};
        QTest::newRow("double click text, Jump on") << "double" << false << true << QList<int>{38114};
    }
    void mouse()
    {
        QFETCH(QString, action);
        QFETCH(bool, onIcon);
        QFETCH(bool, jumpOption);
        // A bare bar with no panel behind it, sized so the text pane has room.
        ViewTitleBar bar;
        bar.resize(400, bar.sizeHint().height());
        bar.SetJumpOnDoubleClick(jumpOption);
        bar.SetFolder("/tmp", "/tmp", QIcon(), {}, false);
        QSignalSpy commands(&bar, &ViewTitleBar::commandPosted);
        QSignalSpy pressed(&bar, &ViewTitleBar::pressed);
        // (3,3) lies on the icon, the text pane's centre on the text.
        const QPoint at = onIcon ? QPoint(3, 3) : bar.TextPaneRect().center();
        if (action == "press") {
            QTest::mousePress(&bar, Qt::LeftButton, {}, at);
        } else if (action == "right") {
            QTest::mouseClick(&bar, Qt::RightButton, {}, at);
            // A right click leaves one menu request, which can be taken only once.
            QVERIFY(bar.TakeMouseMenu());
            QVERIFY(!bar.TakeMouseMenu());
        } else {
            // Press, release, then double click, the order in which a real double click arrives.
            QTest::mousePress(&bar, Qt::LeftButton, {}, at);
            QTest::mouseRelease(&bar, Qt::LeftButton, {}, at);
            QTest::mouseDClick(&bar, Qt::LeftButton, {}, at);
        }
        QList<int> got;
        for (const QList<QVariant> &args : commands)
            got << args.at(0).toInt();
        QTEST(got, "commands");
        // Every gesture starts with a press, so pressed fires at least once in every row.
        QVERIFY(pressed.count() >= 1);
    }

    // Three states, three colour pairs; the title buttons change while maximised.
    void coloursAndButtons()
    {
        ViewTitleBar bar;
        QPalette pal = bar.palette();
        pal.setColor(QPalette::Active, QPalette::Highlight, Qt::red);
        pal.setColor(QPalette::Inactive, QPalette::Highlight, Qt::green);
        pal.setColor(QPalette::Active, QPalette::Button, Qt::blue);
        bar.setPalette(pal);
        // Inactive, the background is the Button colour.
        QCOMPARE(bar.StateColors().background, QColor(Qt::blue));
        bar.SetActive(true);
        // Active without list focus the inactive Highlight is used, and the frame turns black.
        QCOMPARE(bar.StateColors().background, QColor(Qt::green));
        QCOMPARE(bar.StateColors().frame, QColor(Qt::black));
        bar.SetListFocus(true);
        // With list focus the background is the active Highlight.
        QCOMPARE(bar.StateColors().background, QColor(Qt::red));

        // The command ids kept in the toolbar actions' data, in toolbar order.
        auto ids = [&bar] {
            QList<int> out;
            for (QAction *a : bar.ToolBar()->actions())
                out << a->data().toInt();
            return out;
        };
        QCOMPARE(ids(), (QList<int>{38105, 38506}));
        bar.SetMaximized(true, true);
        // Maximised, the first button's id changes and the second stays; restoring brings the
        // first back.
        QCOMPARE(ids(), (QList<int>{38501, 38506}));
        bar.SetMaximized(false, true);
        QCOMPARE(ids(), (QList<int>{38105, 38506}));
    }

    // The title follows the list's focus and the panel's filters.
    void followsPanel()
    {
        Tree t;
        t.dirs({"sub"});
        auto panel = openPanel(*m_app, 0, t.path());
        panel->resize(800, 400);
        panel->show();
        panel->SetActive(true, true);
        // The result is ignored, as not every platform activates windows; only the wait is kept.
        QVERIFY(QTest::qWaitForWindowActive(panel.get()) || true);
        panel->View().currentView()->setFocus();
        // Focus reaches the title through events, hence the retrying check.
        QTRY_VERIFY(panel->TitleBar()->HasListFocus());
        panel->SetQuickFilter("*.txt");
        QCOMPARE(panel->TitleBar()->Marker(), QString("*.txt"));
        // The quick filter appears after the path, joined with a slash.
        QVERIFY(panel->TitleBar()->Layout().text.endsWith("/*.txt"));
        panel->SetQuickFilter({});
        panel->SetFilterOn(true);
        // With the quick filter cleared and the panel filter on, the marker is "#".
        QCOMPARE(panel->TitleBar()->Marker(), QString("#"));
    }

    void jump_data()
    {
        // Each row: the typed text, the expected folder, the quick filter and panel filter state
        // afterwards, and whether the jump succeeds.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folder"); // relative to the tree; empty: stays
        QTest::addColumn<QString>("quick");
        QTest::addColumn<bool>("filterOn");
        QTest::addColumn<bool>("ok");
        QTest::newRow("mask") << "dir/*.txt" << "dir" << "*.txt" << false << true;
        QTest::newRow("panel filter") << "dir/#" << "dir" << "" << true << true;
        QTest::newRow("bare folder clears both") << "dir" << "dir" << "" << false << true;
        // A folder whose name contains # is taken as a folder, not as the panel-filter marker.
        QTest::newRow("existing folder a#b") << "a#b" << "a#b" << "" << false << true;
        QTest::newRow("$HOME") << "$HOME/dir" << "dir" << "" << false << true;
        QTest::newRow("tilde") << "~/dir/*.c" << "dir" << "*.c" << false << true;
        // %1 is replaced by the tree's path, making an absolute entry.
        QTest::newRow("absolute") << "%1/dir/sub" << "dir/sub" << "" << false << true;
        // A missing folder fails and the panel stays, while the quick filter from the text is
        // still applied.
        QTest::newRow("missing folder") << "nope/*.txt" << "" << "*.txt" << false << false;
        // A file is not a folder to jump to, so nothing changes.
        QTest::newRow("a file") << "file.txt" << "" << "" << false << false;
    }
    void jump()
    {
        QFETCH(QString, text);
        QFETCH(QString, folder);
        QFETCH(bool, ok);
        Tree t;
        t.dirs({"dir/sub", "a#b"});
        t.file("file.txt");
        const QByteArray oldHome = qgetenv("HOME");
        // HOME points at the tree so that $HOME and ~ expand inside it.
        qputenv("HOME", QFile::encodeName(t.path()));
        auto panel = openPanel(*m_app, 0, t.path());
        panel->resize(800, 400);
        panel->show();
        // Both filters are set first, so each row shows which of them the jump keeps and which it
        // clears.
        panel->SetQuickFilter("*.old");
        panel->SetFilterOn(true);
        JumpPart *jump = panel->FindPart<JumpPart>();
        QVERIFY(jump);
        int beeps = 0;
        jump->SetBeeper([&beeps] { ++beeps; });
        // Opening Jump also puts the title into editing mode.
        QVERIFY(panel->OnCommand(38114));
        QVERIFY(jump->IsOpen());
        QVERIFY(panel->IsEditingTitle());
        // The quick filter is the marker when there is one.
        QCOMPARE(jump->Box()->currentText(), t.path() + "/*.old");
        jump->Box()->setEditText(text.contains("%1") ? text.arg(t.path()) : text);
        jump->Enter();
        // Restored before any check, so a failing check cannot leave HOME changed.
        qputenv("HOME", oldHome);
        QTEST(panel->QuickFilterText(), "quick");
        QTEST(panel->IsFilterOn(), "filterOn");
        QCOMPARE(panel->CurrentPath(), folder.isEmpty() ? t.path() : t.path(folder));
        QCOMPARE(jump->IsOpen(), !ok);
        // A failed jump keeps the box open and beeps once; a good one closes it without a beep.
        QCOMPARE(beeps, ok ? 0 : 1);
        if (ok) {
            CSHistList history;
            // The entered text, with %1 already replaced, heads the stored JumpMRU list.
            history.Load("JumpMRU");
            QCOMPARE(history.at(0), text.contains("%1") ? text.arg(t.path()) : text);
        }
        jump->Close();
        // Closing the box ends title editing.
        QVERIFY(!panel->IsEditingTitle());
    }

    // Esc closes the box; the policy keeps it shut.
    void jumpEscapeAndPolicy()
    {
        Tree t;
        auto panel = openPanel(*m_app, 0, t.path());
        panel->show();
        JumpPart *jump = panel->FindPart<JumpPart>();
        jump->Open();
        QVERIFY(jump->IsOpen());
        // Escape in the box's line edit closes it.
        QTest::keyClick(jump->Box()->lineEdit(), Qt::Key_Escape);
        QVERIFY(!jump->IsOpen());
        m_app->SetPolicies({"DisableMenuFolderJump"});
        // Under the policy the command is still reported handled, but the box stays shut.
        QVERIFY(panel->OnCommand(38114));
        QVERIFY(!jump->IsOpen());
    }
};

KORV_TEST_MAIN(TestTitleBar)
#include "test_titlebar.moc"
