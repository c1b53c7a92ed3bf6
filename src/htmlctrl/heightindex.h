#pragma once

#include <QtGlobal>

#include <vector>

namespace korv {

// Heights of a long list of rows, summed for position look-ups: appending a row, changing one
// height, the top of a row and the row at a position all take O(log n), so a list of a million
// results scrolls and grows without walking them. A hidden row has height 0.
class HeightIndex
{
public:
    void clear() { m_tree.assign(1, 0); }
    void rebuild(const std::vector<int> &heights);
    void append(int height);
    void add(int row, qint64 delta);
    int size() const { return int(m_tree.size()) - 1; }
    // Sum of the heights of the rows before `row`.
    qint64 top(int row) const;
    qint64 total() const { return top(size()); }
    // The first row whose bottom lies below `y`; size() when y is past the end.
    int rowAt(qint64 y) const;

private:
    std::vector<qint64> m_tree = std::vector<qint64>(1, 0); // a Fenwick tree, 1-based
};

} // namespace korv
