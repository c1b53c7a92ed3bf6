// Synchronize as the menu runs it: the dialog's options and masks, the preview and the run.
#include "../fileops/fileopsfixture.h"
#include "companion/htmlhelp.h"
#include "compare/comparecmds.h"
#include "compare/dlgcompare.h"
#include "compare/dlgcomparefiles.h"
#include "compare/dlgsynch.h"
#include "compare/dlgsynchconfirm.h"
#include "compare_fixture.h"
#include "htmlctrl/htmllistctrl.h"
#include "htmlctrl/statichtml.h"
#include "testmain.h"

using namespace korv;
using namespace korv::test;
using fixture::onModal;

namespace {

// Clicks the named push button of the dialog.
void click(QWidget *dialog, const char *name)
{
    control<QPushButton>(dialog, name)->click();
}

} // namespace

// Drives the synchronize dialog, its preview (the confirm dialog) and the help wiring on two real
// panels. Each test gets a fresh store, a frame holding CompareCmds, and a work dir. cleanup waits
// for background operations before tearing the frame down.
class TestDlgSynch : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TempStore> m_store;
    std::unique_ptr<FileOpsFrame> m_f;
    std::unique_ptr<fixture::WorkDir> m_dir;
    bool m_canElevate = false;

    QByteArray root() const { return m_dir->path(); }
    AppOpts &opts() { return m_f->app.Opts(); }
    // Builds A and B, shows B in panel 1 and A in panel 0 with the given names selected, and makes
    // panel 0 active so A is the source.
    void showBoth(const QStringList &a, const QStringList &b, const QStringList &selected)
    {
        fixture::buildTree(root() + "/A", a);
        fixture::buildTree(root() + "/B", b);
        QVERIFY(m_f->show(1, QFile::decodeName(root() + "/B")));
        QVERIFY(m_f->show(0, QFile::decodeName(root() + "/A"), selected));
        m_f->frame->SetActivePanel(&m_f->panel(0), true);
    }
    // Builds a DlgSynch over panel 0 as source and panel 1 as destination, reading and writing the
    // shared AppOpts.
    std::unique_ptr<DlgSynch> dialog()
    {
        return std::make_unique<DlgSynch>(opts(), m_f->frame->Opts(), m_f->panel(0), m_f->panel(1), m_f->ops);
    }

private Q_SLOTS:
    void initTestCase() { UseOwnDataHome(); }
    void init()
    {
        m_store = std::make_unique<TempStore>();
        m_f = std::make_unique<FileOpsFrame>(*m_store);
        m_f->frame->AddCommandPart(std::make_unique<CompareCmds>(*m_f->frame, m_f->ops, [this] { return m_canElevate; },
                                                                 [] { return false; }));
        m_dir = std::make_unique<fixture::WorkDir>();
        m_canElevate = false;
    }
    void cleanup()
    {
        // A synchronization may still be running on a worker; it must finish before the frame and
        // panels are destroyed.
        QVERIFY(m_f->waitOperations());
        m_f.reset();
        m_store.reset();
        m_dir.reset();
    }

    // With every opts4 flag cleared, constructing one dialog, which is discarded at once, must set
    // all bits of 0x3F800018. Then SynchCreateFiles is cleared and a second dialog is built: the
    // option must stay off and checkbox c1444 must be unticked.
    void oneTimeDefaults()
    {
        showBoth({"f a 1 1000"}, {}, {"a"});
        opts().opts4().SetFlags(0);
        dialog();
        QCOMPARE(opts().opts4().Flags() & 0x3F800018u, 0x3F800018u);
        // Once applied, a box the user cleared stays clear.
        opts().opts4().Set(BoolOpts::Mask(AppOpts4::SynchCreateFiles), false);
        auto dlg = dialog();
        QVERIFY(!opts().opts4().IsOn(AppOpts4::SynchCreateFiles));
        QVERIFY(!control<QCheckBox>(dlg.get(), "c1444")->isChecked());
    }

    // One file is labelled "File:" and one folder "Folder:". Several objects are counted. With
    // nothing selected, the line shows a warning and OK is disabled.
    void selectionLine_data()
    {
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("preview");
        QTest::newRow("one file") << QStringList{"a"} << "File:" << "a" << true;
        QTest::newRow("one folder") << QStringList{"d"} << "Folder:" << "d" << true;
        QTest::newRow("several") << QStringList{"a", "d"} << "Selection:" << "2 objects" << true;
        QTest::newRow("none") << QStringList{} << "Selection:" << "Nothing selected!" << false;
    }
    void selectionLine()
    {
        QFETCH(QStringList, selected);
        QFETCH(QString, label);
        QFETCH(QString, text);
        QFETCH(bool, preview);
        showBoth({"f a 1 1000", "d d"}, {}, selected);
        auto dlg = dialog();
        QCOMPARE(control<QLabel>(dlg.get(), "c1218")->text(), label);
        QCOMPARE(control<QLineEdit>(dlg.get(), "c1297")->text(), text);
        QCOMPARE(control<QPushButton>(dlg.get(), "ok")->isEnabled(), preview);
    }

    // The mask line is HTML. The include mask's <, > and & are escaped, and the 1505-character
    // subfolder exclude mask appears whole. An empty mask reads as "no files" or "all subfolders".
    // A set include mask reads "Include files"; when empty, it reads "Include <a1>all files</a1>".
    void maskLine()
    {
        showBoth({"f a 1 1000"}, {}, {"a"});
        const QString longMask = QString(1500, u'x') + QStringLiteral("*.end");
        opts().SetStr(AppOpts::SyncInclFiles, QStringLiteral("<b>&*.txt"));
        opts().SetStr(AppOpts::SyncExclSubfolders, longMask);
        auto dlg = dialog();
        QCOMPARE(dlg->MaskLine(), QStringLiteral("Include files <a1>&lt;b&gt;&amp;*.txt</a1>, exclude <a2>no files</a2>, "
                                                 "include <a3>all subfolders</a3>, exclude subfolders <a4>")
                     + longMask + QStringLiteral("</a4>. <a9>Reset masks.</a9>"));
        QCOMPARE(control<CStaticHtml>(dlg.get(), "c1470")->GetText(), dlg->MaskLine());

        // Reset empties all four and offers the undo; the undo brings them back.
        dlg->OnMaskLink(1479);
        QVERIFY(!AnyMask(dlg->Masks()));
        QVERIFY(opts().Str(AppOpts::SyncInclFiles).isEmpty());
        QCOMPARE(dlg->MaskLine(), QStringLiteral("Include <a1>all files</a1>, exclude <a2>no files</a2>, include <a3>all subfolders</a3>, "
                                                 "exclude <a4>no subfolders</a4>. <a9>Undo reset masks.</a9>"));
        // The same link id now undoes the reset, restoring both the dialog's masks and the stored
        // options.
        dlg->OnMaskLink(1479);
        QCOMPARE(dlg->Masks()[0], QStringLiteral("<b>&*.txt"));
        QCOMPARE(opts().Str(AppOpts::SyncExclSubfolders), longMask);

        // Editing a mask after a reset forgets the saved copy.
        dlg->OnMaskLink(1479);
        int asked = 0;
        // The prompt must be asked about link 1472 with the empty mask left by the reset. It
        // returns an empty string as the new value. The QCOMPARE calls sit in an immediately
        // invoked void lambda because on failure they return without a value, which this
        // optional-returning lambda could not do.
        dlg->SetMaskPrompt([&](int link, const QString &current) -> std::optional<QString> {
            ++asked;
            [&] { QCOMPARE(link, 1472); QCOMPARE(current, QString()); }();
            return QString();
        });
        dlg->OnMaskLink(1472);
        QCOMPARE(asked, 1);
        QVERIFY(!AnyMask(dlg->SavedMasks()));
        QVERIFY(!dlg->MaskLine().contains(QStringLiteral("<a9>")));
    }

    // Both stored values are out of range: 12345 is shown as 9999 and 0xFFFFFFFF as 0. Accepting
    // writes the clamped values back. Both sides hold the same "a", so the preview finds nothing,
    // the message is "Nothing to do!" and no operation starts.
    void clampsStored()
    {
        showBoth({"f a 1 1000"}, {"f a 1 1000"}, {"a"});
        opts().SetNum(AppOpts::SyncAutoStartSecs, 12345);
        opts().SetNum(AppOpts::IgnoreTimeDiffsSecs, 0xFFFFFFFFu); // -1 as stored by a signed field
        MsgRecorder msgs(IDOK);
        auto dlg = dialog();
        QCOMPARE(control<QSpinBox>(dlg.get(), "c1348")->value(), 9999);
        QCOMPARE(control<QSpinBox>(dlg.get(), "c1345")->value(), 0);
        dlg->accept(); // nothing to do: the preview says so and the dialog stays
        QCOMPARE(opts().Num(AppOpts::SyncAutoStartSecs), 9999u);
        QCOMPARE(opts().Num(AppOpts::IgnoreTimeDiffsSecs), 0u);
        QCOMPARE(msgs.texts, QStringList{"Nothing to do!"});
        QVERIFY(!dlg->StartedOperation());
    }

    // The whole road: dialog, preview with one step unticked, the run on a worker, 2002.
    void previewAndRun()
    {
        // A holds "new", a newer "upd" (2000 against 1000) and "skip", all selected; B holds an
        // older "upd" and "orphan". With orphan deletion on, the preview lists four steps. After
        // the skip step is unticked, B ends with new and upd, upd has A's bytes, and the orphan is
        // gone.
        showBoth({"f new 3 1000 abc", "f upd 3 2000 NEW", "f skip 1 1000 s"}, {"f upd 3 1000 old", "f orphan 1 1000"},
                 {"new", "upd", "skip"});
        opts().opts3().Set(BoolOpts::Mask(AppOpts3::SyncDeleteUnselectedOrphans), true);
        MsgRecorder msgs(IDOK);
        QStringList previewed;
        // The outer callback arms the inner one before it clicks OK on the synchronize dialog, so
        // the inner callback runs once the confirm dialog is the modal one.
        onModal([&](QWidget *synch) {
            onModal([&](QWidget *confirm) {
                auto *dlg = qobject_cast<DlgSynchConfirm *>(confirm);
                QVERIFY(dlg);
                CHTMLListCtrl *list = dlg->List();
                for (int i = 0; i < list->GetItemCount(); ++i) {
                    // The text of each item up to its first <br> is kept as the step's title.
                    previewed.append(list->GetItemText(i).section(QStringLiteral("<br>"), 0, 0));
                    if (list->GetItemText(i).contains(QStringLiteral("skip")))
                        list->SetCheck(i, false);
                }
                click(confirm, "ok");
            });
            click(synch, "ok");
        });
        QVERIFY(m_f->frame->RunCommand(cmd::SynchronizePreferred));
        // The run happens on a worker, so B is checked only after it finishes.
        QVERIFY(m_f->waitOperations());
        QCOMPARE(previewed.size(), 4);
        QVERIFY(previewed.contains(QStringLiteral("<red>Delete orphan</red> orphan")));
        QCOMPARE(fixture::listTree(root() + "/B"), (QStringList{"new=3", "upd=3"}));
        QCOMPARE(fixture::readAll(root() + "/B/upd"), QByteArray("NEW"));
        // The completion message may arrive through the event loop after the operation ends, hence
        // the retrying compare.
        QTRY_COMPARE(msgs.texts, QStringList{"The synchronization is complete."});
    }

    // Plans a copy of "a" into an empty B. With 1 second left, the preview shows "1 second" and
    // accepts itself when the count runs out. With 30 seconds, a click in the list stops the
    // countdown, and SecondsLeft becomes -1.
    void countdown()
    {
        fixture::buildTree(root() + "/A", {"f a 1 1000"});
        fixture::buildTree(root() + "/B", {});
        SyncPlan plan = PlanSync(root() + "/A", root() + "/B", [] {
            SyncOptions o;
            o.selection = {"a"};
            return o;
        }());
        {
            DlgSynchConfirm dlg(m_f->frame->Opts(), QFile::decodeName(root() + "/A"), QFile::decodeName(root() + "/B"),
                                plan.items, {}, 1, {});
            QCOMPARE(dlg.SecondsLeft(), 1);
            QVERIFY(control<QLabel>(&dlg, "countdown")->text().contains(QStringLiteral("1 second")));
            QCOMPARE(dlg.exec(), int(QDialog::Accepted)); // started by itself
        }
        DlgSynchConfirm dlg(m_f->frame->Opts(), QFile::decodeName(root() + "/A"), QFile::decodeName(root() + "/B"),
                            plan.items, {}, 30, {});
        QTest::mouseClick(dlg.List()->viewport(), Qt::LeftButton, {}, QPoint(100, 10));
        QCOMPARE(dlg.SecondsLeft(), -1);
    }

    // The view link shows the file a step reads (the source's) or removes (the destination's);
    // folders have none, and a preview without a viewer has no view links at all.
    void viewLink()
    {
        fixture::buildTree(root() + "/A", {"f new 1 1000", "d dir", "f both 3 2000 abc"});
        fixture::buildTree(root() + "/B", {"f orphan 1 1000", "f both 3 1000 abd"});
        SyncOptions o;
        o.selection = {"new", "dir", "both"};
        o.deleteUnselectedOrphans = true;
        const SyncPlan plan = PlanSync(root() + "/A", root() + "/B", o);
        QList<QPair<QString, Qt::KeyboardModifiers>> viewed;
        const auto view = [&](QWidget *, const QString &path, Qt::KeyboardModifiers m) { viewed.append({path, m}); };
        DlgSynchConfirm dlg(m_f->frame->Opts(), QFile::decodeName(root() + "/A"), QFile::decodeName(root() + "/B"),
                            plan.items, {}, -1, {}, view, nullptr);
        DlgSynchConfirm without(m_f->frame->Opts(), QFile::decodeName(root() + "/A"),
                                QFile::decodeName(root() + "/B"), plan.items, {}, -1, {});
        CHTMLListCtrl *list = dlg.List();
        QStringList shown;
        for (int i = 0; i < list->GetItemCount(); ++i) {
            QVERIFY(!without.List()->GetItemText(i).contains(QStringLiteral("<a2>")));
            if (!list->GetItemText(i).contains(QStringLiteral("<a2>")))
                continue;
            // Marks item i as clicked, so the command sent next acts on it.
            Q_EMIT list->notify(HTMLLIST_LBUTTONUP, i);
            // Sends command list->id() + 2; the dialog answers it by calling the view callback
            // with the item's file path and the modifiers.
            Q_EMIT list->command(list->id() + 2);
            shown.append(QFileInfo(viewed.last().first).dir().dirName() + u'/' + QFileInfo(viewed.last().first).fileName());
        }
        shown.sort();
        QCOMPARE(shown, (QStringList{"A/both", "A/new", "B/orphan"}));
    }

    // The preview blocks the windows it was opened over, but not a window of no owner such as the
    // image viewer its view link opens.
    void previewLeavesViewerFree()
    {
        // Counts the WindowBlocked events a widget receives; returning false lets every event pass
        // on.
        struct BlockWatch : QObject
        {
            int blocked = 0;
            bool eventFilter(QObject *, QEvent *e) override
            {
                blocked += e->type() == QEvent::WindowBlocked;
                return false;
            }
        };
        QWidget owner, viewer;
        BlockWatch ownerWatch, viewerWatch;
        owner.installEventFilter(&ownerWatch);
        viewer.installEventFilter(&viewerWatch);
        owner.show();
        viewer.show();
        // The preview is opened over owner, while viewer is a separate top-level window.
        DlgSynchConfirm dlg(m_f->frame->Opts(), QFile::decodeName(root()), QFile::decodeName(root()), {}, {}, -1,
                            DlgSynchConfirm::CompareFiles{}, &owner);
        int ownerBlocked = -1, viewerBlocked = -1;
        // The counts are read while exec is running and the modal block is in force, and then the
        // preview closes itself.
        QTimer::singleShot(0, &dlg, [&] {
            ownerBlocked = ownerWatch.blocked;
            viewerBlocked = viewerWatch.blocked;
            dlg.reject();
        });
        dlg.exec(); // as the synchronization runs it
        QCOMPARE(ownerBlocked, 1);
        QCOMPARE(viewerBlocked, 0);
    }

    // Each dialog's Help button and F1 ask the program's help for the dialog's page; without a
    // help service the buttons are disabled.
    void helpButtons()
    {
        // Each of the four dialogs is built twice. With no help handler, Help must be disabled.
        // With a recording handler, clicking Help must call it once with the dialog itself and the
        // expected id, and HelpIdOf must return that same id.
        showBoth({"f a 1 1000"}, {}, {"a"});
        // A factory, so that each loop gets dialogs created under the help-handler state being
        // tested.
        const auto dialogs = [this] {
            std::vector<std::pair<std::unique_ptr<QDialog>, int>> d;
            d.emplace_back(std::make_unique<DlgCompare>(opts(), m_f->frame->Opts(), m_f->panel(0), m_f->panel(1)), 914);
            d.emplace_back(std::make_unique<DlgCompareFiles>(opts(), m_f->frame->Opts(), QString(), QString()), 936);
            d.emplace_back(dialog(), 915);
            d.emplace_back(std::make_unique<DlgSynchConfirm>(m_f->frame->Opts(), QFile::decodeName(root() + "/A"),
                                                             QFile::decodeName(root() + "/B"), QList<SyncItem>{},
                                                             QList<QPair<QByteArray, int>>{}, -1,
                                                             DlgSynchConfirm::CompareFiles{}),
                           915);
            return d;
        };
        for (const auto &[dlg, id] : dialogs())
            QVERIFY2(!control<QPushButton>(dlg.get(), "help")->isEnabled(), dlg->objectName().toUtf8());
        QList<QPair<QWidget *, int>> asked;
        SetHelpHandler([&](QWidget *from, int helpId) { asked.append({from, helpId}); });
        // Clears the handler on every exit from the test, including an early return from a failed
        // QCOMPARE.
        const auto noHelp = qScopeGuard([] { SetHelpHandler({}); });
        for (const auto &[dlg, id] : dialogs()) {
            asked.clear();
            control<QPushButton>(dlg.get(), "help")->click();
            QCOMPARE(asked, (QList<QPair<QWidget *, int>>{{dlg.get(), id}}));
            QCOMPARE(HelpIdOf(dlg.get()), id);
        }
    }

    void refused_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("message");
        QTest::newRow("virtual destination") << "passiveVirtual" << "The destination (passive) folder is a 'virtual' folder";
        QTest::newRow("virtual source") << "activeVirtual" << "The source (active) folder is a 'virtual' folder";
        QTest::newRow("read-only, can elevate") << "readOnlyElevate" << "The destination folder '%1' is write-protected. Do you want";
        QTest::newRow("read-only") << "readOnly" << "The destination folder '%1' is write-protected.";
    }
    // Needs a read-only tmpfs, which only root can mount; panel 1 shows that mount. The virtual
    // rows browse one panel to an empty PIDL. The read-only rows keep the protected destination
    // and expect its message, which ends in "try again?" only when elevation is possible. IDNO
    // declines, so exactly one message appears.
    void refused()
    {
        QFETCH(QString, situation);
        QFETCH(QString, message);
        fixture::Tmpfs ro(65536, true);
        if (!ro.ok())
            QSKIP("mounting a tmpfs is not possible here (needs root)");
        fixture::buildTree(root() + "/A", {"f a 1 1000"});
        QVERIFY(m_f->show(0, QFile::decodeName(root() + "/A"), {"a"}));
        QVERIFY(m_f->show(1, QFile::decodeName(ro.path())));
        if (situation == QLatin1String("passiveVirtual"))
            QVERIFY(m_f->panel(1).BrowseTo(PIDL()));
        if (situation == QLatin1String("activeVirtual")) {
            // The passive panel moves to a writable folder, so only the source side can cause the
            // refusal.
            QVERIFY(m_f->show(1, QFile::decodeName(root())));
            QVERIFY(m_f->panel(0).BrowseTo(PIDL()));
        }
        m_canElevate = situation == QLatin1String("readOnlyElevate");
        m_f->frame->SetActivePanel(&m_f->panel(0), true);
        MsgRecorder msgs(IDNO);
        QVERIFY(m_f->frame->RunCommand(cmd::SynchronizePreferred));
        QCOMPARE(msgs.texts.size(), 1);
        // Rows whose expected text holds %1 expect the mount path in its place.
        const QString expected = message.contains(QStringLiteral("%1")) ? message.arg(QFile::decodeName(ro.path())) : message;
        QVERIFY2(msgs.texts[0].startsWith(expected), qPrintable(msgs.texts[0]));
        QCOMPARE(msgs.texts[0].endsWith(QStringLiteral("try again?")), m_canElevate);
    }
};

KORV_TEST_MAIN(TestDlgSynch)
#include "test_dlgsynch.moc"
