/*
 * Table-driven test of DecideAnotherInstance. Each row gives the two stored bits and a stub
 * dialog's answer, then checks whether the dialog was consulted, which preselection it received,
 * and every field of the returned decision.
 */
#include "app/anotherinstance.h"
#include "testmain.h"

#include <QTest>

using namespace korv;

class TestAnotherInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decide_data()
    {
        // stored bits, dialog answer (-1 cancel, 0 new window, 1 existing), don't-ask tick,
        // then: asked, preselection shown, end, activate, store, resulting bits.
        QTest::addColumn<bool>("useExisting");
        QTest::addColumn<bool>("dontAsk");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("preselect");
        QTest::addColumn<bool>("end");
        QTest::addColumn<bool>("activate");
        QTest::addColumn<bool>("store");
        QTest::addColumn<bool>("newUseExisting");
        QTest::addColumn<bool>("newDontAsk");

        // Rows with dontAsk set never consult the dialog; the decision follows the stored
        // useExisting and stores nothing. In rows that ask, the preselection equals the stored
        // useExisting and any non-cancel answer is stored. Choosing the existing window and
        // cancelling both end start-up, but only the former activates it.
        QTest::newRow("don't ask, use existing") << true << true << 0 << false
                                                 << false << false << true << true << false << true << true;
        QTest::newRow("don't ask, new window") << false << true << 0 << false
                                               << false << false << false << false << false << false << true;
        QTest::newRow("ask, cancel changes nothing") << true << false << -1 << true
                                                     << true << true << true << false << false << true << false;
        QTest::newRow("ask, new window") << true << false << 0 << false
                                         << true << true << false << false << true << false << false;
        QTest::newRow("ask, existing, remember") << false << false << 1 << true
                                                 << true << false << true << true << true << true << true;
        QTest::newRow("ask, new window, remember") << false << false << 0 << true
                                                   << true << false << false << false << true << false << true;
    }

    void decide()
    {
        QFETCH(bool, useExisting);
        QFETCH(bool, dontAsk);
        QFETCH(int, answer);
        QFETCH(bool, tick);
        bool asked = false;
        bool preselect = false;
        // The stub records that it was called and with which preselection. A negative answer means
        // cancel and returns no answer; otherwise answer 1 means the existing window, and the tick
        // goes with it.
        const AnotherInstanceDecision d = DecideAnotherInstance(useExisting, dontAsk, [&](bool pre) {
            asked = true;
            preselect = pre;
            return answer < 0 ? std::nullopt
                              : std::optional<AnotherInstanceAnswer>({answer == 1, tick});
        });
        QTEST(asked, "asked");
        // When the dialog was not consulted, preselect keeps its initial false, so the row's value
        // is not checked.
        if (asked)
            QTEST(preselect, "preselect");
        QTEST(d.endStartup, "end");
        QTEST(d.activateExisting, "activate");
        QTEST(d.storeSettings, "store");
        QTEST(d.useExisting, "newUseExisting");
        QTEST(d.dontAsk, "newDontAsk");
    }
};

KORV_TEST_MAIN(TestAnotherInstance)
#include "test_anotherinstance.moc"
