#include "reports/xlsbook.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <xlsxwriter.h>

#include "platform/runtime/text.h"

namespace {

constexpr int kLastColumn = LXW_COL_MAX - 1;   // 0-based, XFD

lxw_row_t rowOf(int row) { return lxw_row_t(row - 1); }
lxw_col_t colOf(int col) { return lxw_col_t(col - 1); }

}  // namespace

std::shared_ptr<TXlsBook> TXlsBook::New(const std::string& hostFile, const std::string& sheetName,
                                        std::string* error)
{
    auto b = std::make_shared<TXlsBook>();
    b->file_ = hostFile;
    b->temp_ = hostFile + "." + std::to_string(::getpid()) + ".tmp";
    b->book_ = workbook_new(b->temp_.c_str());
    if (!b->book_) {
        if (error) *error = "the workbook could not be made";
        return nullptr;
    }
    const std::string name = rt::cp1252ToUtf8(sheetName);
    lxw_error refused = workbook_validate_sheet_name(b->book_, name.c_str());
    if (refused == LXW_NO_ERROR) b->sheet_ = workbook_add_worksheet(b->book_, name.c_str());
    if (!b->sheet_) {
        if (error) *error = refused != LXW_NO_ERROR ? lxw_strerror(refused) : "the sheet could not be added";
        return nullptr;   // the destructor drops the workbook unwritten
    }
    return b;
}

TXlsBook::~TXlsBook()
{
    // A workbook never closed is dropped unwritten (the library writes its
    // file only at close).
    if (book_ && !closed_) lxw_workbook_free(book_);
}

TXlsBook::Style TXlsBook::plainStyle(int align) const
{
    Style s;
    s.face = face_;
    s.size = size_;
    s.align = align;
    return s;
}

int TXlsBook::intern(const Style& s)
{
    auto it = styleIndex_.find(s);
    if (it != styleIndex_.end()) return it->second;
    styles_.push_back(s);
    return styleIndex_.emplace(s, int(styles_.size() - 1)).first->second;
}

TXlsBook::Cell& TXlsBook::cell(int row, int col)
{
    const std::pair<int, int> at{row, col};
    auto it = cells_.lower_bound(at);
    if (it == cells_.end() || it->first != at) {
        if (plain_[GENERAL] < 0) plain_[GENERAL] = intern(plainStyle());
        Cell c;
        c.style = plain_[GENERAL];
        it = cells_.emplace_hint(it, at, std::move(c));
    }
    return it->second;
}

template <class Change> void TXlsBook::restyle(Cell& c, Change change)
{
    Style s = styles_[std::size_t(c.style)];
    change(s);
    c.style = intern(s);
}

void TXlsBook::SetFont(const std::string& face, double size)
{
    face_ = rt::cp1252ToUtf8(face);
    size_ = size;
    for (int& p : plain_) p = -1;
    numberStyles_.clear();
    for (auto& [at, c] : cells_)
        restyle(c, [&](Style& s) {
            s.face = face_;
            s.size = size_;
        });
}

void TXlsBook::ColumnWidth(int col, double width) { widths_[col] = width; }

void TXlsBook::MergeCentred(int row, int c1, int c2)
{
    if (c2 < c1 || !merged_.insert({row, c1, c2}).second) return;
    for (int c = c1; c <= c2; ++c) restyle(cell(row, c), [](Style& s) { s.align = CENTRE; });
}

void TXlsBook::RangeFont(int row, int c1, int c2, const std::string& face, double size)
{
    const std::string utf8 = rt::cp1252ToUtf8(face);
    for (int c = c1; c <= c2; ++c)
        restyle(cell(row, c), [&](Style& s) {
            s.face = utf8;
            s.size = size;
        });
}

void TXlsBook::ThickEdge(int row1, int col1, int row2, int col2, Edge edge)
{
    auto mark = [&](int r, int c) { restyle(cell(r, c), [edge](Style& s) { s.edges |= unsigned(edge); }); };
    switch (edge) {
    case EDGE_TOP:
        for (int c = col1; c <= col2; ++c) mark(row1, c);
        break;
    case EDGE_BOTTOM:
        for (int c = col1; c <= col2; ++c) mark(row2, c);
        break;
    case EDGE_LEFT:
        for (int r = row1; r <= row2; ++r) mark(r, col1);
        break;
    case EDGE_RIGHT:
        for (int r = row1; r <= row2; ++r) mark(r, col2);
        break;
    }
}

void TXlsBook::Text(int row, int col, const std::string& text, Align align)
{
    const bool fresh = cells_.find({row, col}) == cells_.end();
    Cell& c = cell(row, col);
    c.kind = Kind::TEXT;
    c.text = rt::cp1252ToUtf8(text);
    if (align == GENERAL) return;
    if (fresh) {
        // The common cell: the sheet's font and the alignment, nothing else.
        int& p = plain_[align];
        if (p < 0) p = intern(plainStyle(align));
        c.style = p;
    } else {
        restyle(c, [align](Style& s) { s.align = align; });
    }
}

void TXlsBook::Number(int row, int col, double value, const std::string& numFormat, bool red)
{
    const bool fresh = cells_.find({row, col}) == cells_.end();
    Cell& c = cell(row, col);
    c.kind = Kind::NUMBER;
    c.number = value;
    if (fresh) {
        auto it = numberStyles_.find({numFormat, red});
        if (it == numberStyles_.end()) {
            Style s = plainStyle();
            s.numFormat = numFormat;
            s.red = red;
            it = numberStyles_.emplace(std::make_pair(numFormat, red), intern(s)).first;
        }
        c.style = it->second;
    } else {
        restyle(c, [&](Style& s) {
            s.numFormat = numFormat;
            s.red = red;
        });
    }
}

void TXlsBook::FreezeAtRow(int row) { freezeRow_ = row; }

bool TXlsBook::write(std::string* error)
{
    // Every column carries the sheet's font.
    const int plainIndex = intern(plainStyle());
    std::vector<lxw_format*> formats;
    for (const Style& s : styles_) {
        lxw_format* f = workbook_add_format(book_);
        format_set_font_name(f, s.face.c_str());
        format_set_font_size(f, s.size);
        if (s.align == LEFT) format_set_align(f, LXW_ALIGN_LEFT);
        else if (s.align == RIGHT) format_set_align(f, LXW_ALIGN_RIGHT);
        else if (s.align == CENTRE) format_set_align(f, LXW_ALIGN_CENTER);
        if (s.edges & EDGE_TOP) format_set_top(f, LXW_BORDER_THICK);
        if (s.edges & EDGE_BOTTOM) format_set_bottom(f, LXW_BORDER_THICK);
        if (s.edges & EDGE_LEFT) format_set_left(f, LXW_BORDER_THICK);
        if (s.edges & EDGE_RIGHT) format_set_right(f, LXW_BORDER_THICK);
        if (!s.numFormat.empty()) format_set_num_format(f, s.numFormat.c_str());
        if (s.red) format_set_font_color(f, LXW_COLOR_RED);
        formats.push_back(f);
    }
    lxw_format* plain = formats[std::size_t(plainIndex)];
    // The widths set, the rest of the columns the default.
    const int last = widths_.empty() ? 0 : widths_.rbegin()->first;
    for (int c = 1; c <= last; ++c) {
        auto w = widths_.find(c);
        worksheet_set_column(sheet_, colOf(c), colOf(c), w == widths_.end() ? LXW_DEF_COL_WIDTH : w->second, plain);
    }
    worksheet_set_column(sheet_, colOf(last + 1), kLastColumn, LXW_DEF_COL_WIDTH, plain);
    if (freezeRow_ > 0) {
        worksheet_set_selection(sheet_, rowOf(freezeRow_), 0, rowOf(freezeRow_), kLastColumn);
        worksheet_freeze_panes(sheet_, rowOf(freezeRow_), 0);
    }

    // Row by row: its merged ranges, then its cells.
    auto merge = merged_.begin();
    for (auto it = cells_.begin(); it != cells_.end();) {
        const int row = it->first.first;
        for (; merge != merged_.end() && std::get<0>(*merge) <= row; ++merge) {
            const auto [r, c1, c2] = *merge;
            const Cell& first = cell(r, c1);
            worksheet_merge_range(sheet_, rowOf(r), colOf(c1), rowOf(r), colOf(c2), "",
                                  formats[std::size_t(first.style)]);
        }
        for (; it != cells_.end() && it->first.first == row; ++it) {
            const auto [r, c] = it->first;
            const Cell& cell = it->second;
            lxw_format* f = formats[std::size_t(cell.style)];
            switch (cell.kind) {
            case Kind::TEXT: worksheet_write_string(sheet_, rowOf(r), colOf(c), cell.text.c_str(), f); break;
            case Kind::NUMBER: worksheet_write_number(sheet_, rowOf(r), colOf(c), cell.number, f); break;
            case Kind::BLANK: worksheet_write_blank(sheet_, rowOf(r), colOf(c), f); break;
            }
        }
    }
    closed_ = true;
    lxw_error e = workbook_close(book_);
    book_ = nullptr;
    if (e != LXW_NO_ERROR) {
        if (error) *error = lxw_strerror(e);
        return false;
    }
    return true;
}

bool TXlsBook::Close(std::string* error)
{
    if (closed_) return true;
    const bool written = write(error);
    if (written && std::rename(temp_.c_str(), file_.c_str()) == 0) return true;
    if (written && error) *error = std::strerror(errno);
    std::remove(temp_.c_str());
    return false;
}
