// The Split and Merge layouts of the file operation dialog, and a split and merge run through
// the commands on a worker thread.
#include "fileopsfixture.h"

#include "fileops/splitcontrols.h"
#include "fileops/splitmerge.h"
#include "settings/appopts.h"
#include "testmain.h"

#include <QDateTime>
#include <QLabel>
#include <QTimeZone>

using namespace korv;
using namespace korv::test;

namespace {

// Tests the Split, Merge and Stamp layouts of the file operation dialog and a split followed by a
// merge run through the frame's commands. init builds a 3000000-byte file, a ten-byte file, a file
// named like a first segment and a folder under "in", and points panel 1 at "out" as the
// destination. The dialog cases build DlgFileOp directly, call Prepare, then set controls and read
// the result line, the labels and the OK button. YesAnswers answers the engine's split and merge
// questions: it refuses overwrites, allows deleting sources for all, never retries or picks
// another path, and collects the paths of reported errors so the run can require that none came.
class YesAnswers : public SplitMergeQuestions
{
public:
    YesNoAll askOverwrite(const QByteArray &) override { return YesNoAll::No; }
    YesNoAll askDeleteSource(bool, const QByteArray &) override { return YesNoAll::YesToAll; }
    bool askRetry(int, const QByteArray &) override { return false; }
    bool askPath(bool, QByteArray *) override { return false; }
    void cannotDelete(const QByteArray &) override {}
    void reportError(const QByteArray &path, int) override { errors << path; }
    QList<QByteArray> errors;
};

} // namespace

class TestDlgSplit : public QObject
{
    Q_OBJECT

private:
    // Released last in cleanup, after the frame built on it.
    std::unique_ptr<TempStore> m_store;
    std::unique_ptr<FileOpsFrame> m_f;
    std::unique_ptr<Tree> m_tree;

private Q_SLOTS:
    void initTestCase() { UseOwnDataHome(); }
    void init()
    {
        m_store = std::make_unique<TempStore>();
        m_f = std::make_unique<FileOpsFrame>(*m_store);
        m_tree = std::make_unique<Tree>();
        // Every case shares these inputs; each case selects the file it needs in panel 0.
        m_tree->dirs({QStringLiteral("in"), QStringLiteral("out"), QStringLiteral("in/folder")});
        m_tree->file(QStringLiteral("in/big.bin"), QByteArray(3000000, 'x'));
        m_tree->file(QStringLiteral("in/ten"), QByteArray("0123456789"));
        m_tree->file(QStringLiteral("in/data.zip.001"), QByteArray("abc"));
        QVERIFY(m_f->show(1, m_tree->path(QStringLiteral("out"))));
    }
    void cleanup()
    {
        QVERIFY(m_f->waitOperations());
        m_f.reset();
        m_tree.reset();
        m_store.reset();
    }

    void resultLineAndUnits()
    {
        // The dialog is opened but never run or accepted, so only its controls are read.
        QVERIFY(m_f->show(0, m_tree->path(QStringLiteral("in")), {QStringLiteral("big.bin")}));
        DlgFileOp dlg(*m_f->ops, m_f->setup(cmd::FileSplit));
        dlg.Prepare();
        auto *size = control<QComboBox>(&dlg, "segmentSize");
        auto *unit = control<QComboBox>(&dlg, "unit");
        auto *result = control<QLineEdit>(&dlg, "result");
        // Opening: the file fits the destination, so the suggestion is the whole file.
        QCOMPARE(result->text(), QStringLiteral("1 segment"));
        QVERIFY(!control<QPushButton>(&dlg, "ok")->isEnabled());
        // Unit index 2 counts megabytes of 1048576 bytes. Worked example: 3000000 - 2 × 1048576 =
        // 902848, so the file splits into three segments with a short last one, and OK becomes
        // usable.
        unit->setCurrentIndex(2);
        size->setEditText(QStringLiteral("1"));
        QCOMPARE(result->text(), QStringLiteral("3 segment(s) (Last segment: 902848 bytes)"));
        QVERIFY(control<QPushButton>(&dlg, "ok")->isEnabled());
        // KB shown as MB: the remainder is dropped.
        size->setEditText(QStringLiteral("1423"));
        unit->setCurrentIndex(1);
        // Qt emits activated only on a user's choice, not on setCurrentIndex, so the signal is
        // sent by hand to run the unit conversion. 1423 KB is about 1.39 MB, so the box shows 1.
        QMetaObject::invokeMethod(unit, "activated", Q_ARG(int, 2));
        QCOMPARE(size->currentText(), QStringLiteral("1"));
        QCOMPARE(unit->currentIndex(), 2);
        size->setEditText(QStringLiteral("1000"));
        unit->setCurrentIndex(0);
        size->setEditText(QStringLiteral("3000"));
        // Any size the dialog cannot split with gives this result line and disables OK.
        QCOMPARE(result->text(), QStringLiteral("Cannot split"));
        QVERIFY(!control<QPushButton>(&dlg, "ok")->isEnabled());
    }

    void fractionMenu()
    {
        QVERIFY(m_f->show(0, m_tree->path(QStringLiteral("in")), {QStringLiteral("ten")}));
        DlgFileOp dlg(*m_f->ops, m_f->setup(cmd::FileSplit));
        dlg.Prepare();
        // Worked example: ten bytes in three parts gives a segment size of ceil(10/3) = 4, so the
        // segments are 4, 4 and 2 bytes.
        dlg.findChild<SplitControls *>()->ChooseFraction(3);
        QCOMPARE(control<QComboBox>(&dlg, "segmentSize")->currentText(), QStringLiteral("4"));
        QCOMPARE(control<QLineEdit>(&dlg, "result")->text(), QStringLiteral("3 segment(s) (Last segment: 2 bytes)"));
    }

    void mergeAndFolderFaces()
    {
        QVERIFY(m_f->show(0, m_tree->path(QStringLiteral("in")), {QStringLiteral("data.zip.001")}));
        {
            // For a merge, the selected ".001" file is shown as the name without its segment
            // number. The size controls are absent, the delete-sources box is present, and OK is
            // usable at once.
            DlgFileOp dlg(*m_f->ops, m_f->setup(cmd::FileMerge));
            dlg.Prepare();
            QCOMPARE(control<QLabel>(&dlg, "selectionLabel")->text(), QStringLiteral("Segments of:"));
            QCOMPARE(control<QLineEdit>(&dlg, "selection")->text(), QStringLiteral("data.zip"));
            QVERIFY(!control<QComboBox>(&dlg, "segmentSize"));
            QVERIFY(control<QCheckBox>(&dlg, "deleteSources"));
            QVERIFY(control<QPushButton>(&dlg, "ok")->isEnabled());
        }
        QVERIFY(m_f->show(0, m_tree->path(QStringLiteral("in")), {QStringLiteral("folder")}));
        // A folder cannot be split: the selection line says so and OK stays disabled.
        DlgFileOp dlg(*m_f->ops, m_f->setup(cmd::FileSplit));
        dlg.Prepare();
        QCOMPARE(control<QLineEdit>(&dlg, "selection")->text(), QStringLiteral("Cannot split a folder!"));
        QVERIFY(!control<QPushButton>(&dlg, "ok")->isEnabled());
    }

    void stampValidatesThenStamps()
    {
        QVERIFY(m_f->show(0, m_tree->path(QStringLiteral("in")), {QStringLiteral("ten")}));
        FileOpSetup setup = m_f->setup(cmd::FileStamp);
        // The date order and separator of the stamp locale decide both the hints shown and how the
        // typed date is parsed.
        setup.stampLocale.dateOrder = StampLocale::YearMonthDay;
        setup.stampLocale.dateSeparator = QStringLiteral("-");
        DlgFileOp dlg(*m_f->ops, setup);
        dlg.Prepare();
        QVERIFY(!control<QCheckBox>(&dlg, "created")->isEnabled());
        QCOMPARE(control<QLabel>(&dlg, "dateHint")->text(), QStringLiteral("YYYY-MM-DD"));
        QCOMPARE(control<QLabel>(&dlg, "timeHint")->text(), QStringLiteral("HH:mm:ss"));
        control<QCheckBox>(&dlg, "accessed")->setChecked(false);
        // Month 13 must be refused: accept shows one message and leaves the dialog without an
        // Accepted result.
        control<QComboBox>(&dlg, "newDate")->setEditText(QStringLiteral("2015-13-01"));
        {
            MsgRecorder msgs;
            dlg.accept();
            QCOMPARE(msgs.texts.size(), 1);
            QVERIFY(msgs.texts.at(0).contains(QStringLiteral("The month you have entered")));
            QVERIFY(dlg.result() != QDialog::Accepted);
        }
        control<QComboBox>(&dlg, "newDate")->setEditText(QStringLiteral("2015-07-04"));
        control<QComboBox>(&dlg, "newTime")->setEditText(QStringLiteral("10:20:30"));
        dlg.accept();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        const QFileInfo stamped(m_tree->path(QStringLiteral("in/ten")));
        // The typed time is read in the system time zone. Because the access box was unchecked,
        // the read time is left alone, and that choice is stored back as StampAccessTime off.
        QCOMPARE(stamped.lastModified().toSecsSinceEpoch(),
                 QDateTime(QDate(2015, 7, 4), QTime(10, 20, 30), QTimeZone::systemTimeZone()).toSecsSinceEpoch());
        QVERIFY(stamped.lastRead().toSecsSinceEpoch() != stamped.lastModified().toSecsSinceEpoch());
        QVERIFY(!m_f->app.Opts().opts2().IsOn(AppOpts2::StampAccessTime));
    }

    void splitAndMergeThroughTheCommands()
    {
        YesAnswers answers;
        // The engine asks YesAnswers instead of showing questions; the pointer must stay valid
        // until the run ends.
        m_f->ops->SetSplitMergeAnswers(&answers);
        QVERIFY(m_f->show(0, m_tree->path(QStringLiteral("in")), {QStringLiteral("big.bin")}));
        // The dialog the command opens is handled here: its controls are set, then OK is pressed.
        pressOkWhenShown([](QWidget *dlg) {
            control<QComboBox>(dlg, "unit")->setCurrentIndex(2);
            control<QComboBox>(dlg, "segmentSize")->setEditText(QStringLiteral("1"));
            control<QCheckBox>(dlg, "deleteSources")->setChecked(true);
        });
        m_f->frame->RunCommand(cmd::FileSplit);
        QVERIFY(m_f->waitOperations());
        const QDir out(m_tree->path(QStringLiteral("out")));
        // The segments land in panel 1's folder. Since deleting sources was checked and allowed
        // for all, the source is gone.
        QCOMPARE(out.entryList(QDir::Files), (QStringList{"big.bin.001", "big.bin.002", "big.bin.003"}));
        QVERIFY(!QFile::exists(m_tree->path(QStringLiteral("in/big.bin"))));
        const AppOpts2 &o2 = m_f->app.Opts().opts2();
        // The size and the unit index are stored as entered: 1 in unit 2.
        QCOMPARE(o2.Num(AppOpts2::SplitSize), 1u);
        QCOMPARE(o2.Num(AppOpts2::SplitSizeMod), 2u);
        QVERIFY(o2.IsOn(AppOpts2::SplitMergeDeleteSources));

        // And back, from the other panel into the first.
        m_f->frame->SetActivePanel(&m_f->panel(1), false);
        QVERIFY(m_f->show(1, m_tree->path(QStringLiteral("out")), {QStringLiteral("big.bin.001")}));
        QVERIFY(m_f->show(0, m_tree->path(QStringLiteral("in"))));
        QCOMPARE(m_f->ops->ActivePanel(), &m_f->panel(1));
        pressOkWhenShown();
        m_f->frame->RunCommand(cmd::FileMerge);
        QVERIFY(m_f->waitOperations());
        // The merged file has its full size again, and every segment was deleted as a source.
        QCOMPARE(QFileInfo(m_tree->path(QStringLiteral("in/big.bin"))).size(), 3000000);
        QVERIFY(out.entryList(QDir::Files).isEmpty());
        QVERIFY(answers.errors.isEmpty());
    }
};

KORV_TEST_MAIN(TestDlgSplit)
#include "test_dlgsplit.moc"
