/*
 * Keeps report rows packed for reuse. start fixes the shape. addValue takes each value of a row in
 * push order, and endRow counts the row. cell reads a value back, and keep cuts the tail. Each
 * cell is a 64-bit word that points either into shared text blocks or into values_.
 */
#include "reports/pushedrows.h"

namespace reports {

void PushedRows::start(std::size_t columns, std::size_t lines, std::size_t groups, bool withFonts)
{
    *this = PushedRows();
    columns_ = columns;
    lines_ = lines;
    groups_ = groups;
    withFonts_ = withFonts;
    started_ = true;
}

void PushedRows::addValue(const rt::Value& v)
{
    if (v.isText()) {
        const std::string& t = v.text();
        const auto end = t.find_last_not_of(' ');
        const std::size_t size = end == std::string::npos ? 0 : end + 1;
        if (size <= kBlock) {
            // A text never straddles two blocks: one that would overflow the last block starts a
            // new one, so at / kBlock is its block and at % kBlock its offset.
            if (texts_.empty() || texts_.back().size() + size > kBlock) {
                texts_.emplace_back();
                texts_.back().reserve(kBlock);
            }
            const std::size_t at = textsEnd();
            if (at <= kAtMask) {
                // For example, 2 bytes at block 1, offset 5 give at = 65541 and cell = kText | 2
                // << 40 | 65541.
                cells_.push_back(kText | (Cell(size) << kAtBits) | Cell(at));
                texts_.back().append(t, 0, size);
                return;
            }
        }
        // A text longer than a block, or one whose position would pass 40 bits, goes trimmed into
        // values_ instead.
        cells_.push_back(Cell(values_.size()));
        values_.push_back(rt::Value(t.substr(0, size)));
        return;
    }
    cells_.push_back(Cell(values_.size()));
    values_.push_back(v);
}

void PushedRows::endRow() { ++rows_; }

rt::Value PushedRows::cell(std::size_t row, std::size_t col, std::size_t line) const
{
    const Cell c = cells_[(row * columns_ + col) * lines_ + line];
    if (!(c & kText)) return values_[std::size_t(c)];
    const std::size_t at = std::size_t(c & kAtMask);
    return rt::Value(texts_[at / kBlock].substr(at % kBlock, std::size_t((c & ~kText) >> kAtBits)));
}

void PushedRows::keep(std::size_t n)
{
    if (n >= rows_) return;
    // The texts and values of the rows that go are the last ones kept.
    const std::size_t first = n * columns_ * lines_;
    std::size_t texts = textsEnd(), values = values_.size();
    bool textSeen = false, valueSeen = false;
    // Cells keep push order, so the first text cell and the first value cell at or after the cut
    // mark where texts_ and values_ must end; the loop stops once both are found.
    for (std::size_t i = first; i < cells_.size() && !(textSeen && valueSeen); ++i) {
        const Cell c = cells_[i];
        if (c & kText) {
            if (!textSeen) texts = std::size_t(c & kAtMask);
            textSeen = true;
        } else {
            if (!valueSeen) values = std::size_t(c);
            valueSeen = true;
        }
    }
    rows_ = n;
    cells_.resize(first);
    if (texts < textsEnd()) {
        texts_.resize(texts / kBlock + 1);
        texts_.back().resize(texts % kBlock);
    }
    values_.resize(values);
    if (withFonts_) fonts_.resize(n * columns_);
    groupValues_.resize(n * groups_ * 3);
}

}  // namespace reports
