/*
 * Keeps row heights as a 1-based Fenwick tree, where node i holds the sum of rows (i - lowBit(i),
 * i]; rebuild fills it in one pass, append derives the new node from prefix sums, add walks up to
 * parents, and top walks down to a prefix sum.
 */
#include "htmlctrl/heightindex.h"

#include <bit>

namespace korv {

namespace {

int lowBit(int i)
{
    return i & -i;
}

} // namespace

void HeightIndex::rebuild(const std::vector<int> &heights)
{
    m_tree.assign(heights.size() + 1, 0);
    const int n = size();
    for (int i = 1; i <= n; ++i) {
        m_tree[size_t(i)] += heights[size_t(i) - 1];
        // Each node passes its finished sum to the one node covering it, e.g. node 3 (lowBit 1)
        // into 4 and node 4 into 8.
        const int parent = i + lowBit(i);
        if (parent <= n)
            m_tree[size_t(parent)] += m_tree[size_t(i)];
    }
}

void HeightIndex::append(int height)
{
    const int i = size() + 1;
    // Node i covers the rows (i - lowbit(i), i]: its own height and the rows before it in that span.
    const qint64 node = height + top(i - 1) - top(i - lowBit(i));
    m_tree.push_back(node);
}

void HeightIndex::add(int row, qint64 delta)
{
    for (int i = row + 1; i <= size(); i += lowBit(i))
        m_tree[size_t(i)] += delta;
}

qint64 HeightIndex::top(int row) const
{
    qint64 sum = 0;
    for (int i = qMin(row, size()); i > 0; i -= lowBit(i))
        sum += m_tree[size_t(i)];
    return sum;
}

int HeightIndex::rowAt(qint64 y) const
{
    const int n = size();
    if (y < 0 || n == 0)
        return y < 0 ? 0 : n;
    int pos = 0;
    qint64 rest = y;
    // Binary descent over the tree: with heights 10, 20, 30 and y 25, step 2 rejects node 2 (30 >
    // 25), step 1 takes node 1 (10), giving row 1, which spans 10 to 30; `<=` passes over rows of
    // height 0.
    for (int step = int(std::bit_floor(unsigned(n))); step > 0; step >>= 1) {
        const int next = pos + step;
        if (next <= n && m_tree[size_t(next)] <= rest) {
            pos = next;
            rest -= m_tree[size_t(next)];
        }
    }
    return pos;
}

} // namespace korv
