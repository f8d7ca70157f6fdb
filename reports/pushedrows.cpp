#include "reports/pushedrows.h"

void PushedRows::start(std::size_t columns, std::size_t lines, std::size_t groups, bool withFonts)
{
    *this = PushedRows();
    columns_ = columns;
    lines_ = lines;
    groups_ = groups;
    withFonts_ = withFonts;
    started_ = true;
    rowStarts_.emplace_back(0, 0);
}

void PushedRows::addValue(const rt::Value& v)
{
    Cell c;
    if (v.isText()) {
        const std::string& t = v.text();
        const auto end = t.find_last_not_of(' ');
        const std::size_t size = end == std::string::npos ? 0 : end + 1;
        c.text = true;
        c.at = texts_.size();
        c.size = std::uint32_t(size);
        texts_.append(t, 0, size);
    } else {
        c.at = values_.size();
        values_.push_back(v);
    }
    cells_.push_back(c);
}

void PushedRows::endRow()
{
    ++rows_;
    rowStarts_.emplace_back(texts_.size(), values_.size());
}

rt::Value PushedRows::cell(std::size_t row, std::size_t col, std::size_t line) const
{
    const Cell& c = cells_[(row * columns_ + col) * lines_ + line];
    return c.text ? rt::Value(texts_.substr(c.at, c.size)) : values_[c.at];
}

void PushedRows::keep(std::size_t n)
{
    if (n >= rows_) return;
    rows_ = n;
    cells_.resize(n * columns_ * lines_);
    texts_.resize(rowStarts_[n].first);
    values_.resize(rowStarts_[n].second);
    rowStarts_.resize(n + 1);
    if (withFonts_) fonts_.resize(n * columns_);
    groupValues_.resize(n * groups_ * 3);
}
