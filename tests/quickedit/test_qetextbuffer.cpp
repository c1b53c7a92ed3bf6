#include "quickedit/qetextbuffer.h"
#include "testmain.h"

#include <QRandomGenerator>
#include <QTest>

using namespace korv;

namespace {

// The line index a buffer must have: the one a fresh scan of its whole text gives.
void verifyIndex(const QETextBuffer &buf)
{
    QETextBuffer fresh;
    fresh.SetText(buf.Text());
    QCOMPARE(buf.LineCount(), fresh.LineCount());
    for (qsizetype i = 0; i < buf.LineCount(); ++i)
        QCOMPARE(buf.LineStart(i), fresh.LineStart(i));
}

} // namespace

class TestQETextBuffer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void linesOfEveryLineEnd()
    {
        QETextBuffer buf;
        buf.SetText(QStringLiteral("a\r\nb\nc\rd\n"));
        QCOMPARE(buf.LineCount(), 5);
        QCOMPARE(buf.LineText(0), u"a");
        QCOMPARE(buf.LineText(1), u"b");
        QCOMPARE(buf.LineText(2), u"c");
        QCOMPARE(buf.LineText(3), u"d");
        QCOMPARE(buf.LineText(4), u"");
        QCOMPARE(buf.LineOf(1), 0); // on the CR of CR LF
        QCOMPARE(buf.LineOf(3), 1);
        // Each line end is one character, CR LF included.
        QCOMPARE(buf.CharsBefore(3), 2);
        QCOMPARE(buf.CharsBefore(buf.Size()), buf.Size() - 1);
    }

    // Edits keep the index without scanning everything again, and must land exactly where a full
    // scan would, CR and LF joining and splitting at the edges of an edit included.
    void indexFollowsEdits()
    {
        QRandomGenerator rng(1234);
        const QString pieces[] = {QStringLiteral("\r"), QStringLiteral("\n"), QStringLiteral("\r\n"),
                                  QStringLiteral("x"), QStringLiteral("yz"), QString(), QStringLiteral("\n\r")};
        QETextBuffer buf;
        buf.SetText(QStringLiteral("ab\r\ncd\ref\n\ngh"));
        for (int i = 0; i < 3000; ++i) {
            const qsizetype pos = rng.bounded(int(buf.Size() + 1));
            const qsizetype len = rng.bounded(int(qMin<qsizetype>(3, buf.Size() - pos) + 1));
            const QString &with = pieces[rng.bounded(int(std::size(pieces)))];
            buf.Replace(pos, len, with);
            verifyIndex(buf);
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QStringLiteral("after edit %1 at %2").arg(i).arg(pos)));
            // The count of line ends before each line must follow too.
            qsizetype crlf = 0;
            for (qsizetype k = 0; k + 1 < buf.Size(); ++k)
                crlf += buf.Text()[k] == u'\r' && buf.Text()[k + 1] == u'\n';
            QCOMPARE(buf.CharsBefore(buf.Size()), buf.Size() - crlf);
        }
    }

    void undoAndRedo()
    {
        QETextBuffer buf;
        buf.SetText(QStringLiteral("hello"));
        buf.Replace(5, 0, u" w", false);
        buf.Replace(7, 0, u"o", false); // typing goes on: one step
        buf.Replace(0, 1, u"J");
        QCOMPARE(buf.Text(), QStringLiteral("Jello wo"));
        qsizetype a = 0, b = 0;
        QVERIFY(buf.Undo(&a, &b));
        QCOMPARE(buf.Text(), QStringLiteral("hello wo"));
        QVERIFY(buf.Undo(&a, &b));
        QCOMPARE(buf.Text(), QStringLiteral("hello"));
        QVERIFY(!buf.CanUndo());
        QVERIFY(buf.Redo(&a, &b));
        QCOMPARE(buf.Text(), QStringLiteral("hello wo"));
        verifyIndex(buf);

        // A group is one step however many edits it holds.
        buf.SetText(QStringLiteral("a\na\na"));
        buf.BeginGroup();
        buf.Replace(0, 1, u"b");
        buf.Replace(2, 1, u"b\r\n");
        buf.Replace(6, 1, u"b");
        buf.EndGroup();
        QCOMPARE(buf.Text(), QStringLiteral("b\nb\r\n\nb"));
        QVERIFY(buf.Undo(&a, &b));
        QCOMPARE(buf.Text(), QStringLiteral("a\na\na"));
        QVERIFY(!buf.CanUndo());
        verifyIndex(buf);
    }
};

KORV_TEST_GUILESS_MAIN(TestQETextBuffer)
#include "test_qetextbuffer.moc"
