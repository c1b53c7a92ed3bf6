// The size of the selection: the two texts in several locales, what is summed, clearing, and the
// workers that must never hold the panel up (stale results, stuck reads, a panel that goes).
#include "panel/selectionsize.h"
#include "companion/sizetext.h"
#include "panelfixture.h"
#include "testmain.h"

#include <QSemaphore>

#include <atomic>
#include <thread>

using namespace korv;
using namespace korv::test;

namespace {

// A size reader that hangs on names containing "slow" until released, as a stat call on a dead
// network mount does; every other path is read for real.
struct Gate
{
    QSemaphore release;
    std::atomic<int> waiting{0};
    std::atomic<int> returned{0};

    SelectionSizePart::SizeReader reader(std::shared_ptr<Gate> self)
    {
        return [self](const QByteArray &path) {
            if (path.contains("slow")) {
                ++self->waiting;
                self->release.acquire();
                ++self->returned;
            }
            return SelectionSizePart::FileSize(path);
        };
    }
};

void makeSized(const Tree &t, const QString &rel, qint64 size)
{
    QFile f(t.path(rel));
    QVERIFY(f.open(QIODevice::WriteOnly));
    QVERIFY(f.resize(size));
}

} // namespace

class TestSelectionSize : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempStore> m_store;
    std::unique_ptr<PanelApp> m_app;

    std::unique_ptr<ViewFrame> makePanel(const Tree &t)
    {
        return openPanel(*m_app, 0, t.path());
    }
    void indicators(bool adaptive, bool exact, bool compact = false)
    {
        AppOpts &o = m_app->Opts();
        o.Set(BoolOpts::Mask(AppOpts::IndicatorAdaptiveSize), adaptive);
        o.Set(BoolOpts::Mask(AppOpts::IndicatorExactSize), exact);
        o.Set(BoolOpts::Mask(AppOpts::CompactIndicators), compact);
    }
    static void select(ViewFrame &panel, const QStringList &names)
    {
        panel.ClearSelection();
        for (const QString &n : names)
            panel.MarkItemByName(true, n);
        QCOMPARE(panel.SelectedCount(), int(names.size()));
    }

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }
    void init()
    {
        m_store = std::make_unique<TempStore>();
        m_app = std::make_unique<PanelApp>(*m_store);
        indicators(true, true);
    }
    void cleanup()
    {
        m_app.reset();
        m_store.reset();
    }

    void texts_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<quint64>("bytes");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<QString>("exact");
        QTest::addColumn<QString>("adaptive");
        QTest::newRow("en_US") << "en_US" << quint64(1234567) << false << "1,234,567 bytes" << "1.2 MB";
        QTest::newRow("en_US compact") << "en_US" << quint64(1234567) << true << "1,234,567b" << "1.2 MB";
        // The grouping separator is where a two-digit fraction's separator would be in other
        // locales: no digit of the count may be cut off.
        QTest::newRow("de_DE") << "de_DE" << quint64(1234567) << false << "1.234.567 bytes" << "1,2 MB";
        QTest::newRow("de_DE thousand") << "de_DE" << quint64(1234) << false << "1.234 bytes" << "1,2 kB";
        QTest::newRow("fr_FR") << "fr_FR" << quint64(1234567) << false
                               << QStringLiteral("1\u202F234\u202F567 bytes") << "1,2 Mo";
        QTest::newRow("en_IN lakh grouping") << "en_IN" << quint64(1234567) << false << "12,34,567 bytes" << "1.2 MB";
        QTest::newRow("small") << "en_US" << quint64(999) << false << "999 bytes" << "999 bytes";
        QTest::newRow("beyond 2^63") << "en_US" << quint64(18446744073709551615ull) << true
                                     << "18,446,744,073,709,551,615b" << "8.0 EB";
    }
    void texts()
    {
        QFETCH(QString, locale);
        QFETCH(quint64, bytes);
        QFETCH(bool, compact);
        const QLocale l(locale);
        QTEST(SelectionSizePart::ExactSizeText(bytes, compact, l), "exact");
        QTEST(SizeToStr(bytes, l), "adaptive");
    }

    void sumsSelectedFilesOnly()
    {
        Tree t;
        makeSized(t, QStringLiteral("big"), 1 << 20);
        makeSized(t, QStringLiteral("half"), 1 << 19);
        t.dirs({QStringLiteral("dir")});
        makeSized(t, QStringLiteral("dir/inside"), 1 << 22);
        // Links are not followed: a link to the big file adds nothing.
        t.link(t.path(QStringLiteral("big")), QStringLiteral("link"));
        auto panel = makePanel(t);
        QVERIFY(waitListed(*panel));
        auto *part = panel->FindPart<SelectionSizePart>();
        QVERIFY(part);
        QSignalSpy changed(part, &SelectionSizePart::sizeTextsChanged);

        select(*panel, {QStringLiteral("big"), QStringLiteral("half"), QStringLiteral("dir"), QStringLiteral("link")});
        QTRY_COMPARE(part->ExactText(), QStringLiteral("1,572,864 bytes"));
        QCOMPARE(part->ShortText(), QStringLiteral("1.5 MB"));

        // A selection change clears both texts at once, before anything is computed again.
        changed.clear();
        select(*panel, {QStringLiteral("half")});
        QCOMPARE(part->ExactText(), QString());
        QCOMPARE(part->ShortText(), QString());
        QVERIFY(changed.count() >= 1);
        QTRY_COMPARE(part->ExactText(), QStringLiteral("524,288 bytes"));

        // Only a folder: nothing to show.
        select(*panel, {QStringLiteral("dir")});
        QTest::qWait(300);
        QCOMPARE(part->ExactText(), QString());

        // Navigation clears as well.
        select(*panel, {QStringLiteral("big")});
        QTRY_COMPARE(part->ShortText(), QStringLiteral("1.0 MB"));
        QVERIFY(panel->BrowseTo(t.pidl(QStringLiteral("dir"))));
        QCOMPARE(part->ShortText(), QString());
    }

    void indicatorsDecide()
    {
        Tree t;
        makeSized(t, QStringLiteral("f"), 2048);
        auto panel = makePanel(t);
        QVERIFY(waitListed(*panel));
        auto *part = panel->FindPart<SelectionSizePart>();

        indicators(false, false);
        select(*panel, {QStringLiteral("f")});
        QTest::qWait(300);
        QCOMPARE(part->ExactText(), QString());
        QCOMPARE(part->RunningWorkers(), 0);

        indicators(false, true, true);
        select(*panel, {QStringLiteral("f")});
        QTRY_COMPARE(part->ExactText(), QStringLiteral("2,048b"));
        QCOMPARE(part->ShortText(), QStringLiteral("2.0 kB"));

        // Switching the compact form off takes effect at Refresh All, with the selection unchanged.
        indicators(false, true, false);
        panel->ApplySettings();
        QTRY_COMPARE(part->ExactText(), QStringLiteral("2,048 bytes"));
    }

    void lateResultOfOldSelectionIsDropped()
    {
        Tree t;
        makeSized(t, QStringLiteral("a_fast"), 100);
        makeSized(t, QStringLiteral("z_slow"), 5000);
        auto panel = makePanel(t);
        QVERIFY(waitListed(*panel));
        auto *part = panel->FindPart<SelectionSizePart>();
        auto gate = std::make_shared<Gate>();
        part->SetSizeReader(gate->reader(gate));

        // The slow file comes last, so the first worker finishes its sum once released and posts
        // it for a selection that is no longer there.
        select(*panel, {QStringLiteral("a_fast"), QStringLiteral("z_slow")});
        QTRY_COMPARE(gate->waiting.load(), 1);
        select(*panel, {QStringLiteral("a_fast")});
        QTRY_COMPARE(part->ExactText(), QStringLiteral("100 bytes"));

        gate->release.release();
        QTRY_COMPARE(part->RunningWorkers(), 0);
        QTest::qWait(100);
        QCOMPARE(part->ExactText(), QStringLiteral("100 bytes"));
    }

    void stuckWorkersDoNotPileUp()
    {
        Tree t;
        makeSized(t, QStringLiteral("fast"), 10);
        makeSized(t, QStringLiteral("slow"), 20);
        auto panel = makePanel(t);
        QVERIFY(waitListed(*panel));
        auto *part = panel->FindPart<SelectionSizePart>();
        auto gate = std::make_shared<Gate>();
        part->SetSizeReader(gate->reader(gate));

        for (int i = 1; i <= 3; ++i) {
            select(*panel, {QStringLiteral("slow")});
            QTRY_COMPARE(gate->waiting.load(), i);
        }
        // Three are stuck: the next computation waits for one of them rather than adding a fourth.
        select(*panel, {QStringLiteral("fast")});
        QTest::qWait(300);
        QCOMPARE(part->RunningWorkers(), 3);
        QCOMPARE(part->ExactText(), QString());

        gate->release.release(1);
        QTRY_COMPARE(part->ExactText(), QStringLiteral("10 bytes"));
        gate->release.release(2);
        QTRY_COMPARE(part->RunningWorkers(), 0);
        QCOMPARE(part->ExactText(), QStringLiteral("10 bytes"));
    }

    void panelGoesWhileWorkerIsStuck()
    {
        Tree t;
        makeSized(t, QStringLiteral("slow"), 20);
        auto panel = makePanel(t);
        QVERIFY(waitListed(*panel));
        auto gate = std::make_shared<Gate>();
        panel->FindPart<SelectionSizePart>()->SetSizeReader(gate->reader(gate));
        select(*panel, {QStringLiteral("slow")});
        QTRY_COMPARE(gate->waiting.load(), 1);

        // Destroying the panel must not wait for the read. Should it wait, this releases it after a
        // while, and the destruction is seen to have ended only after the release.
        std::atomic<bool> destroyed{false};
        std::atomic<bool> releasedFirst{false};
        std::thread watchdog([&] {
            for (int i = 0; i < 50 && !destroyed; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (!destroyed) {
                releasedFirst = true;
                gate->release.release();
            }
        });
        panel.reset();
        destroyed = true;
        watchdog.join();
        QVERIFY(!releasedFirst);

        // The worker ends later and must not reach the destroyed panel.
        gate->release.release();
        QTRY_COMPARE(gate->returned.load(), 1);
        QTest::qWait(100);
    }
};

KORV_TEST_MAIN(TestSelectionSize)
#include "test_selectionsize.moc"
