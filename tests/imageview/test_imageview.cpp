// The image preview on real panels: it follows the active panel's focus as the panel moves it,
// and the panel's Esc leaves its full screen before it clears anything.
#include "../panel/panelfixture.h"
#include "imageview/dlgimgview.h"
#include "imageview/imageview.h"
#include "mainframe/commands.h"
#include "mainframe/mainframe.h"
#include "panel/viewframe.h"
#include "picturefixture.h"
#include "testmain.h"

#include <QTest>

using namespace korv;
using namespace korv::test;
using namespace korv::testpic;

class TestImageView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void followsTheActivePanel();
};

void TestImageView::followsTheActivePanel()
{
    TempStore store;
    Tree t;
    t.file(QStringLiteral("a.jpg"), jpegWithOrientation(quadrants(64, 48), 0));
    t.file(QStringLiteral("b.txt"), "text");
    t.file(QStringLiteral("c.jpg"), jpegWithOrientation(quadrants(48, 64), 0));
    MsgRecorder answers;
    PanelApp app(store);
    CMainFrame frame(app, [&app](int index, QWidget *parent) -> PaneHost * { return new ViewFrame(index, app, parent); });
    frame.SetPaneFolder(0, t.path(), QStringLiteral("a.jpg"));
    frame.SetPaneFolder(1, t.path());
    frame.ApplyShowState(CMainFrame::Show::Normal);
    frame.SetReady();
    auto *viewer = new ImageView(frame);
    frame.SetInternalViewer(viewer);
    auto *panel = qobject_cast<ViewFrame *>(frame.ActivePanel());
    QVERIFY(panel);
    QVERIFY(waitListed(*panel));
    QTRY_COMPARE(panel->View().focusedItemName(), QStringLiteral("a.jpg"));

    viewer->OpenForPanel(*panel);
    DlgImgView *window = viewer->Window();
    QVERIFY(window);
    QTRY_COMPARE(window->CurrentFile(), t.path(QStringLiteral("a.jpg")));
    QCOMPARE(window->ToolKind(), ToolWindow::Kind::ImageView);

    // Next moves the panel's focus; the panel's notice shows the picture after the text file.
    window->RunCommand(cmd::IVNext);
    QTRY_COMPARE(window->CurrentFile(), t.path(QStringLiteral("c.jpg")));
    QCOMPARE(panel->View().focusedItemName(), QStringLiteral("c.jpg"));

    // The user moves in the panel: the window follows.
    panel->View().selectFirstItem();
    QTRY_COMPARE(window->CurrentFile(), t.path(QStringLiteral("a.jpg")));

    // Esc in the panel leaves the window's full screen and keeps the selection.
    window->RunCommand(cmd::IVFullScreen);
    QVERIFY(viewer->IsFullScreen());
    QVERIFY(frame.RunCommand(cmd::DeselectAll));
    QTRY_VERIFY(!viewer->IsFullScreen());
    QCOMPARE(panel->SelectedCount(), 1);
    frame.RunCommand(cmd::DeselectAll);
    QCOMPARE(panel->SelectedCount(), 0);

    window->close();
    QTRY_VERIFY(!viewer->Window());
}

KORV_TEST_MAIN(TestImageView)
#include "test_imageview.moc"
