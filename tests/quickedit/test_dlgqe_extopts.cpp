/*
 * Tests the external-tool options dialog: restoring defaults changes only the dialog's boxes until
 * OK, and OK writes both texts to the options and the path history.
 */
#include "companion/histlist.h"
#include "mainframe/histcombo.h"
#include "quickedit/dlgqe_extopts.h"
#include "settings/appopts.h"
#include "settings/frameopts.h"
#include "testenv.h"
#include "testmain.h"

#include <QTest>

using namespace korv;

class TestDlgQE_ExtOpts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // RestoreDefaults fills the boxes with the fresh-install values, but reject must leave both
    // stored options as they were set before the dialog opened.
    void restoreThenCancelChangesNothing()
    {
        test::TempStore store;
        AppOpts opts;
        opts.Reset();
        FrameOpts frame;
        frame.Reset();
        opts.SetStr(AppOpts::QEPath, QStringLiteral("kate"));
        opts.SetStr(AppOpts::QEArgs, QStringLiteral("--line 1 %1"));
        // The third argument picks the tool: 0 binds the boxes to QEPath and QEArgs, while
        // okStores passes 3 and gets the comparer's title and its ExtDiff options.
        DlgQE_ExtOpts dlg(opts, frame, 0);
        QCOMPARE(dlg.PathBox()->currentText(), QStringLiteral("kate"));
        dlg.RestoreDefaults();
        QCOMPARE(dlg.PathBox()->currentText(), QStringLiteral("xdg-open"));
        QCOMPARE(dlg.ArgsBox()->currentText(), QStringLiteral("%1"));
        dlg.reject();
        QCOMPARE(opts.Str(AppOpts::QEPath), QStringLiteral("kate"));
        QCOMPARE(opts.Str(AppOpts::QEArgs), QStringLiteral("--line 1 %1"));
    }

    // OK stores both texts and puts them at the head of the tool's histories.
    void okStores()
    {
        test::TempStore store;
        AppOpts opts;
        opts.Reset();
        FrameOpts frame;
        frame.Reset();
        DlgQE_ExtOpts dlg(opts, frame, 3);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Options for External File Comparer"));
        dlg.PathBox()->setEditText(QStringLiteral("/usr/bin/meld"));
        dlg.ArgsBox()->setEditText(QStringLiteral("%1 %2"));
        dlg.accept();
        QCOMPARE(opts.Str(AppOpts::ExtDiffPath), QStringLiteral("/usr/bin/meld"));
        QCOMPARE(opts.Str(AppOpts::ExtDiffArgs), QStringLiteral("%1 %2"));
        // A separate history list is loaded by name from the store, so a match at index 0 shows
        // that accept saved the path at the head of that history.
        CSHistList paths;
        QVERIFY(paths.Load(QStringLiteral("DiffPathMRU")));
        QCOMPARE(paths.at(0), QStringLiteral("/usr/bin/meld"));
    }
};

KORV_TEST_MAIN(TestDlgQE_ExtOpts)
#include "test_dlgqe_extopts.moc"
