// Select by mask (the modeless window) and the panel filter dialog.
#include "fileopsfixture.h"

#include "fileops/dlgfilter.h"
#include "fileops/dlgselect.h"
#include "fileops/selectfilter.h"
#include "settings/appopts.h"
#include "testmain.h"

#include <QLabel>

using namespace korv;
using namespace korv::test;

namespace {

// Names of panel 0's Selection(1), decoded and sorted, so the checks do not depend on the panel's
// order.
QStringList selectedNames(ViewFrame &panel)
{
    QStringList names;
    const ShellDataObject sel = panel.Selection(1);
    for (int i = 0; i < sel.count(); ++i)
        names << QFile::decodeName(sel.at(i)->name());
    names.sort();
    return names;
}

} // namespace

// init gives every test two folders and five files, seven objects in all, shown in both panels.
// The Select window and the filter act on panel 0.
class TestSelectFilter : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TempStore> m_store;
    std::unique_ptr<FileOpsFrame> m_f;
    std::unique_ptr<Tree> m_tree;

    // The Select window is modeless, so RunCommand returns while it stays open. The window is then
    // fetched from SelectFilter.
    DlgSelect *openSelect()
    {
        m_f->frame->RunCommand(cmd::Select);
        return m_f->ops->SelectFilter().SelectWindow();
    }

private Q_SLOTS:
    void init()
    {
        m_store = std::make_unique<TempStore>();
        m_f = std::make_unique<FileOpsFrame>(*m_store);
        m_tree = std::make_unique<Tree>();
        // "sub.txt" is a folder whose name matches "*.txt", which checks that the Applies-to boxes
        // separate folders from files.
        m_tree->dirs({QStringLiteral("sub.txt"), QStringLiteral("docs")});
        for (const char *n : {"a.txt", "b.doc", "c.jpg", "d.TXT", "e.png"})
            m_tree->file(QLatin1String(n));
        QVERIFY(m_f->show(0, m_tree->path()));
        QVERIFY(m_f->show(1, m_tree->path()));
    }
    void cleanup()
    {
        // The frame goes before the store it was built from.
        m_f.reset();
        m_tree.reset();
        m_store.reset();
    }

    void selectFilesOnlyAndDeselect()
    {
        MsgRecorder msgs;
        DlgSelect *dlg = openSelect();
        QVERIFY(dlg);
        control<QCheckBox>(dlg, "applyFiles")->setChecked(true);
        control<QCheckBox>(dlg, "applyFolders")->setChecked(false);
        auto *mask = control<QComboBox>(dlg, "mask");
        // Two masks separated by a semicolon: three files match, a.txt, b.doc and d.TXT.
        mask->setEditText(QStringLiteral("*.txt;*.doc"));
        control<QPushButton>(dlg, "select")->click();
        ViewFrame &p = m_f->panel(0);
        // Names match ignoring case, and the folder named like a text file is left alone.
        QCOMPARE(selectedNames(p), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.doc"), QStringLiteral("d.TXT")}));
        // Three were selected, so the total is 3.
        QCOMPARE(control<QLabel>(dlg, "status")->text(), QStringLiteral("Selected 3 objects. Total selected: 3"));

        mask->setEditText(QStringLiteral("a*"));
        // Deselecting "a*" removes only a.txt, so the total drops from 3 to 2.
        control<QPushButton>(dlg, "deselect")->click();
        QCOMPARE(selectedNames(p), (QStringList{QStringLiteral("b.doc"), QStringLiteral("d.TXT")}));
        QCOMPARE(control<QLabel>(dlg, "status")->text(), QStringLiteral("Deselected 1 objects. Total selected: 2"));
        QVERIFY(msgs.texts.isEmpty());

        // The history keeps what was typed, newest first.
        QCOMPARE(mask->itemText(0), QStringLiteral("a*"));
        QCOMPARE(mask->itemText(1), QStringLiteral("*.txt;*.doc"));
    }

    void noMatchAndNoKind()
    {
        MsgRecorder msgs;
        DlgSelect *dlg = openSelect();
        // Marks c.jpg beforehand, to check that a select with no match leaves the existing
        // selection alone.
        m_f->panel(0).View().markItemByName(true, QStringLiteral("c.jpg"));
        control<QComboBox>(dlg, "mask")->setEditText(QStringLiteral("*.zip"));
        // The status is seeded with "before" to show that a refused select does not rewrite it.
        control<QLabel>(dlg, "status")->setText(QStringLiteral("before"));
        control<QPushButton>(dlg, "select")->click();
        QCOMPARE(msgs.texts.size(), 1);
        QVERIFY(msgs.texts.at(0).contains(QStringLiteral("no files matching the mask '*.zip'")));
        QCOMPARE(selectedNames(m_f->panel(0)), QStringList{QStringLiteral("c.jpg")});
        QCOMPARE(control<QLabel>(dlg, "status")->text(), QStringLiteral("before"));

        control<QCheckBox>(dlg, "applyFiles")->setChecked(false);
        // With both kinds switched off, Select is refused with a message of its own.
        control<QCheckBox>(dlg, "applyFolders")->setChecked(false);
        control<QPushButton>(dlg, "select")->click();
        QCOMPARE(msgs.texts.size(), 2);
        QVERIFY(msgs.texts.at(1).contains(QStringLiteral("at least one of the options")));
    }

    void selectAllBothKindsAndClose()
    {
        DlgSelect *dlg = openSelect();
        control<QCheckBox>(dlg, "applyFiles")->setChecked(false);
        control<QCheckBox>(dlg, "applyFolders")->setChecked(true);
        // Select All ignores the boxes: every object, both kinds.
        control<QPushButton>(dlg, "selectAll")->click();
        // 7 is the 2 folders plus the 5 files made in init.
        QCOMPARE(m_f->panel(0).SelectedCount(), 7);
        QCOMPARE(control<QLabel>(dlg, "status")->text(), QStringLiteral("Selected 7 objects. Total selected: 7"));
        control<QPushButton>(dlg, "deselectAll")->click();
        QCOMPARE(m_f->panel(0).SelectedCount(), 0);

        // A second Select activates the same window, checked in the menu while it is open.
        QCOMPARE(openSelect(), dlg);
        // The menu shows Select checked while the window is open.
        QVERIFY(m_f->frame->Router().Update(cmd::Select).checked);

        // The QPointer turns null once the window is destroyed, and QTRY_VERIFY polls until that
        // happens.
        QPointer<DlgSelect> guard(dlg);
        control<QPushButton>(dlg, "close")->click();
        QTRY_VERIFY(guard.isNull());
        // Closing stores the boxes in the options: files off and folders on, as set above.
        const AppOpts2 &o2 = m_f->app.Opts().opts2();
        QVERIFY(!o2.IsOn(AppOpts2::SelectApplyToFiles));
        QVERIFY(o2.IsOn(AppOpts2::SelectApplyToFolders));
        QVERIFY(!m_f->frame->Router().Update(cmd::Select).checked);
    }

    // Each kind has a pair of flags. A state is decided only when exactly one of the pair is set;
    // neither or both give PartiallyChecked, which maps back to no flags.
    void triStateBoxes_data()
    {
        QTest::addColumn<quint32>("flags");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("state");
        QTest::addColumn<quint32>("back");
        // The first flag of kind 0 alone gives Checked and maps back unchanged.
        QTest::newRow("include only") << 0x1u << 0 << int(Qt::Checked) << 0x1u;
        QTest::newRow("exclude only") << 0x20000u << 1 << int(Qt::Unchecked) << 0x20000u;
        QTest::newRow("neither") << 0u << 3 << int(Qt::PartiallyChecked) << 0u;
        // Both flags of kind 6 are set: the state is partial, so they are dropped on the way back.
        QTest::newRow("both clear on OK") << 0x400040u << 6 << int(Qt::PartiallyChecked) << 0u;
        QTest::newRow("other kinds ignored") << 0x10u << 5 << int(Qt::PartiallyChecked) << 0u;
    }
    void triStateBoxes()
    {
        QFETCH(quint32, flags);
        QFETCH(int, kind);
        QFETCH(int, state);
        QFETCH(quint32, back);
        QCOMPARE(int(DlgFilter::StateOf(flags, kind)), state);
        QCOMPARE(DlgFilter::FlagsOf(Qt::CheckState(state), kind), back);
    }

    void filterDialogRoundTripAndReset()
    {
        DlgFilter dlg;
        // The flags set one pair with its first flag, one with its second, and one with both, as
        // the three box states below show.
        dlg.SetFilter(QStringLiteral("*.a"), QStringLiteral("*.b"), 0x1u | 0x40000u | 0x8u | 0x80000u);
        QCOMPARE(control<QCheckBox>(&dlg, "kindFiles")->checkState(), Qt::Checked);
        QCOMPARE(control<QCheckBox>(&dlg, "kindShortcuts")->checkState(), Qt::Unchecked);
        QCOMPARE(control<QCheckBox>(&dlg, "kindHidden")->checkState(), Qt::PartiallyChecked);
        // Both flags of a kind set are cleared: only the kinds the boxes decide survive.
        QCOMPARE(dlg.Flags(), 0x1u | 0x40000u);
        // Spaces around the mask are trimmed on accept.
        control<QComboBox>(&dlg, "include")->setEditText(QStringLiteral("  *.jpg  "));
        dlg.accept();
        QCOMPARE(dlg.Include(), QStringLiteral("*.jpg"));
        QCOMPARE(dlg.Exclude(), QStringLiteral("*.b"));
        // Reset clears both masks and all flags.
        control<QPushButton>(&dlg, "reset")->click();
        QCOMPARE(dlg.Include(), QString());
        QCOMPARE(dlg.Exclude(), QString());
        QCOMPARE(dlg.Flags(), 0u);
    }

    void setRemoveSetFilter()
    {
        SelectFilterCmds &cmds = m_f->ops->SelectFilter();
        QString shownIncl;
        // The runner replaces showing the dialog: it receives the dialog, edits it and returns the
        // dialog result without a modal loop.
        cmds.SetFilterRunner([&](DlgFilter &dlg) {
            shownIncl = dlg.Include();
            control<QComboBox>(&dlg, "include")->setEditText(QStringLiteral("*.jpg "));
            dlg.accept();
            return int(QDialog::Accepted);
        });
        ViewFrame &p = m_f->panel(0);
        QVERIFY(m_f->frame->RunCommand(cmd::PanelSetFilter));
        QVERIFY(p.IsFilterOn());
        // The trailing space the runner typed is trimmed.
        QCOMPARE(p.PanelFilter().includeMasks().GetFilters(), QStringLiteral("*.jpg"));
        // Folders pass a name mask (the panel's rule); of the files only the match stays.
        QTRY_VERIFY(p.ItemCount() < 7);
        // selectByName fails for a.txt because the filter hides it.
        QVERIFY(p.View().selectByName(QStringLiteral("c.jpg")));
        QVERIFY(!p.View().selectByName(QStringLiteral("a.txt")));

        QVERIFY(m_f->frame->RunCommand(cmd::PanelRemoveFilter));
        QVERIFY(!p.IsFilterOn());
        QTRY_COMPARE(p.ItemCount(), 7);

        // The second run shows the dialog again with the last mask, "*.jpg", even after the filter
        // was removed. A rejected dialog leaves the filter off.
        cmds.SetFilterRunner([&](DlgFilter &dlg) {
            shownIncl = dlg.Include();
            return int(QDialog::Rejected);
        });
        QVERIFY(m_f->frame->RunCommand(cmd::PanelSetFilter));
        QCOMPARE(shownIncl, QStringLiteral("*.jpg"));
        QVERIFY(!p.IsFilterOn());
    }
};

KORV_TEST_MAIN(TestSelectFilter)
#include "test_selectfilter.moc"
