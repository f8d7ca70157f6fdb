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
        return nullptr;   // the destructor drops the workbook without writing it
    }
    return b;
}

TXlsBook::~TXlsBook()
{
    if (!book_ || closed_) return;
    // A workbook never closed is dropped unwritten: the library writes its
    // file only at close, so it is closed into the temporary name and erased.
    workbook_close(book_);
    std::remove(temp_.c_str());
}

TXlsBook::Style TXlsBook::plain() const
{
    Style s;
    s.face = face_;
    s.size = size_;
    return s;
}

lxw_format* TXlsBook::format(const Style& s)
{
    auto it = formats_.find(s);
    if (it != formats_.end()) return it->second;
    lxw_format* f = workbook_add_format(book_);
    format_set_font_name(f, s.face.c_str());
    format_set_font_size(f, s.size);
    switch (s.align) {
    case LEFT: format_set_align(f, LXW_ALIGN_LEFT); break;
    case RIGHT: format_set_align(f, LXW_ALIGN_RIGHT); break;
    case CENTRE: format_set_align(f, LXW_ALIGN_CENTER); break;
    default: break;
    }
    if (s.edges & EDGE_TOP) format_set_top(f, LXW_BORDER_THICK);
    if (s.edges & EDGE_BOTTOM) format_set_bottom(f, LXW_BORDER_THICK);
    if (s.edges & EDGE_LEFT) format_set_left(f, LXW_BORDER_THICK);
    if (s.edges & EDGE_RIGHT) format_set_right(f, LXW_BORDER_THICK);
    if (!s.numFormat.empty()) format_set_num_format(f, s.numFormat.c_str());
    if (s.red) format_set_font_color(f, LXW_COLOR_RED);
    formats_.emplace(s, f);
    return f;
}

void TXlsBook::SetFont(const std::string& face, double size)
{
    face_ = rt::cp1252ToUtf8(face);
    size_ = size;
    for (auto*& f : plainText_) f = nullptr;
    for (auto& [at, cell] : styled_) {
        cell.style.face = face_;
        cell.style.size = size_;
        emit(at.first, at.second, cell);
    }
}

void TXlsBook::ColumnWidth(int col, double width) { widths_[col] = width; }

TXlsBook::Cell& TXlsBook::styled(int row, int col)
{
    auto it = styled_.find({row, col});
    if (it == styled_.end()) {
        Cell c;
        c.style = plain();
        it = styled_.emplace(std::make_pair(row, col), c).first;
    }
    return it->second;
}

void TXlsBook::emit(int row, int col, const Cell& c)
{
    lxw_format* f = format(c.style);
    switch (c.kind) {
    case Kind::TEXT: worksheet_write_string(sheet_, rowOf(row), colOf(col), c.text.c_str(), f); break;
    case Kind::NUMBER: worksheet_write_number(sheet_, rowOf(row), colOf(col), c.number, f); break;
    case Kind::BLANK: worksheet_write_blank(sheet_, rowOf(row), colOf(col), f); break;
    }
}

void TXlsBook::MergeCentred(int row, int c1, int c2)
{
    if (c2 < c1 || !merged_.insert({row, c1, c2}).second) return;
    for (int c = c1; c <= c2; ++c) styled(row, c).style.align = CENTRE;
    Cell& first = styled(row, c1);
    worksheet_merge_range(sheet_, rowOf(row), colOf(c1), rowOf(row), colOf(c2), "", format(first.style));
    for (int c = c1; c <= c2; ++c) emit(row, c, styled(row, c));
}

void TXlsBook::RangeFont(int row, int c1, int c2, const std::string& face, double size)
{
    for (int c = c1; c <= c2; ++c) {
        Cell& cell = styled(row, c);
        cell.style.face = rt::cp1252ToUtf8(face);
        cell.style.size = size;
        emit(row, c, cell);
    }
}

void TXlsBook::ThickEdge(int row1, int col1, int row2, int col2, Edge edge)
{
    auto mark = [&](int r, int c) {
        Cell& cell = styled(r, c);
        cell.style.edges |= unsigned(edge);
        emit(r, c, cell);
    };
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
    auto it = styled_.find({row, col});
    if (it == styled_.end()) {
        // The common cell: the sheet's font and the alignment, nothing else.
        lxw_format*& f = plainText_[align];
        if (!f) {
            Style s = plain();
            s.align = align;
            f = format(s);
        }
        worksheet_write_string(sheet_, rowOf(row), colOf(col), rt::cp1252ToUtf8(text).c_str(), f);
        return;
    }
    Cell& cell = it->second;
    cell.kind = Kind::TEXT;
    cell.text = rt::cp1252ToUtf8(text);
    if (align != GENERAL) cell.style.align = align;
    emit(row, col, cell);
}

void TXlsBook::Number(int row, int col, double value, const std::string& numFormat, bool red)
{
    auto it = styled_.find({row, col});
    if (it == styled_.end()) {
        Style s = plain();
        s.numFormat = numFormat;
        s.red = red;
        worksheet_write_number(sheet_, rowOf(row), colOf(col), value, format(s));
        return;
    }
    Cell& cell = it->second;
    cell.kind = Kind::NUMBER;
    cell.number = value;
    cell.style.numFormat = numFormat;
    cell.style.red = red;
    emit(row, col, cell);
}

void TXlsBook::FreezeAtRow(int row)
{
    worksheet_set_selection(sheet_, rowOf(row), 0, rowOf(row), kLastColumn);
    worksheet_freeze_panes(sheet_, rowOf(row), 0);
}

bool TXlsBook::Close(std::string* error)
{
    if (closed_) return true;
    // Every column carries the sheet's font; the widths set, the rest the default.
    lxw_format* f = format(plain());
    int last = widths_.empty() ? 0 : widths_.rbegin()->first;
    for (int c = 1; c <= last; ++c) {
        auto w = widths_.find(c);
        worksheet_set_column(sheet_, colOf(c), colOf(c), w == widths_.end() ? LXW_DEF_COL_WIDTH : w->second, f);
    }
    worksheet_set_column(sheet_, colOf(last + 1), kLastColumn, LXW_DEF_COL_WIDTH, f);
    closed_ = true;
    lxw_error e = workbook_close(book_);
    book_ = nullptr;
    if (e != LXW_NO_ERROR) {
        if (error) *error = lxw_strerror(e);
        std::remove(temp_.c_str());
        return false;
    }
    if (std::rename(temp_.c_str(), file_.c_str()) != 0) {
        if (error) *error = std::strerror(errno);
        std::remove(temp_.c_str());
        return false;
    }
    return true;
}
