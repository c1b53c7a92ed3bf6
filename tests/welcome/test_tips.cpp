/*
 * Tests the tip-of-the-day reader and its dialog. TipsFile is opened on a file written into a
 * temporary store, optionally positioned from a stored TipState with Begin, then asked for tips
 * one at a time with NextTip, which wraps to the first tip at the end. The cases cover skipped
 * comment and indented lines, line endings, text encodings, overlong lines, resuming a stored
 * position, and how CTipDlg stores its check box and position for the next dialog.
 */
#include "settings/frameopts.h"
#include "testenv.h"
#include "welcome/dlgtip.h"
#include "welcome/tipsfile.h"
#include "testmain.h"

#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QTest>

using namespace korv;

namespace {

QList<QString> tips(TipsFile &f, int count)
{
    QList<QString> out;
    for (int i = 0; i < count; ++i)
        out << f.NextTip().value_or(QStringLiteral("<none>"));
    return out;
}

} // namespace

class TestTips : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // What the reader shows from a file, three requests in a row.
    void reading_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("shown");
        const QString none = QStringLiteral("<none>");
        // Lines starting with a semicolon, a space or a tab are skipped, so only one and four are
        // tips and the third request wraps to one.
        QTest::newRow("wraps") << QByteArray("one\n;note\n two\n\tthree\nfour\n") << QStringList{"one", "four", "one"};
        QTest::newRow("comments only") << QByteArray(";a\n\n  b\n\tc\n") << QStringList{none, none, none};
        QTest::newRow("empty") << QByteArray() << QStringList{none, none, none};
        // CR LF endings are stripped and the blank line between them is skipped.
        QTest::newRow("CR LF") << QByteArray("one\r\n\r\ntwo\r\n") << QStringList{"one", "two", "one"};
        QTest::newRow("no line end") << QByteArray("one\ntwo") << QStringList{"one", "two", "one"};
        QTest::newRow("UTF-8") << QByteArray("gr\xc3\xbc\xc3\x9f dich\n") << QStringList{QStringLiteral("grüß dich"), QStringLiteral("grüß dich"), QStringLiteral("grüß dich")};
        // Bytes that are not valid UTF-8 are read as an 8-bit code page, as the expected é and €
        // show.
        QTest::newRow("8-bit") << QByteArray("caf\xe9 \x80\n") << QStringList{QStringLiteral("café €"), QStringLiteral("café €"), QStringLiteral("café €")};
    }
    void reading()
    {
        QFETCH(QByteArray, content);
        test::TempStore store;
        TipsFile f;
        QVERIFY(f.Open(store.writeFile(QStringLiteral("korvane.tod"), content)));
        QTEST(QStringList(tips(f, 3)), "shown");
    }

    // A line longer than a tip shows its beginning; its rest is not a tip of its own.
    void longLine()
    {
        test::TempStore store;
        const QByteArray line(1500, 'x');
        TipsFile f;
        QVERIFY(f.Open(store.writeFile(QStringLiteral("korvane.tod"), line + "\nshort\n")));
        // The first tip is cut to kMaxTipLength, and the next one is short, so the rest of the
        // long line is dropped.
        QCOMPARE(f.NextTip()->size(), TipsFile::kMaxTipLength);
        QCOMPARE(*f.NextTip(), QStringLiteral("short"));
    }

    // The stored position is resumed while the file is the same; a new time stamp starts over; a
    // position past the end wraps to the first tip.
    void position_data()
    {
        QTest::addColumn<bool>("sameStamp");
        QTest::addColumn<quint32>("filePos");
        QTest::addColumn<QString>("first");
        // Position 4 is the start of two, since one plus its newline is 4 bytes.
        QTest::newRow("resumed") << true << 4u << QStringLiteral("two");
        QTest::newRow("new time stamp") << false << 4u << QStringLiteral("one");
        // The file has 14 bytes, so 999 lies past the end and reading wraps to one.
        QTest::newRow("past the end") << true << 999u << QStringLiteral("one");
        // Position 1 lies inside one, so reading goes on from the next line start and gives two.
        QTest::newRow("inside a line") << true << 1u << QStringLiteral("two");
    }
    void position()
    {
        QFETCH(bool, sameStamp);
        QFETCH(quint32, filePos);
        test::TempStore store;
        const QString path = store.writeFile(QStringLiteral("korvane.tod"), "one\ntwo\nthree\n");
        TipState state;
        state.filePos = filePos;
        // A stamp that does not match the file's makes Begin start from the first tip.
        state.timeStamp = sameStamp ? TipsFile::TimeStampOf(path) : QStringLiteral("Thu Jan  1 00:00:00 1970");
        TipsFile f;
        QVERIFY(f.Open(path));
        f.Begin(state);
        QTEST(*f.NextTip(), "first");
        // Begin writes the file's current stamp into the state.
        QCOMPARE(state.timeStamp, TipsFile::TimeStampOf(path));
    }

    // Close keeps the check box, Esc does not; the next dialog goes on after the last tip shown.
    void dialog()
    {
        test::TempStore store;
        FrameOpts frame;
        frame.Reset();
        const QString path = store.writeFile(QStringLiteral("korvane.tod"), "one\ntwo\nthree\n");
        {
            auto *dlg = new CTipDlg(frame, path);
            QVERIFY(dlg->ShowAtStartup());
            QCOMPARE(dlg->TipText(), QStringLiteral("one"));
            dlg->show();
            dlg->NextButton()->click();
            QCOMPARE(dlg->TipText(), QStringLiteral("two"));
            dlg->StartupBox()->setChecked(false);
            // Rejecting, as Esc does, drops the cleared check box: the stored startUp below is
            // still 0.
            dlg->reject();
            delete dlg;
        }
        QCOMPARE(TipState::Load().startUp, 0u);
        {
            CTipDlg dlg(frame, path);
            // Goes on with three after two, so the position of the last tip shown was stored even
            // though the first dialog was rejected.
            QCOMPARE(dlg.TipText(), QStringLiteral("three"));
            dlg.StartupBox()->setChecked(false);
            dlg.accept();
        }
        // Accepting with the box cleared stores startUp as 1.
        QCOMPARE(TipState::Load().startUp, 1u);
    }

    void missingAndEmptyFiles()
    {
        test::TempStore store;
        FrameOpts frame;
        frame.Reset();
        const QString missing = store.dir() + QStringLiteral("/korvane.tod");
        CTipDlg none(frame, missing);
        // For a missing file the text names its path and Next is disabled.
        QVERIFY(none.TipText().contains(missing));
        QVERIFY(!none.NextButton()->isEnabled());
        CTipDlg comments(frame, store.writeFile(QStringLiteral("c.tod"), ";only\n\n"));
        // A file holding only comments and blank lines also leaves Next disabled.
        QVERIFY(!comments.NextButton()->isEnabled());
    }
};

KORV_TEST_MAIN(TestTips)
#include "test_tips.moc"
