/*
 * Tests the option page models without widgets, and the commit and cancel steps that act on OK and
 * Cancel. Each model loads from an OptsData, is changed through its public fields or SetCheck, and
 * stores back into an OptsData. Checks cover bit preservation, value ranges and the rules for
 * which controls are enabled. CommitOptions and CancelOptions run against FakeHost, which counts
 * each call. This lets the tests check which effects a given change brings about, and what the
 * live records and the temporary store hold afterwards.
 */
#include "companion/msgbox.h"
#include "companion/regkey.h"
#include "options/optscommit.h"
#include "options/optspages.h"
#include "testenv.h"
#include "testmain.h"

#include <QTemporaryDir>
#include <QTest>

using namespace korv;

namespace {

// Records what the commit asked of the program.
class FakeHost : public OptsHost
{
public:
    // Every request is recorded and reported as successful.
    bool RegisterFolders(const FolderRegistration &wanted) override
    {
        registered.append(wanted);
        return true;
    }
    void ProcessHotKey(bool create) override { hotKeyCalls.append(create); }
    void Announce() override { ++announced; }
    void ApplySettings() override { ++applied; }
    // Counts the question and answers with restartAnswer, so a test chooses whether the commit
    // goes on to Restart.
    bool AskRestart() override
    {
        ++asked;
        return restartAnswer;
    }
    void Restart() override { ++restarted; }
    void RebuildBars() override { ++rebuilt; }
    void FileOpRefresh() override { ++refreshed; }

    // The arguments of each call, in order, and below them how often each other call was made.
    QList<FolderRegistration> registered;
    QList<bool> hotKeyCalls;
    int announced = 0, applied = 0, asked = 0, restarted = 0, rebuilt = 0, refreshed = 0;
    bool restartAnswer = false;
};

// One model of each page kind, in a fresh set each time.
std::vector<std::unique_ptr<OptsPageModel>> allModels()
{
    std::vector<std::unique_ptr<OptsPageModel>> m;
    m.push_back(std::make_unique<GeneralModel>());
    m.push_back(std::make_unique<StartupModel>());
    m.push_back(std::make_unique<PanelsModel>());
    m.push_back(std::make_unique<ToolsModel>());
    m.push_back(std::make_unique<HotKeyModel>());
    m.push_back(std::make_unique<MiscModel>());
    return m;
}

// Each model loads from the unchanged input and stores into the shared output. A model that writes
// a bit it does not own therefore shows up as a difference from the input.
OptsData throughAllPages(const OptsData &in)
{
    OptsData out = in;
    for (const auto &model : allModels()) {
        model->Load(in);
        model->Store(out);
    }
    return out;
}

// The flag words of all five option records, then the hot key's flags, key and modifiers.
// Comparing them as a list shows which word differs.
QList<quint32> flagWords(const OptsData &d)
{
    return {d.opts.Flags(), d.opts.pane().Flags(), d.opts.opts2().Flags(), d.opts.opts3().Flags(),
            d.opts.opts4().Flags(), d.hotKey.Flags(), d.hotKey.Num(MyHotKeyOpts::Key),
            d.hotKey.Num(MyHotKeyOpts::Modifiers)};
}

} // namespace

class TestOptsModels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Loading every page and storing it again changes no bit of any record, inverted boxes and
    // bits no page shows included.
    void unchangedPagesKeepEveryBit_data()
    {
        QTest::addColumn<quint32>("pattern");
        // The two alternating patterns are complements of each other, so across the rows every bit
        // is tested both set and clear.
        QTest::newRow("all clear") << 0u;
        QTest::newRow("all set") << 0xFFFFFFFFu;
        QTest::newRow("alternating") << 0xA5A5A5A5u;
        QTest::newRow("other alternating") << 0x5A5A5A5Au;
    }
    void unchangedPagesKeepEveryBit()
    {
        QFETCH(quint32, pattern);
        QTemporaryDir folder;
        OptsData d;
        d.opts.Reset();
        // The same pattern goes into all six records, hot key included.
        for (BoolOpts *r : std::initializer_list<BoolOpts *>{&d.opts, &d.opts.pane(), &d.opts.opts2(), &d.opts.opts3(),
                                                             &d.opts.opts4(), &d.hotKey})
            r->SetFlags(pattern);
        // Non-default numbers and strings are set as well, so the stores must keep them too.
        d.opts.SetStr(AppOpts::StartupFolder1, folder.path());
        d.opts.SetNum(AppOpts::StartupWnd, 3);
        d.opts.opts2().SetNum(AppOpts2::DragAndDrop, 2);
        d.opts.opts2().SetNum(AppOpts2::EscKeyAction, 1);
        d.hotKey.SetNum(MyHotKeyOpts::Key, 0xFFC2);
        d.hotKey.SetNum(MyHotKeyOpts::Modifiers, MyHotKeyOpts::kControlMask | MyHotKeyOpts::kAltMask);
        d.reg = {true, false};
        const OptsData out = throughAllPages(d);
        QCOMPARE(flagWords(out), flagWords(d));
        QVERIFY(!out.opts.IsDifferent(d.opts));
        QVERIFY(out.reg == d.reg);
    }

    void historySizeIsKeptInRange_data()
    {
        QTest::addColumn<quint32>("typed");
        QTest::addColumn<quint32>("stored");
        // Stored values are clamped to 1..100: 0 becomes 1 and 500 becomes 100, while 37 is kept.
        QTest::newRow("zero") << 0u << 1u;
        QTest::newRow("inside") << 37u << 37u;
        QTest::newRow("too many") << 500u << 100u;
    }
    void historySizeIsKeptInRange()
    {
        QFETCH(quint32, typed);
        QFETCH(quint32, stored);
        OptsData d;
        d.opts.Reset();
        PanelsModel m;
        m.Load(d);
        m.histSize = typed;
        m.Store(d);
        QCOMPARE(d.opts.Num(AppOpts::MRVF_HistSize), stored);
    }

    // The underline boxes need single-click activation: the answer decides which box gives way.
    void underlineAsksForSingleClick()
    {
        OptsData d;
        d.opts.Reset();
        d.opts.pane().Set(BoolOpts::Mask(PaneOpts::OneClickActivate), false);
        PanelsModel m;
        m.Load(d);
        // The question arises only when an underline box is being turned on while single-click is
        // off.
        QVERIFY(m.NeedsSingleClick(PanelsModel::UnderlineHot, true));
        QVERIFY(!m.NeedsSingleClick(PanelsModel::UnderlineHot, false));
        // No makes the underline box give way; Yes, below, turns single-click on to keep it.
        m.ResolveSingleClick(PanelsModel::UnderlineHot, false);
        QVERIFY(!m.Check(PanelsModel::UnderlineHot));
        QVERIFY(!m.Check(PanelsModel::SingleClick));
        m.ResolveSingleClick(PanelsModel::UnderlineCold, true);
        QVERIFY(m.Check(PanelsModel::UnderlineCold));
        QVERIFY(m.Check(PanelsModel::SingleClick));
        // Once single-click is on, checking an underline box asks nothing more.
        QVERIFY(!m.NeedsSingleClick(PanelsModel::UnderlineHot, true));
    }

    void startupFolders()
    {
        QTemporaryDir folder;
        OptsData d;
        d.opts.Reset();
        d.opts.Set(BoolOpts::Mask(AppOpts::OpenStartupFolders), true);
        StartupModel m;
        m.Load(d);
        m.folders = {folder.path(), folder.path() + QStringLiteral("/missing")};
        // Validate returns the id of the first folder that fails, here the missing second one, and
        // 0 when none fails; an empty folder passes.
        QCOMPARE(m.Validate(), int(StartupModel::Folder2));
        m.folders[1].clear();
        QCOMPARE(m.Validate(), 0);
        // Both boxes empty: nothing to navigate to.
        m.folders[0].clear();
        // With both folders empty, Store turns OpenStartupFolders off.
        m.Store(d);
        QVERIFY(!d.opts.IsOn(AppOpts::OpenStartupFolders));
        QVERIFY(!m.IsEnabled(StartupModel::Folder1) || m.Check(StartupModel::Navigate));
    }

    void enablingRules()
    {
        OptsData d;
        d.opts.Reset();
        HotKeyModel h;
        h.Load(d);
        // Unchecking Create disables every control that depends on the hot key.
        h.SetCheck(HotKeyModel::Create, false);
        QVERIFY(!h.IsEnabled(HotKeyModel::SuperE) && !h.IsEnabled(HotKeyModel::Ask) && !h.IsEnabled(HotKeyModel::KeyBox));
        h.SetCheck(HotKeyModel::Create, true);
        // custom chooses between Ask and the key box: exactly one of the two is enabled.
        h.custom = false;
        QVERIFY(h.IsEnabled(HotKeyModel::Ask) && !h.IsEnabled(HotKeyModel::KeyBox));
        h.custom = true;
        QVERIFY(!h.IsEnabled(HotKeyModel::Ask) && h.IsEnabled(HotKeyModel::KeyBox));
        h.SetCheck(HotKeyModel::CtrlSuper, false);
        QVERIFY(!h.IsEnabled(HotKeyModel::EscAction));

        MiscModel m;
        m.Load(d);
        // The title options below depend on ActiveFolderInTitle being on.
        m.SetCheck(MiscModel::ActiveFolderInTitle, false);
        QVERIFY(!m.IsEnabled(MiscModel::UncInTitle));
        QVERIFY(!m.IsEnabled(MiscModel::ZipFolders));
    }

    // An out-of-range tool shows the first one and is left as it is unless another is chosen.
    void selectedToolOutOfRange()
    {
        OptsData d;
        d.opts.Reset();
        // 9 is beyond the tool list, so Load shows tool 0. Store keeps 9 until another tool is
        // chosen, after which 4 is stored.
        d.opts.SetNum(AppOpts::SelTool, 9);
        ToolsModel m;
        m.Load(d);
        QCOMPARE(m.selected, 0);
        m.Store(d);
        QCOMPARE(d.opts.Num(AppOpts::SelTool), 9u);
        m.selected = 4;
        m.Store(d);
        QCOMPARE(d.opts.Num(AppOpts::SelTool), 4u);
    }

    // What OK brings about, by what changed: the flat-toolbar box alone rebuilds the bars; a box
    // that needs a restart asks first, and Yes ends the commit there.
    void commitEffects_data()
    {
        QTest::addColumn<int>("change"); // 0 nothing, 1 flat toolbars, 2 symbolic links, 3 both
        QTest::addColumn<bool>("answer");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("restarted");
        QTest::addColumn<int>("rebuilt");
        QTest::addColumn<int>("refreshed");
        // No change still refreshes file operations. A Yes to the restart question ends the commit
        // before the bars are rebuilt or anything is refreshed.
        QTest::newRow("nothing") << 0 << false << 0 << 0 << 0 << 1;
        QTest::newRow("flat toolbars") << 1 << false << 0 << 0 << 1 << 1;
        QTest::newRow("links, yes") << 2 << true << 1 << 1 << 0 << 0;
        QTest::newRow("links, no") << 2 << false << 1 << 0 << 0 << 1;
        QTest::newRow("both, no") << 3 << false << 1 << 0 << 1 << 1;
    }
    void commitEffects()
    {
        QFETCH(int, change);
        QFETCH(bool, answer);
        test::TempStore store;
        AppOpts live;
        // The live records come from the temporary store, so the commit can be checked against a
        // later reload.
        live.Load();
        MyHotKeyOpts liveHotKey;
        liveHotKey.MyLoad(0);
        OptsData original;
        original.opts.CopyFrom(live);
        original.hotKey.CopyFrom(liveHotKey);
        OptsData edited = original;
        if (change & 1)
            edited.opts.Set(BoolOpts::Mask(AppOpts::ToolbarNotFlat), !edited.opts.IsOn(AppOpts::ToolbarNotFlat));
        if (change & 2)
            edited.opts.opts3().Set(BoolOpts::Mask(AppOpts3::ShowHiddenSymlinks), true);
        FakeHost host;
        host.restartAnswer = answer;
        // Page 3 is passed so that the commit stores it as OptsPage.
        CommitOptions(original, edited, 3, live, liveHotKey, host);
        QTEST(host.asked, "asked");
        QTEST(host.restarted, "restarted");
        QTEST(host.rebuilt, "rebuilt");
        QTEST(host.refreshed, "refreshed");
        QCOMPARE(host.announced, 1);
        QCOMPARE(host.applied, 1);
        // The registration is unchanged, so nothing is registered. ProcessHotKey is still called
        // once, with false for the hot key as loaded.
        QVERIFY(host.registered.isEmpty());
        QCOMPARE(host.hotKeyCalls, QList<bool>{false});
        // The live records and the store hold the edited values and the page.
        QVERIFY(!live.IsDifferent([&] {
            AppOpts expected;
            expected.CopyFrom(edited.opts);
            expected.SetNum(AppOpts::OptsPage, 3);
            return expected;
        }()));
        // The store is flushed, so the fresh Load reads what the commit wrote.
        RegStore::sync();
        AppOpts reloaded;
        reloaded.Load();
        QVERIFY(!reloaded.IsDifferent(live));
    }

    void commitRegistersAndStoresHotKey()
    {
        test::TempStore store;
        AppOpts live;
        live.Load();
        MyHotKeyOpts liveHotKey;
        liveHotKey.MyLoad(0);
        OptsData original;
        original.opts.CopyFrom(live);
        OptsData edited = original;
        // Only openWith changes, and it arrives as the second member of the single registration
        // request.
        edited.reg.openWith = true;
        edited.hotKey.Set(BoolOpts::Mask(MyHotKeyOpts::Enabled), true);
        edited.hotKey.SetNum(MyHotKeyOpts::Key, 0xFFC9); // F12
        FakeHost host;
        CommitOptions(original, edited, 0, live, liveHotKey, host);
        QCOMPARE(host.registered.size(), 1);
        QVERIFY(host.registered[0] == (FolderRegistration{false, true}));
        QCOMPARE(host.hotKeyCalls, QList<bool>{true});
        MyHotKeyOpts reloaded;
        // Read back from the store, which proves the commit saved the hot key and did not only
        // pass it to the host.
        reloaded.MyLoad(0);
        QVERIFY(reloaded.IsOn(MyHotKeyOpts::Enabled));
        QCOMPARE(reloaded.Num(MyHotKeyOpts::Key), 0xFFC9u);
    }

    void cancelKeepsOnlyThePage()
    {
        test::TempStore store;
        AppOpts live;
        live.Load();
        AppOpts before;
        before.CopyFrom(live);
        FakeHost host;
        // Cancel stores only the page, refreshes file operations once and calls nothing else.
        CancelOptions(4, live, host);
        QCOMPARE(live.Num(AppOpts::OptsPage), 4u);
        // The page is put back so that the comparison covers every other value.
        live.SetNum(AppOpts::OptsPage, before.Num(AppOpts::OptsPage));
        QVERIFY(!live.IsDifferent(before));
        QCOMPARE(host.refreshed, 1);
        QCOMPARE(host.announced + host.applied + host.rebuilt + host.asked, 0);
    }
};

KORV_TEST_MAIN(TestOptsModels)
#include "test_optsmodels.moc"
