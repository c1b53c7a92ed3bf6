/*
 * Tests the message-box layer: printf-style formatting, rich-text escaping, "don't show again"
 * bits, text looked up by number, real QMessageBox buttons and system-error messages. Most tests
 * install a Recorder, so each call is logged and answered without any window appearing. The
 * realBox tests install no responder. They queue onNextBox first, which acts on the live modal box
 * from inside its own event loop. Each Recorder clears the responder when destroyed, so it must
 * live only as long as the test that created it.
 */
#include "companion/msgbox.h"
#include "testmain.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace korv;

namespace {

// Records what each box would have shown and answers with a fixed reply.
struct Recorder
{
    // Every request the message functions passed to the responder, in call order, so tests index
    // them by position.
    QList<MsgRequest> requests;
    int reply = IDOK;

    // The responder lambda captures this, so every message call must happen while this Recorder is
    // still alive.
    explicit Recorder(int r = IDOK) : reply(r)
    {
        setMsgResponder([this](const MsgRequest &req) {
            requests.append(req);
            return reply;
        });
    }
    // Clearing the responder lets later tests such as realBoxButtons reach an actual QMessageBox
    // again.
    ~Recorder() { setMsgResponder({}); }
};

// Acts on the next modal message box once it is shown.
void onNextBox(std::function<void(QMessageBox *)> act)
{
    // A zero-delay timer fires once the event loop runs again, which is inside the modal box's own
    // loop. The active modal widget is therefore the box. QVERIFY returns from this lambda only,
    // so a missing box fails the test without calling act.
    QTimer::singleShot(0, qApp, [act = std::move(act)] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        act(box);
    });
}

} // namespace

class TestMsgBox : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void format_data();
    void format();
    void formatEscapesForRichText();
    void dontShowAgain_data();
    void dontShowAgain();
    void textByNumberAndCaption();
    void realBoxButtons_data();
    void realBoxButtons();
    void realBoxTickSetsBits();
    void lastError();
};

void TestMsgBox::format_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QList<MsgArg>>("args");
    QTest::addColumn<QString>("expected");

    // Each row pins one rule of formatMsg: text inside an %s argument is not expanded again, %%
    // gives one %, and a missing argument, an unknown directive or a trailing % is left as
    // written.
    QTest::newRow("%ld") << QStringLiteral("between 0 and %ld.") << QList<MsgArg>{32767}
                         << QStringLiteral("between 0 and 32767.");
    QTest::newRow("%s with % inside") << QStringLiteral("[%s] %d") << QList<MsgArg>{QStringLiteral("100%s %d%%"), -5}
                                      << QStringLiteral("[100%s %d%%] -5");
    QTest::newRow("%%") << QStringLiteral("%d%% of %s") << QList<MsgArg>{50, QStringLiteral("x")}
                        << QStringLiteral("50% of x");
    QTest::newRow("%u large") << QStringLiteral("%u") << QList<MsgArg>{4000000000u} << QStringLiteral("4000000000");
    QTest::newRow("%lld 64-bit") << QStringLiteral("%lld") << QList<MsgArg>{Q_INT64_C(-9000000000)}
                                 << QStringLiteral("-9000000000");
    // Trace: %03d with 7 gives "007", %5s right-aligns "ab" in five columns, %-3d pads 1 on the
    // right to "1  ", and %04d puts the sign of -12 before the zeros to give "-012".
    QTest::newRow("width") << QStringLiteral("%03d|%5s|%-3d|%04d") << QList<MsgArg>{7, QStringLiteral("ab"), 1, -12}
                           << QStringLiteral("007|   ab|1  |-012");
    QTest::newRow("missing argument kept") << QStringLiteral("%s and %s") << QList<MsgArg>{QStringLiteral("a")}
                                           << QStringLiteral("a and %s");
    QTest::newRow("unknown directive kept") << QStringLiteral("%x %s") << QList<MsgArg>{QStringLiteral("a")}
                                            << QStringLiteral("%x a");
    QTest::newRow("lone % at end") << QStringLiteral("50%") << QList<MsgArg>{} << QStringLiteral("50%");
    QTest::newRow("non-latin text") << QStringLiteral("«%s»") << QList<MsgArg>{QStringLiteral("Grüße")}
                                    << QStringLiteral("«Grüße»");
}

void TestMsgBox::format()
{
    QFETCH(QString, format);
    QFETCH(QList<MsgArg>, args);
    QFETCH(QString, expected);
    QCOMPARE(formatMsg(format, args), expected);
}

void TestMsgBox::formatEscapesForRichText()
{
    Recorder rec;
    // With MsgExFmt, each argument is HTML-escaped before insertion while the format's own tags
    // survive, and the request is marked rich text.
    MsgExFmt(nullptr, QStringLiteral("<b>%s</b> %d"), MB_OK, QStringLiteral("<a href=x>&"), 3);
    QCOMPARE(rec.requests.size(), 1);
    QCOMPARE(rec.requests[0].text, QStringLiteral("<b>&lt;a href=x&gt;&amp;</b> 3"));
    QVERIFY(rec.requests[0].richText);

    // MsgFmt inserts the argument unchanged and keeps the request plain, so "<i>" is shown
    // literally rather than parsed.
    MsgFmt(nullptr, QStringLiteral("<b>%s</b>"), MB_OK, QStringLiteral("<i>"));
    QCOMPARE(rec.requests[1].text, QStringLiteral("<b><i></b>"));
    QVERIFY(!rec.requests[1].richText);
}

void TestMsgBox::dontShowAgain_data()
{
    QTest::addColumn<quint32>("before");
    QTest::addColumn<quint32>("mask");
    QTest::addColumn<int>("reply");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("answer");
    QTest::addColumn<quint32>("after");

    // The Recorder returns the button ORed with MsgResponderTicked to report a ticked check box;
    // the answer the caller sees excludes that flag, as the IDNO answers show.
    const int ticked = IDNO | MsgResponderTicked;
    // Trace: 0x7 & 0x6 == 0x6, so every mask bit is already set, nothing is shown and MsgEx
    // returns the default answer passed as its last argument, IDYES.
    QTest::newRow("all bits set: suppressed") << 0x7u << 0x6u << IDNO << false << IDYES << 0x7u;
    QTest::newRow("some bits set: shown") << 0x2u << 0x6u << IDNO << true << IDNO << 0x2u;
    // Ticking ORs the mask into the bits: 0x2 | 0x6 = 0x6.
    QTest::newRow("ticked sets every mask bit") << 0x2u << 0x6u << ticked << true << IDNO << 0x6u;
    QTest::newRow("ticked keeps other bits") << 0x1u << 0x2u << ticked << true << IDNO << 0x3u;
    // A zero mask never suppresses the box and offers no check box, so the tick is ignored and the
    // bits stay 0xFF.
    QTest::newRow("no mask: always shown, no box") << 0xFFu << 0x0u << ticked << true << IDNO << 0xFFu;
}

void TestMsgBox::dontShowAgain()
{
    QFETCH(quint32, before);
    QFETCH(quint32, mask);
    QFETCH(int, reply);
    QFETCH(bool, shown);
    QFETCH(int, answer);
    QFETCH(quint32, after);

    Recorder rec(reply);
    quint32 bits = before;
    QCOMPARE(MsgEx(nullptr, 2058, MB_YESNO | MB_ICONQUESTION, &bits, mask, IDYES), answer);
    QCOMPARE(rec.requests.size(), shown ? 1 : 0);
    if (shown)
        QCOMPARE(rec.requests[0].dontShowOffered, mask != 0);
    QCOMPARE(bits, after);
}

void TestMsgBox::textByNumberAndCaption()
{
    Recorder rec(IDRETRY);
    // The number selects the message text through ResStr. Both MsgFmt calls fill the same
    // directive, one from a long and one from an initializer list, to show that either argument
    // form works.
    QCOMPARE(Msg(nullptr, 2035, MB_RETRYCANCEL | MB_ICONEXCLAMATION), IDRETRY);
    QCOMPARE(MsgFmt(nullptr, 2048, MB_OK | MB_ICONERROR, 32767L), IDRETRY);
    QCOMPARE(MsgFmt(nullptr, 2048, MB_OK | MB_ICONERROR, {100}), IDRETRY);
    QCOMPARE(rec.requests.size(), 3);
    QCOMPARE(rec.requests[0].text, ResStr(2035));
    QCOMPARE(rec.requests[0].caption, QStringLiteral("Korvane"));
    QCOMPARE(rec.requests[0].flags, MB_RETRYCANCEL | MB_ICONEXCLAMATION);
    QVERIFY(!rec.requests[0].dontShowOffered);
    QCOMPARE(rec.requests[1].text, QStringLiteral("The starting auto-increment value must be between 0 and 32767."));
    QCOMPARE(rec.requests[2].text, QStringLiteral("The starting auto-increment value must be between 0 and 100."));
}

void TestMsgBox::realBoxButtons_data()
{
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<int>("expectedDefault"); // QMessageBox::StandardButton
    QTest::addColumn<int>("press");           // a StandardButton, or 0 for Escape
    QTest::addColumn<int>("answer");

    // Without an MB_DEFBUTTON flag the first button is the default. Escape gives IDOK for MB_OK,
    // IDNO for Yes/No, and IDCANCEL whenever Cancel is present.
    QTest::newRow("OK") << MB_OK << int(QMessageBox::Ok) << int(QMessageBox::Ok) << IDOK;
    QTest::newRow("OK, escape") << MB_OK << int(QMessageBox::Ok) << 0 << IDOK;
    QTest::newRow("OK/Cancel, cancel") << MB_OKCANCEL << int(QMessageBox::Ok) << int(QMessageBox::Cancel) << IDCANCEL;
    QTest::newRow("Yes/No, default 2, yes") << (MB_YESNO | MB_DEFBUTTON2) << int(QMessageBox::No)
                                            << int(QMessageBox::Yes) << IDYES;
    QTest::newRow("Yes/No, escape") << MB_YESNO << int(QMessageBox::Yes) << 0 << IDNO;
    QTest::newRow("Yes/No/Cancel, default 3, escape") << (MB_YESNOCANCEL | MB_DEFBUTTON3)
                                                      << int(QMessageBox::Cancel) << 0 << IDCANCEL;
    QTest::newRow("Yes/No/Cancel, no") << MB_YESNOCANCEL << int(QMessageBox::Yes) << int(QMessageBox::No) << IDNO;
    QTest::newRow("Retry/Cancel, retry") << (MB_RETRYCANCEL | MB_ICONWARNING) << int(QMessageBox::Retry)
                                         << int(QMessageBox::Retry) << IDRETRY;
}

void TestMsgBox::realBoxButtons()
{
    QFETCH(quint32, flags);
    QFETCH(int, expectedDefault);
    QFETCH(int, press);
    QFETCH(int, answer);

    // Set inside the callback, so the final QVERIFY fails if Msg returned without the box ever
    // becoming the active modal widget.
    bool checked = false;
    onNextBox([&](QMessageBox *box) {
        checked = true;
        QCOMPARE(box->windowTitle(), QStringLiteral("Korvane"));
        // A plain Msg with no bits pointer shows its text as plain text, so "<b>x</b>" stays
        // literal, and it shows no check box.
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QVERIFY(!box->checkBox());
        QCOMPARE(box->standardButton(box->defaultButton()), QMessageBox::StandardButton(expectedDefault));
        if (press)
            box->button(QMessageBox::StandardButton(press))->click();
        else
            QTest::keyClick(box, Qt::Key_Escape);
    });
    QCOMPARE(Msg(nullptr, QStringLiteral("<b>x</b>"), flags), answer);
    QVERIFY(checked);
}

void TestMsgBox::realBoxTickSetsBits()
{
    // Bits start at 0x1 and the mask is 0x2. Leaving the box unticked keeps 0x1, and ticking it
    // ORs in the mask to give 0x3.
    for (const bool tick : {false, true}) {
        quint32 bits = 0x1;
        onNextBox([&](QMessageBox *box) {
            QCOMPARE(box->textFormat(), Qt::RichText);
            // When the check box is offered, the box uses rich text and the newline in "a\nb" must
            // reach it as a <br>.
            QVERIFY(box->text().contains(QStringLiteral("<br>")));
            QVERIFY(box->checkBox());
            QCOMPARE(box->checkBox()->text(), ResStr(IDS_DONT_SHOW_AGAIN));
            box->checkBox()->setChecked(tick);
            box->button(QMessageBox::Ok)->click();
        });
        QCOMPARE(MsgEx(nullptr, QStringLiteral("a\nb"), MB_OK, &bits, 0x2), IDOK);
        QCOMPARE(bits, tick ? 0x3u : 0x1u);
    }
}

void TestMsgBox::lastError()
{
    Recorder rec;
    // The text is expected to be the caller's message, a blank line, then the system text for the
    // error code, shown with the error icon.
    MsgLastError(nullptr, ENOENT, QStringLiteral("Cannot open /x"));
    QCOMPARE(rec.requests.size(), 1);
    QCOMPARE(rec.requests[0].text, QStringLiteral("Cannot open /x\n\n") + qt_error_string(ENOENT));
    // Pins the platform's wording for ENOENT.
    QVERIFY(qt_error_string(ENOENT).contains(QStringLiteral("No such file")));
    QCOMPARE(rec.requests[0].flags & MB_ICONMASK, MB_ICONERROR);
}

KORV_TEST_MAIN(TestMsgBox)
#include "test_msgbox.moc"
