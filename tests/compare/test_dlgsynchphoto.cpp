// Resize Images as the menu runs it: the in-place rule, what the dialog passes and stores, and
// the questions before a run.
#include "../fileops/fileopsfixture.h"
#include "companion/fileop/fileopdata.h"
#include "compare/comparecmds.h"
#include "compare/dlgsynchconfirm.h"
#include "compare/dlgsynchphoto.h"
#include "compare_fixture.h"
#include "htmlctrl/htmllistctrl.h"
#include "mainframe/histcombo.h"
#include "picturefixture.h"
#include "testmain.h"

#include <QImageReader>

using namespace korv;
using namespace korv::test;
using fixture::onModal;

// Each test gets a fresh frame over a new temporary store and a new work folder in which A holds
// a.jpg and B is empty; QtTest calls init before every test function and every data row, so rows
// never share the folder tree or the frame.
class TestDlgSynchPhoto : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TempStore> m_store;
    std::unique_ptr<FileOpsFrame> m_f;
    std::unique_ptr<fixture::WorkDir> m_dir;

    QByteArray root() const { return m_dir->path(); }
    AppOpts &opts() { return m_f->app.Opts(); }
    // Shows b in the right panel first, then a in the left panel with the given names selected,
    // and makes the left panel active; dialog() takes panel 0 as the source and panel 1 as the To
    // folder, so the order of the arguments decides which folder is resized.
    void showFolders(const QByteArray &a, const QByteArray &b, const QStringList &selected)
    {
        QVERIFY(m_f->show(1, QFile::decodeName(b)));
        QVERIFY(m_f->show(0, QFile::decodeName(a), selected));
        m_f->frame->SetActivePanel(&m_f->panel(0), true);
    }
    std::unique_ptr<DlgSynchPhoto> dialog()
    {
        return std::make_unique<DlgSynchPhoto>(opts(), m_f->frame->Opts(), m_f->panel(0), m_f->panel(1), m_f->ops);
    }
    // Writes a JPEG of the quadrants picture that carries the given EXIF orientation tag; tag 6
    // calls for a quarter turn, so rotating by EXIF turns a 64x48 picture into 48x64.
    void putPhoto(const QByteArray &path, QSize size, int tag)
    {
        fixture::writeFile(path, testpic::jpegWithOrientation(testpic::quadrants(size.width(), size.height()), tag));
    }

private Q_SLOTS:
    void initTestCase() { UseOwnDataHome(); }
    void init()
    {
        m_store = std::make_unique<TempStore>();
        m_f = std::make_unique<FileOpsFrame>(*m_store);
        // Registering CompareCmds on the frame is what the later tests rely on when they call
        // RunCommand(cmd::ResizeImages).
        m_f->frame->AddCommandPart(std::make_unique<CompareCmds>(*m_f->frame, m_f->ops, [] { return false; },
                                                                 [] { return false; }));
        m_dir = std::make_unique<fixture::WorkDir>();
        fixture::buildTree(root() + "/A", {"f a.jpg 1 1000"});
        fixture::buildTree(root() + "/B", {});
    }
    void cleanup()
    {
        // A started run goes on in the background, so the test waits for it before the frame goes;
        // the frame is reset before the store it was built on.
        QVERIFY(m_f->waitOperations());
        m_f.reset();
        m_store.reset();
        m_dir.reset();
    }

    // In place can only be chosen with a different, writable To folder; otherwise it is forced.
    void inPlaceRule_data()
    {
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("choosable");
        QTest::addColumn<bool>("checked");
        // The stored flag only counts when the box can be chosen; in the last three rows the To
        // folder is A itself, A through a link, or a read-only tmpfs, and the box is then disabled
        // and ticked whatever was stored.
        QTest::newRow("other folder") << "B" << false << true << false;
        QTest::newRow("other folder, stored in place") << "B" << true << true << true;
        QTest::newRow("same folder") << "A" << false << false << true;
        QTest::newRow("same folder by another path") << "link" << false << false << true;
        QTest::newRow("write-protected") << "ro" << false << false << true;
    }
    void inPlaceRule()
    {
        QFETCH(QString, to);
        QFETCH(bool, stored);
        QFETCH(bool, choosable);
        QFETCH(bool, checked);
        // A relative link inside the work folder that points at A; it is made in every row, which
        // works because init gives each row a new work folder.
        QVERIFY(::symlink("A", QByteArray(root() + "/link").constData()) == 0);
        std::unique_ptr<fixture::Tmpfs> ro;
        QByteArray toPath = root() + '/' + to.toUtf8();
        if (to == QLatin1String("ro")) {
            ro = std::make_unique<fixture::Tmpfs>(65536, true);
            // Only the write-protected row mounts, so only that row can be skipped.
            if (!ro->ok())
                QSKIP("mounting a tmpfs is not possible here (needs root)");
            toPath = ro->path();
        }
        showFolders(root() + "/A", toPath, {"a.jpg"});
        // Set before the dialog is built, because the dialog reads the stored in-place flag when
        // it opens.
        opts().opts4().Set(BoolOpts::Mask(AppOpts4::ResizeInPlace), stored);
        auto dlg = dialog();
        auto *inPlace = control<QCheckBox>(dlg.get(), "c1484");
        QCOMPARE(inPlace->isEnabled(), choosable);
        QCOMPARE(inPlace->isChecked(), checked);
        auto *toField = control<QLineEdit>(dlg.get(), "c1054");
        // The To field can be edited exactly when in place is off; while in place is on it shows
        // the source folder A instead of the chosen To path.
        QCOMPARE(toField->isEnabled(), !checked);
        QVERIFY(toField->text().startsWith(QFile::decodeName(checked ? root() + "/A" : toPath)));
    }

    // Turning in place on and off gives the four boxes back as they were; a box changed while
    // they can be changed is what comes back.
    void inPlaceKeepsTheBoxes()
    {
        showFolders(root() + "/A", root() + "/B", {"a.jpg"});
        opts().opts3().Set(BoolOpts::Mask(AppOpts3::ResizeDeleteOrphans), true);
        opts().opts3().Set(BoolOpts::Mask(AppOpts3::IgnoreSmallTimeDiffs), true);
        auto dlg = dialog();
        const auto box = [&](const char *name) { return control<QCheckBox>(dlg.get(), name); };
        // Two characters per box, in the order c1142, c1485, c1319, c1344: '1' or '0' for ticked,
        // then 'e' or 'd' for enabled. So "1e0e0e1e" means the first and last boxes are ticked and
        // all four can be changed.
        const auto shown = [&] {
            QString s;
            for (const char *n : {"c1142", "c1485", "c1319", "c1344"})
                s += QLatin1Char(box(n)->isChecked() ? '1' : '0') + QLatin1Char(box(n)->isEnabled() ? 'e' : 'd');
            return s;
        };
        QCOMPARE(shown(), QStringLiteral("1e0e0e1e"));
        QVERIFY(control<QSpinBox>(dlg.get(), "c1345")->isEnabled());
        // Ticks the third box while the boxes can still be changed, so this new state is what must
        // come back.
        box("c1319")->click();
        box("c1484")->click();
        // With in place on, all four boxes are unticked and disabled, and the spin box c1345 is
        // disabled as well.
        QCOMPARE(shown(), QStringLiteral("0d0d0d0d"));
        QVERIFY(!control<QSpinBox>(dlg.get(), "c1345")->isEnabled());
        box("c1484")->click();
        // Turning in place off again restores each box as it was, including the third box ticked
        // by the click above.
        QCOMPARE(shown(), QStringLiteral("1e0e1e1e"));
        QVERIFY(control<QSpinBox>(dlg.get(), "c1345")->isEnabled());
    }

    void nothingSelectedDisablesPreview()
    {
        showFolders(root() + "/A", root() + "/B", {});
        auto dlg = dialog();
        // With no file selected, the preview line c1297 shows this text and OK cannot be pressed.
        QCOMPARE(control<QLineEdit>(dlg.get(), "c1297")->text(), QStringLiteral("Nothing selected!"));
        QVERIFY(!control<QPushButton>(dlg.get(), "ok")->isEnabled());
    }

    void reduceWithoutSizeAsks()
    {
        showFolders(root() + "/A", root() + "/B", {"a.jpg"});
        auto dlg = dialog();
        // Reducing is asked for, but the size field holds only blanks, so accept must stop at a
        // message.
        control<QCheckBox>(dlg.get(), "c1481")->setChecked(true);
        control<QComboBox>(dlg.get(), "c1453")->setEditText(QStringLiteral("  "));
        bool started = false;
        dlg->SetStarter([&](std::unique_ptr<FileOpData>) { started = true; });
        // Answers every message with OK and keeps its text; exactly one message is expected, and
        // the starter is never reached.
        MsgRecorder msgs(IDOK);
        dlg->accept();
        QCOMPARE(msgs.texts, QStringList{"Please specify the desired maximum pixel size of the reduced images."});
        QVERIFY(!started);
    }

    // What the user typed and ticked reaches the run and the settings.
    void enteredValuesArrive()
    {
        fixture::writeFile(root() + "/A/big.png", testpic::encode(testpic::quadrants(400, 300), "png"));
        showFolders(root() + "/A", root() + "/B", {"a.jpg", "big.png"});
        auto dlg = dialog();
        // The mask admits only big.png, so a.jpg is left out of the preview even though it is
        // selected.
        control<QComboBox>(dlg.get(), "c1483")->setEditText(QStringLiteral("*.png"));
        control<QComboBox>(dlg.get(), "c1453")->setEditText(QStringLiteral("300"));
        control<QCheckBox>(dlg.get(), "c1481")->setChecked(true);
        control<QCheckBox>(dlg.get(), "c1480")->setChecked(false);
        // A click toggles from the stored state; both options are read back as on further down.
        control<QCheckBox>(dlg.get(), "c1142")->click();
        control<QCheckBox>(dlg.get(), "c1344")->click();
        control<QSpinBox>(dlg.get(), "c1345")->setValue(4);
        std::unique_ptr<FileOpData> request;
        dlg->SetStarter([&](std::unique_ptr<FileOpData> r) { request = std::move(r); });
        dlg->SetViewFile([](QWidget *, const QString &, Qt::KeyboardModifiers) {});
        QStringList previewed;
        // Runs when the preview dialog opens during accept; it keeps the part of each list row
        // before "<br>" and then confirms the preview, so the run can start.
        onModal([&](QWidget *confirm) {
            auto *c = qobject_cast<DlgSynchConfirm *>(confirm);
            QVERIFY(c);
            QCOMPARE(c->windowTitle(), QStringLiteral("Resize Images - Preview"));
            QVERIFY(c->List()->GetItemText(0).endsWith(QStringLiteral(" <a2>View</a2>")));
            for (int i = 0; i < c->List()->GetItemCount(); ++i)
                previewed.append(c->List()->GetItemText(i).section(QStringLiteral("<br>"), 0, 0));
            c->accept();
        });
        MsgRecorder msgs(IDYES);
        dlg->accept();
        QVERIFY(msgs.texts.isEmpty()); // not in place: no warning
        // big.png does not exist yet in the empty B, so its single row says the file will be
        // created.
        QCOMPARE(previewed, QStringList{"<green>Create file</green> big.png"});
        QVERIFY(request);
        QCOMPARE(request->operation, FileOp::Synchronize);
        QCOMPARE(request->destFolder, root() + "/B");
        QCOMPARE(request->imageFlag1, 0u);
        QCOMPARE(request->imageFlag2, 1u);
        // The size typed as text arrives as the number 300, reduce is on as c1481 was ticked, and
        // rotate is off with c1480 unticked.
        QCOMPARE(request->sync->photo.pixels, 300);
        QVERIFY(request->sync->photo.reduce && !request->sync->photo.rotate && !request->sync->photo.inPlace);
        QCOMPARE(opts().Str(AppOpts::SyncPhotoMask), QStringLiteral("*.png"));
        QCOMPARE(opts().Num(AppOpts::SyncPhotoPixels), 300u);
        QCOMPARE(opts().Num(AppOpts::IgnoreTimeDiffsSecs), 4u);
        QVERIFY(opts().opts3().IsOn(AppOpts3::ResizeDeleteOrphans));
        QVERIFY(opts().opts3().IsOn(AppOpts3::IgnoreSmallTimeDiffs));
        QVERIFY(opts().opts4().IsOn(AppOpts4::ResizeReduceLarger));
        QVERIFY(!opts().opts4().IsOn(AppOpts4::ResizeRotateByExif));
        // The histories hold the entries for the next time.
        auto again = dialog();
        QCOMPARE(control<QComboBox>(again.get(), "c1483")->currentText(), QStringLiteral("*.png"));
        QCOMPARE(control<QComboBox>(again.get(), "c1453")->currentText(), QStringLiteral("300"));
    }

    // In place runs only after the warning; No leaves every picture as it was. Yes runs the
    // engine through the menu command and the worker.
    void inPlaceAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("no") << int(IDNO);
        QTest::newRow("yes") << int(IDYES);
    }
    void inPlaceAsksFirst()
    {
        QFETCH(int, answer);
        // A 64 by 48 picture with orientation tag 6; A is both the source and the To folder, so in
        // place is forced and the warning must appear.
        putPhoto(root() + "/A/p.jpg", QSize(64, 48), 6);
        const QByteArray before = fixture::readAll(root() + "/A/p.jpg");
        showFolders(root() + "/A", root() + "/A", {"p.jpg"});
        opts().opts4().Set(BoolOpts::Mask(AppOpts4::ResizeRotateByExif), true);
        opts().opts4().Set(BoolOpts::Mask(AppOpts4::ResizeReduceLarger), false);
        // The mask is in capitals while the file is p.jpg; the preview must still list exactly one
        // row, for the selected p.jpg.
        opts().SetStr(AppOpts::SyncPhotoMask, QStringLiteral("*.JPG"));
        MsgRecorder msgs(answer);
        bool previewed = false;
        // The handlers are nested. The outer one catches the resize dialog that RunCommand opens,
        // installs the inner one for the preview, and then presses OK, which opens the preview.
        onModal([&](QWidget *photo) {
            onModal([&](QWidget *confirm) {
                auto *c = qobject_cast<DlgSynchConfirm *>(confirm);
                QVERIFY(c);
                previewed = c->List()->GetItemCount() == 1;
                c->accept();
                if (answer == IDNO) // the dialog stays; it is closed here to end the command
                    QTimer::singleShot(0, photo, [photo] { qobject_cast<QDialog *>(photo)->reject(); });
            });
            qobject_cast<DlgSynchPhoto *>(photo)->accept();
        });
        QVERIFY(m_f->frame->RunCommand(cmd::ResizeImages));
        // Lets any started run finish before the file is read back.
        QVERIFY(m_f->waitOperations());
        QVERIFY(previewed);
        QVERIFY(!msgs.texts.isEmpty());
        QVERIFY(msgs.texts[0].contains(QStringLiteral("in place")));
        if (answer == IDNO) {
            QCOMPARE(msgs.texts.size(), 1);
            // With No, the warning is the only message and the file keeps every byte.
            QCOMPARE(fixture::readAll(root() + "/A/p.jpg"), before);
            return;
        }
        // Read without auto transform, the file shows its stored pixels: 48x64 with no
        // transformation means the pixels themselves were turned and the tag no longer asks for a
        // turn. Reduce is off, so the turn is the only change in size.
        QImageReader r(QFile::decodeName(root() + "/A/p.jpg"));
        r.setAutoTransform(false);
        QCOMPARE(r.read().size(), QSize(48, 64));
        QCOMPARE(r.transformation(), QImageIOHandler::TransformationNone);
    }

    // The Desktop is never taken for the pictures of a panel without a folder.
    void refusesVirtualSource()
    {
        QVERIFY(m_f->show(1, QFile::decodeName(root() + "/B")));
        // An empty PIDL leaves the active left panel, the source, without a file-system folder.
        QVERIFY(m_f->panel(0).BrowseTo(PIDL()));
        m_f->frame->SetActivePanel(&m_f->panel(0), true);
        MsgRecorder msgs(IDOK);
        QVERIFY(m_f->frame->RunCommand(cmd::ResizeImages));
        // The command refuses with one message whose text names the virtual folder.
        QCOMPARE(msgs.texts.size(), 1);
        QVERIFY(msgs.texts[0].startsWith(QStringLiteral("The source (active) folder is a 'virtual' folder")));
    }
};

KORV_TEST_MAIN(TestDlgSynchPhoto)
#include "test_dlgsynchphoto.moc"
