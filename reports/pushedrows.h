// The rows a report printed, kept as they were pushed to it, for its
// spreadsheet export: per row, per column its data lines' values, the data
// font of each cell when a column's font is an action, and with groups each
// group's key, header and footer text at that row. Texts are kept without
// their trailing blanks (the export drops them), one after another in blocks
// of a fixed size, each cell in eight bytes (where its text lies, or which
// value it is) in blocks that grow without moving, so that keeping a row
// costs no allocation of its own and a long report no more than its texts:
// nothing kept is ever copied to make room.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime/value.h"

namespace reports {

class PushedRows {
public:
    // Forgets the rows kept and takes the shape of the next ones.
    void start(std::size_t columns, std::size_t lines, std::size_t groups, bool withFonts);
    bool started() const { return started_; }
    // One row: columns × lines values (column by column, line by line), then
    // with fonts one font index per column, then three values per group.
    void addValue(const rt::Value& v);
    void addFont(int index) { fonts_.push_back(index); }
    void addGroupValue(rt::Value v) { groupValues_.push_back(std::move(v)); }
    void endRow();

    std::size_t size() const { return rows_; }
    std::size_t columns() const { return columns_; }
    std::size_t lines() const { return lines_; }
    std::size_t groups() const { return groups_; }
    bool withFonts() const { return withFonts_; }
    // 0-based row, column and line.
    rt::Value cell(std::size_t row, std::size_t col, std::size_t line) const;
    int font(std::size_t row, std::size_t col) const { return fonts_[row * columns_ + col]; }
    // which: 0 the key, 1 the header, 2 the footer.
    const rt::Value& groupValue(std::size_t row, std::size_t group, std::size_t which) const
    {
        return groupValues_[(row * groups_ + group) * 3 + which];
    }
    // Only the first n rows stay.
    void keep(std::size_t n);

private:
    // A text cell: the flag, its length (23 bits) and where it starts (40
    // bits: its block, times the block's size, and where in the block); any
    // other cell (and a text longer than a block) its place in values_.
    using Cell = std::uint64_t;
    static constexpr Cell kText = Cell(1) << 63;
    static constexpr int kAtBits = 40;
    static constexpr Cell kAtMask = (Cell(1) << kAtBits) - 1;
    static constexpr std::size_t kBlock = std::size_t(1) << 16;
    std::size_t textsEnd() const { return texts_.empty() ? 0 : (texts_.size() - 1) * kBlock + texts_.back().size(); }
    std::size_t columns_ = 0, lines_ = 0, groups_ = 0, rows_ = 0;
    bool withFonts_ = false, started_ = false;
    std::deque<Cell> cells_;
    std::vector<std::string> texts_;   // blocks of kBlock bytes at the most, each made that size at once
    rt::Array values_;
    std::vector<int> fonts_;
    rt::Array groupValues_;
};

}  // namespace reports
