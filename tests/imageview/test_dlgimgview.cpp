/*
 * Tests DlgImgView with pictures written into a temporary folder and a FakePanel standing in for
 * the file list. Each test builds its own Fixture, which resets the frame options, creates the
 * window and points its rotation memory into that folder. Tests that need a list bind the fake
 * panel and then wait with settle, because panel moves reach the window only as posted Show calls.
 * The cases cover how orientation tags, remembered turns and options decide the shown rotation,
 * zoom, skipping of non-pictures, selection counts, slide shows, saving turned pictures, the
 * overlay, the bar and help.
 */
#include "companion/htmlhelp.h"
#include "companion/msgbox.h"
#include "companion/picture/picturesave.h"
#include "fakepanel.h"
#include "imageview/dlgimgpvopts.h"
#include "imageview/dlgimgview.h"
#include "imageview/imagearea.h"
#include "mainframe/commands.h"
#include "mainframe/framebar.h"
#include "picturefixture.h"
#include "settings/frameopts.h"
#include "testenv.h"
#include "testmain.h"

#include <QCheckBox>
#include <QImageReader>
#include <QLayout>
#include <QSpinBox>
#include <QTest>

using namespace korv;
using namespace korv::test;
using namespace korv::testpic;

namespace {

// A window on a fake panel over files made in a temporary folder.
struct Fixture
{
    TempStore store;
    QTemporaryDir dir;
    FrameOpts frame;
    QPointer<DlgImgView> view;
    std::unique_ptr<FakePanel> panel;
    // Each call of the fake saver appends the path and turn it was given, in call order.
    QList<QPair<QString, Turn>> saves;

    Fixture()
    {
        frame.Reset();
        frame.Set(FrameOpts::Mask(FrameOpts::SlideShowFullScreen), false);
        view = new DlgImgView(frame);
        // The memory file sits in the temporary folder, so remembered turns go away with the
        // fixture and never mix between tests.
        view->SetRotationMemory(RotationMemory(dir.filePath(QStringLiteral("mem/rot.ini"))));
    }
    // If the window has already closed itself, as in alwaysFullScreenClosesOnLeaving, the guarded
    // pointer is null and delete does nothing.
    ~Fixture() { delete view.data(); }

    QString file(const QString &name, const QByteArray &data) const
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        // A file that cannot be opened stays unwritten, yet its path is still returned.
        if (f.open(QIODevice::WriteOnly))
            f.write(data);
        return path;
    }
    QString jpeg(const QString &name, int tag = 0, QSize size = {64, 48}) const
    {
        // Encodes a quadrant picture as JPEG carrying the given orientation tag; tags 0 and 1 give
        // no turn, as orientationToRotation checks.
        return file(name, jpegWithOrientation(quadrants(size.width(), size.height()), tag));
    }
    void bind(const QStringList &items)
    {
        panel = std::make_unique<FakePanel>(items);
        panel->Bind(view);
        view->SetPanel(panel.get());
    }
    void fakeSaver()
    {
        // Records the call instead of writing the file and returns an empty string, so tests can
        // count saves while the pictures stay untouched.
        view->SetSaver([this](const QString &path, int, Turn turn, int) {
            saves.append({path, turn});
            return QString();
        });
    }
    // Lets posted commands and panel notices run their course.
    void settle(int ms = 50) const { QTest::qWait(ms); }
};

} // namespace

class TestDlgImgView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void orientationToRotation_data();
    void orientationToRotation();
    void zoomOfTheShownPicture_data();
    void zoomOfTheShownPicture();
    void skippingPassesOverOtherFiles_data();
    void skippingPassesOverOtherFiles();
    void selectionCountsDecide();
    void slideShowEndsAtLastImage();
    void rotationIsRememberedAndForgotten();
    void autoSaveComparesNamesExactly();
    void damagedFileSaysWhy();
    void decodesNeighboursAhead();
    void pathModeDisablesEverything();
    void alwaysFullScreenClosesOnLeaving();
    void overlayClicksRunTheirCommands();
    void optionsStoreAndRecomputeRotation();
    void barHasItsTenButtons();
    void helpGoesToTheHelpService();
    void saveRotatedWritesUpright();
};

void TestDlgImgView::initTestCase()
{
    // Every message box the window raises is answered yes at once, so no test waits on a question.
    setMsgResponder([](const MsgRequest &) { return IDYES; });
}

void TestDlgImgView::orientationToRotation_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<bool>("useTag");
    QTest::addColumn<int>("remembered");
    QTest::addColumn<int>("rotation");
    QTest::addColumn<bool>("mirror");
    QTest::addColumn<bool>("unsaved");
    // Tag used: the tag decides, mirrored ones included; no tag: the memory.
    const int rotations[9] = {0, 0, 0, 2, 2, 3, 1, 1, 3};
    const bool mirrors[9] = {false, false, true, false, true, true, false, true, false};
    for (int tag = 0; tag <= 8; ++tag) {
        const bool noTag = tag <= 1;
        QTest::addRow("tag %d used", tag) << tag << true << 0 << rotations[tag] << mirrors[tag] << false;
        QTest::addRow("tag %d used, remembered", tag)
            << tag << true << 2 << (noTag ? 2 : rotations[tag]) << (noTag ? false : mirrors[tag]) << noTag;
        QTest::addRow("tag %d ignored", tag) << tag << false << 0 << 0 << false << false;
        QTest::addRow("tag %d ignored, remembered", tag) << tag << false << 3 << 3 << false << true;
    }
}

void TestDlgImgView::orientationToRotation()
{
    QFETCH(int, tag);
    QFETCH(bool, useTag);
    QFETCH(int, remembered);
    QFETCH(int, rotation);
    QFETCH(bool, mirror);
    QFETCH(bool, unsaved);
    Fixture f;
    f.frame.Set(FrameOpts::Mask(FrameOpts::ImgIgnoreExif), !useTag);
    const QString path = f.jpeg(QStringLiteral("p.jpg"), tag);
    // A zero in remembered stores nothing; any other value must be accepted, or the row would test
    // nothing.
    if (remembered)
        QVERIFY(f.view->Memory().Set(path, remembered));
    f.view->Show(path, 1);
    QVERIFY(f.view->ImageShown());
    QCOMPARE(f.view->Orientation(), tag <= 1 ? 0 : tag);
    QCOMPARE(f.view->Rotation(), rotation);
    QCOMPARE(f.view->Mirrored(), mirror);
    QCOMPARE(f.view->RotationUnsaved(), unsaved);
}

void TestDlgImgView::zoomOfTheShownPicture_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QString>("pane");
    // 800/4000 gives 20%. Tag 6 makes the picture stand 3000 wide and 4000 high, so the height
    // limits it to 600/4000, which is 15%. A picture smaller than the area is not enlarged and
    // stays at 100%. The pane gives the file's own unturned size.
    QTest::newRow("4000x3000 in 800x600") << QSize(4000, 3000) << 0 << 20 << QStringLiteral("20% 4000 x 3000");
    QTest::newRow("portrait by tag 6") << QSize(4000, 3000) << 6 << 15 << QStringLiteral("15% 4000 x 3000");
    QTest::newRow("small is 100") << QSize(300, 200) << 0 << 100 << QStringLiteral("100% 300 x 200");
}

void TestDlgImgView::zoomOfTheShownPicture()
{
    QFETCH(QSize, size);
    QFETCH(int, tag);
    QFETCH(int, zoom);
    QFETCH(QString, pane);
    Fixture f;
    // The area is fixed at 800 by 600 and the layout applied before Show, so the zoom is worked
    // out for that size.
    auto *area = f.view->findChild<ImageArea *>(QStringLiteral("1266"));
    QVERIFY(area);
    area->setFixedSize(800, 600);
    f.view->layout()->activate();
    QCOMPARE(f.view->ImageRect().size(), QSize(800, 600));
    f.view->Show(f.jpeg(QStringLiteral("z.jpg"), tag, size), 1);
    QCOMPARE(f.view->Zoom(), zoom);
    QCOMPARE(f.view->SizePaneText(), pane);
    // Decoded no larger than the window needs.
    QVERIFY(f.view->Picture().Image().width() <= 800 && f.view->Picture().Image().height() <= 800);
}

void TestDlgImgView::skippingPassesOverOtherFiles_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("focus");
    QTest::addColumn<QString>("shown");
    // shown is the file name expected in the window, and focus is the panel index after the move.
    // At the end of a list the panel may rest on the text file while the window keeps the last
    // picture. A truncated JPEG is passed over like a text file.
    QTest::newRow("next over a text file") << QStringList{"a.jpg", "b.txt", "c.jpg"} << 0 << int(cmd::IVNext) << 2 << "c.jpg";
    QTest::newRow("next at the end stays") << QStringList{"a.jpg", "b.txt"} << 0 << int(cmd::IVNext) << 1 << "a.jpg";
    QTest::newRow("previous over two") << QStringList{"a.jpg", "b.txt", "c.txt", "d.jpg"} << 3 << int(cmd::IVPrevious) << 0 << "a.jpg";
    QTest::newRow("first skips forward") << QStringList{"a.txt", "b.jpg", "c.jpg"} << 2 << int(cmd::IVFirst) << 1 << "b.jpg";
    QTest::newRow("last skips backward") << QStringList{"a.jpg", "b.jpg", "c.txt"} << 0 << int(cmd::IVLast) << 1 << "b.jpg";
    QTest::newRow("damaged is passed") << QStringList{"a.jpg", "bad.jpg", "c.jpg"} << 0 << int(cmd::IVNext) << 2 << "c.jpg";
}

void TestDlgImgView::skippingPassesOverOtherFiles()
{
    QFETCH(QStringList, names);
    QFETCH(int, start);
    QFETCH(int, command);
    QFETCH(int, focus);
    QFETCH(QString, shown);
    Fixture f;
    QStringList paths;
    for (const QString &name : names) {
        if (name == u"bad.jpg")
            paths.append(f.file(name, encode(quadrants(64, 64), "jpeg").left(300)));
        else if (name.endsWith(u".jpg"))
            paths.append(f.jpeg(name));
        else
            paths.append(f.file(name, "text\n"));
    }
    f.bind(paths);
    f.panel->SetFocus(start);
    f.settle();
    QCOMPARE(f.view->CurrentFile(), paths[start]);
    QVERIFY(f.view->RunCommand(command));
    // A longer wait, since each file passed over costs another posted panel move before the window
    // settles.
    f.settle(150);
    QCOMPARE(f.panel->Focus(), focus);
    QCOMPARE(QFileInfo(f.view->CurrentFile()).fileName(), shown);
    QVERIFY(f.view->ImageShown());
    // Once a picture is reached the skip is over, so no direction is left set.
    QCOMPARE(f.view->SkipDirection(), DlgImgView::Skip::None);
}

void TestDlgImgView::selectionCountsDecide()
{
    Fixture f;
    const QString a = f.jpeg(QStringLiteral("a.jpg"));
    f.bind({a, f.jpeg(QStringLiteral("b.jpg"))});
    f.panel->SetFocus(0);
    f.settle();
    QVERIFY(f.view->ImageShown());
    f.panel->SetCount(0); // selection cleared: the picture stays
    f.settle();
    QVERIFY(f.view->ImageShown());
    QCOMPARE(f.view->CurrentFile(), a);
    // With two selected, the picture, title and current file give way to a message; back at one,
    // the focused a.jpg returns.
    f.panel->SetCount(2);
    f.settle();
    QVERIFY(!f.view->ImageShown());
    QCOMPARE(f.view->StatusText(), QStringLiteral("Multiple files selected."));
    QCOMPARE(f.view->windowTitle(), QStringLiteral("Image Preview"));
    QVERIFY(f.view->CurrentFile().isEmpty());
    f.panel->SetCount(0);
    f.settle();
    QCOMPARE(f.view->StatusText(), QStringLiteral("No file selected."));
    f.panel->SetCount(1);
    f.settle();
    QCOMPARE(f.view->windowTitle(), QStringLiteral("a.jpg"));
}

void TestDlgImgView::slideShowEndsAtLastImage()
{
    Fixture f;
    // A delay of 1, short enough for the show to run out within the three-second wait below.
    f.frame.SetNum(FrameOpts::ImgRunDelay, 1);
    f.bind({f.jpeg(QStringLiteral("a.jpg")), f.jpeg(QStringLiteral("b.jpg")), f.file(QStringLiteral("c.txt"), "x")});
    f.panel->SetFocus(0);
    f.settle();
    QVERIFY(f.view->RunCommand(cmd::IVRun));
    QVERIFY(f.view->SlideShowRunning());
    CmdState run;
    f.view->UpdateCommand(cmd::IVRun, run);
    QVERIFY(!run.enabled);
    f.settle();
    // The first step comes within the first settle, so the window has already moved from a.jpg to
    // b.jpg.
    QCOMPARE(QFileInfo(f.view->CurrentFile()).fileName(), QStringLiteral("b.jpg"));
    QTRY_VERIFY_WITH_TIMEOUT(!f.view->SlideShowRunning(), 3000);
    QCOMPARE(f.view->StatusText(), QStringLiteral("The end."));
    QVERIFY(!f.view->ImageShown());
    // The show ends on the text file: the panel stays there, and the window shows no picture and
    // says The end.
    QCOMPARE(f.panel->Focus(), 2);
    // Run again from the end starts at the beginning.
    QVERIFY(f.view->RunCommand(cmd::IVRun));
    f.settle(150);
    QCOMPARE(QFileInfo(f.view->CurrentFile()).fileName(), QStringLiteral("b.jpg"));
    QVERIFY(f.view->RunCommand(cmd::IVRunPause));
    QVERIFY(!f.view->SlideShowRunning());
}

void TestDlgImgView::rotationIsRememberedAndForgotten()
{
    Fixture f;
    const QString a = f.jpeg(QStringLiteral("a.jpg"));
    f.view->Show(a, 1);
    // For an untagged file, each clockwise turn adds one quarter modulo 4 and is stored at once.
    // The first turn gives 1; three more give 0, which counts as saved and stores 0;
    // counter-clockwise from 0 gives 3.
    QVERIFY(f.view->RunCommand(cmd::IVRotateCW));
    QCOMPARE(f.view->Rotation(), 1);
    QVERIFY(f.view->RotationUnsaved());
    QCOMPARE(f.view->Memory().Rotation(a), 1);
    for (int i = 0; i < 3; ++i)
        f.view->RunCommand(cmd::IVRotateCW);
    QCOMPARE(f.view->Rotation(), 0);
    QVERIFY(!f.view->RotationUnsaved());
    QCOMPARE(f.view->Memory().Rotation(a), 0);
    f.view->RunCommand(cmd::IVRotateCCW);
    QCOMPARE(f.view->Rotation(), 3);
    QCOMPARE(f.view->Memory().Rotation(a), 3);

    // A picture with a tag is turned by the tag and never remembered.
    const QString tagged = f.jpeg(QStringLiteral("t.jpg"), 6);
    f.view->Show(tagged, 1);
    // Tag 6 already gives 1, so one more clockwise turn shows 2, yet the memory keeps 0 for the
    // tagged file.
    f.view->RunCommand(cmd::IVRotateCW);
    QCOMPARE(f.view->Rotation(), 2);
    QCOMPARE(f.view->Memory().Rotation(tagged), 0);
    // Memory switched off stores nothing.
    f.frame.Set(FrameOpts::Mask(FrameOpts::ImgNoRotationMemory), true);
    const QString b = f.jpeg(QStringLiteral("b.jpg"));
    f.view->Show(b, 1);
    f.view->RunCommand(cmd::IVRotateCW);
    QCOMPARE(f.view->Memory().Rotation(b), 0);
}

void TestDlgImgView::autoSaveComparesNamesExactly()
{
    Fixture f;
    f.fakeSaver();
    f.frame.Set(FrameOpts::Mask(FrameOpts::ImgAutoSaveRotated), true);
    const QString upper = f.jpeg(QStringLiteral("A.jpg"));
    const QString lower = f.jpeg(QStringLiteral("a.jpg"));
    f.view->Show(upper, 1);
    f.view->RunCommand(cmd::IVRotateCW);
    // Another file whose name differs only in case: the turned one is saved first.
    f.view->Show(lower, 1);
    QCOMPARE(f.saves.size(), 1);
    QCOMPARE(f.saves[0].first, upper);
    // The saver gets one clockwise quarter, unmirrored, and once it has saved, the memory entry
    // for A.jpg is gone.
    QCOMPARE(f.saves[0].second, (Turn{1, false}));
    QCOMPARE(f.view->Memory().Rotation(upper), 0);
    // The same file again does not save.
    f.view->RunCommand(cmd::IVRotateCW);
    f.view->Show(lower, 1);
    QCOMPARE(f.saves.size(), 1);
}

void TestDlgImgView::damagedFileSaysWhy()
{
    Fixture f;
    // Cut to 200 bytes, the file counts as a damaged picture: no image, a general message with
    // damaged as its detail, the plain window title and an empty size pane.
    const QString bad = f.file(QStringLiteral("bad.jpg"), encode(quadrants(64, 64), "jpeg").left(200));
    f.view->Show(bad, 1);
    QVERIFY(!f.view->ImageShown());
    QCOMPARE(f.view->StatusText(), QStringLiteral("No preview available."));
    QCOMPARE(f.view->StatusDetail(), QStringLiteral("damaged"));
    QCOMPARE(f.view->windowTitle(), QStringLiteral("Image Preview"));
    QVERIFY(f.view->SizePaneText().isEmpty());
    // A file that is no image at all leaves what is shown as it is.
    const QString a = f.jpeg(QStringLiteral("a.jpg"));
    f.view->Show(a, 1);
    f.view->Show(f.file(QStringLiteral("t.txt"), "text"), 1);
    QCOMPARE(f.view->CurrentFile(), a);
}

void TestDlgImgView::decodesNeighboursAhead()
{
    Fixture f;
    const QString a = f.jpeg(QStringLiteral("a.jpg"));
    const QString b = f.jpeg(QStringLiteral("b.jpg"));
    const QString c = f.jpeg(QStringLiteral("c.jpg"));
    f.bind({a, b, c});
    f.panel->SetFocus(1);
    f.settle();
    // No way yet: both neighbours.
    const QStringList both = f.view->Ahead().Pending();
    QCOMPARE(QSet<QString>(both.cbegin(), both.cend()), (QSet<QString>{a, c}));
    f.view->RunCommand(cmd::IVNext);
    f.settle();
    QCOMPARE(f.view->CurrentFile(), c);
    // The way forward is at the end; nothing is wanted behind while going forward.
    QVERIFY(f.view->Ahead().Pending().isEmpty());
    f.view->RunCommand(cmd::IVPrevious);
    f.settle();
    // Going backward, only the neighbour further back, a, is wanted.
    QCOMPARE(f.view->Ahead().Pending(), QStringList{a});
    // A neighbour changed on disk after its decode is decoded again, not shown stale.
    QTest::qWait(20);
    f.jpeg(QStringLiteral("a.jpg"), 0, QSize(32, 32));
    f.view->RunCommand(cmd::IVPrevious);
    f.settle();
    // The new 32 by 32 size shows the window decoded the file again instead of using the copy
    // decoded ahead.
    QCOMPARE(f.view->Picture().GetImageSize(), QSize(32, 32));
}

void TestDlgImgView::pathModeDisablesEverything()
{
    Fixture f;
    const QString a = f.jpeg(QStringLiteral("a.jpg"));
    f.bind({a});
    // ShowPath shows one file without a panel. Every listed command but close is off and the bar
    // is hidden; setting a panel leaves path mode and turns the commands back on.
    f.view->ShowPath(a);
    QVERIFY(f.view->PathMode());
    QVERIFY(f.view->ImageShown());
    for (const int id : {cmd::IVRun, cmd::IVRunPause, cmd::IVRotateCW, cmd::IVDelete, cmd::IVFullScreen, cmd::IVOptions})
        QVERIFY2(!f.view->IsEnabled(id), qPrintable(QString::number(id)));
    QVERIFY(f.view->IsEnabled(cmd::IVClose));
    QVERIFY(!f.view->Bar()->isVisibleTo(f.view));
    f.view->SetPanel(f.panel.get());
    QVERIFY(!f.view->PathMode());
    QVERIFY(f.view->IsEnabled(cmd::IVRotateCW));
}

void TestDlgImgView::alwaysFullScreenClosesOnLeaving()
{
    Fixture f;
    f.frame.Set(FrameOpts::Mask(FrameOpts::ImgAlwaysFullScreen), true);
    f.view->Start();
    f.settle();
    QVERIFY(f.view->IsFullScreenMode());
    // Esc in full screen only leaves it; leaving closes the window.
    QTest::keyClick(f.view, Qt::Key_Escape);
    // The fixture's QPointer turns null once the window is destroyed, which QTRY_VERIFY waits for.
    QTRY_VERIFY(f.view.isNull());
}

void TestDlgImgView::overlayClicksRunTheirCommands()
{
    Fixture f;
    f.bind({f.jpeg(QStringLiteral("a.jpg")), f.jpeg(QStringLiteral("b.jpg"))});
    f.view->Start();
    f.panel->SetFocus(0);
    f.settle();
    f.view->RunCommand(cmd::IVFullScreen);
    QVERIFY(f.view->IsFullScreenMode());
    // The wait lets full screen take effect before the overlay rectangles are read.
    f.settle(200);
    auto *area = f.view->findChild<ImageArea *>(QStringLiteral("1266"));
    const QList<QRect> rects = f.view->OverlayRects();
    QCOMPARE(rects.size(), 8);
    // The overlay appears on mouse movement, so the pointer is moved onto rectangle 6 first;
    // OverlayHit maps that point back to index 6.
    QTest::mouseMove(area, rects[6].center());
    QTRY_VERIFY(f.view->OverlayShown());
    QCOMPARE(f.view->OverlayHit(rects[6].center()), 6);
    QTest::mouseClick(area, Qt::LeftButton, {}, rects[6].center());
    f.settle();
    QCOMPARE(f.view->Rotation(), 1);  // rectangle 6: clockwise
    QTest::mouseClick(area, Qt::LeftButton, {}, rects[0].center());
    f.settle();
    QCOMPARE(f.panel->Focus(), 0);    // the name: nothing
    QTest::mouseClick(area, Qt::LeftButton, {}, rects[3].center());
    f.settle();
    QCOMPARE(f.panel->Focus(), 1);    // next
    f.view->RunCommand(cmd::IVFullScreen);
    QVERIFY(!f.view->IsFullScreenMode());
    QVERIFY(!f.view->OverlayShown());
    // Outside full screen the overlay is hidden, and a right click on the picture goes back one,
    // from b.jpg to a.jpg.
    QTest::mouseClick(area, Qt::RightButton, {}, area->rect().center());
    f.settle();
    QCOMPARE(f.panel->Focus(), 0);    // right button outside full screen: previous
}

void TestDlgImgView::optionsStoreAndRecomputeRotation()
{
    Fixture f;
    const QString tagged = f.jpeg(QStringLiteral("t.jpg"), 8);
    // Tag 8 gives three clockwise quarters, as in orientationToRotation.
    f.view->Show(tagged, 1);
    QCOMPARE(f.view->Rotation(), 3);
    DlgImgPvOpts dialog(f.frame);
    QVERIFY(dialog.Check(1467)->isChecked());
    dialog.Check(1467)->setChecked(false);
    dialog.Check(1339)->setChecked(false);
    dialog.Delay()->setValue(7);
    // accept writes the changed boxes and delay into frame and reports that the orientation and
    // memory options changed.
    dialog.accept();
    QVERIFY(dialog.OrientationOptionChanged());
    QVERIFY(dialog.RememberTurnedOff());
    QVERIFY(f.frame.IsOn(FrameOpts::ImgIgnoreExif));
    QVERIFY(f.frame.IsOn(FrameOpts::ImgNoRotationMemory));
    QCOMPARE(f.frame.Num(FrameOpts::ImgRunDelay), 7u);
    // Cancel changes nothing.
    DlgImgPvOpts cancelled(f.frame);
    cancelled.Check(1452)->setChecked(true);
    cancelled.reject();
    QVERIFY(!f.frame.IsOn(FrameOpts::ImgAlwaysFullScreen));
}

void TestDlgImgView::barHasItsTenButtons()
{
    Fixture f;
    const BarLayout layout = f.view->Bar()->Layout();
    // Twelve slots; the two zeros are no buttons, which leaves ten.
    QCOMPARE(layout, (BarLayout{cmd::IVPrevious, cmd::IVRun, cmd::IVPause, cmd::IVNext, 0, cmd::IVRotateCCW,
                                cmd::IVRotateCW, cmd::IVSaveRotated, cmd::IVDelete, 0, cmd::IVOptions, cmd::IVFullScreen}));
    QCOMPARE(f.view->Bar()->ButtonSet().size(), size_t(10));
    QCOMPARE(f.view->Bar()->iconSize(), QSize(32, 32));
}

void TestDlgImgView::saveRotatedWritesUpright()
{
    Fixture f;
    // The real saver writes the file, so the new size can be read back.
    f.view->SetSaver([](const QString &path, int type, Turn turn, int quality) {
        return SaveTurnedPicture(path, type, turn, quality);
    });
    // A tag of 6: shown turned, saved turned, the tag then says nothing more.
    const QString tagged = f.jpeg(QStringLiteral("t.jpg"), 6, QSize(64, 48));
    f.view->Show(tagged, 1);
    QCOMPARE(f.view->Rotation(), 1);
    QVERIFY(f.view->IsEnabled(cmd::IVSaveRotated));
    QVERIFY(f.view->RunCommand(cmd::IVSaveRotated));
    QCOMPARE(f.view->CurrentFile(), tagged);
    QCOMPARE(f.view->Orientation(), 0);
    QCOMPARE(f.view->Rotation(), 0);
    // Writing upright turns the 64 by 48 picture into 48 by 64 and clears both the tag and the
    // turn to 0, which leaves nothing to save.
    QCOMPARE(f.view->Picture().GetImageSize(), QSize(48, 64));
    QVERIFY(!f.view->IsEnabled(cmd::IVSaveRotated));

    // A remembered turn is written and forgotten.
    const QString plain = f.jpeg(QStringLiteral("p.jpg"), 0, QSize(64, 48));
    f.view->Show(plain, 1);
    f.view->RunCommand(cmd::IVRotateCCW);
    QCOMPARE(f.view->Memory().Rotation(plain), 3);
    QVERIFY(f.view->RunCommand(cmd::IVSaveRotated));
    QCOMPARE(f.view->Memory().Rotation(plain), 0);
    QCOMPARE(f.view->Rotation(), 0);
    QVERIFY(!f.view->RotationUnsaved());
    // The file on disk reads back at 48 by 64, so the remembered turn of 3 went into the pixels.
    QImageReader reader(plain);
    QCOMPARE(reader.size(), QSize(48, 64));
}

// F1 and the Help command ask the help service for the window's page, the options dialog's Help
// button for its own; without the service the command is not offered at all.
void TestDlgImgView::helpGoesToTheHelpService()
{
    Fixture f;
    CmdState state;
    // With no help handler set, UpdateCommand returns false for help.
    QVERIFY(!f.view->UpdateCommand(cmd::IVHelp, state));
    QList<QPair<QWidget *, int>> asked;
    SetHelpHandler([&asked](QWidget *from, int id) { asked.append({from, id}); });
    QVERIFY(f.view->IsEnabled(cmd::IVHelp));
    QTest::keyClick(f.view, Qt::Key_F1);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].second, 931);
    DlgImgPvOpts opts(f.frame, f.view);
    auto *help = opts.findChild<QPushButton *>(QStringLiteral("help"));
    QVERIFY(help && help->isEnabled());
    help->click();
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked[1], (QPair<QWidget *, int>(&opts, 929)));
    // The handler is cleared so that later tests see no help service.
    SetHelpHandler({});
}

KORV_TEST_MAIN(TestDlgImgView)
#include "test_dlgimgview.moc"
