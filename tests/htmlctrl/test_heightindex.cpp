/*
 * Checks HeightIndex, which keeps row tops and maps a y position to its row, against a plain
 * vector summed in a loop. The vector is compared after appends, in-place changes, a rebuild and a
 * clear.
 */
#include "htmlctrl/heightindex.h"
#include "testmain.h"

#include <QRandomGenerator>
#include <QTest>

using namespace korv;

class TestHeightIndex : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void matchesPlainSums();
};

// Appends, rebuilds and changes, checked against plain running sums, with hidden (0) rows among them.
void TestHeightIndex::matchesPlainSums()
{
    // A fixed seed makes the random heights the same on every run, so a failure repeats.
    QRandomGenerator rng(19);
    std::vector<int> heights;
    HeightIndex index;
    // On an empty index even position 0 maps to row 0, which is the row count.
    QCOMPARE(index.rowAt(0), 0);
    auto check = [&] {
        QCOMPARE(index.size(), int(heights.size()));
        qint64 top = 0;
        for (int i = 0; i < int(heights.size()); ++i) {
            QCOMPARE(index.top(i), top);
            if (heights[size_t(i)] > 0) {
                QCOMPARE(index.rowAt(top), i);
                // Every y from a row's top to top plus height minus one belongs to that row. Rows
                // of height 0 own no y, so they are skipped.
                QCOMPARE(index.rowAt(top + heights[size_t(i)] - 1), i);
            }
            top += heights[size_t(i)];
        }
        QCOMPARE(index.total(), top);
        // Asking at the total gives the row count, one past the last row.
        QCOMPARE(index.rowAt(top), int(heights.size()));
    };
    for (int i = 0; i < 300; ++i) {
        heights.push_back(rng.bounded(4) == 0 ? 0 : int(rng.bounded(1, 80)));
        index.append(heights.back());
    }
    check();
    for (int k = 0; k < 200; ++k) {
        const int row = int(rng.bounded(int(heights.size())));
        const int now = rng.bounded(3) == 0 ? 0 : int(rng.bounded(1, 80));
        // add takes a difference rather than the new height, so the change is worked out from the
        // old value before that is overwritten.
        index.add(row, now - heights[size_t(row)]);
        heights[size_t(row)] = now;
    }
    check();
    heights.resize(77);
    index.rebuild(heights);
    check();
    index.clear();
    heights.clear();
    check();
}

KORV_TEST_MAIN(TestHeightIndex)
#include "test_heightindex.moc"
