/*
 * Builds a one-sheet workbook in memory and writes it through libxlsxwriter only at Close. Each
 * cell holds a kind, a value and an index into a table of interned styles. Every restyling goes
 * through one path: copy a style, apply a Change, intern the result. Range, column and sheet
 * formatting map each old style index to its new one once per call. Close first turns each
 * interned style into one library format with the same index, then emits column and row settings,
 * then merged ranges and cells row by row into a temporary file, and renames that file over the
 * target only when the library has written it.
 */
#include "reports/xlsbook.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include <xlsxwriter.h>

#include "platform/runtime/error.h"
#include "platform/runtime/text.h"

namespace reports {

namespace {

constexpr int kLastColumn = LXW_COL_MAX - 1;   // 0-based, XFD
constexpr double kDigitPixels = 7;             // the standard font's digit: the unit of column widths
constexpr std::size_t kRowRoom = 4;           // cells a row makes room for at its first
// A Julian day number less this is the spreadsheet's day number (1899-12-30 is day 0).
constexpr double kSheetEpoch = 2415019;

// Rows and columns are 1-based here and 0-based in the library, so row 1 becomes 0.
lxw_row_t rowOf(int row) { return lxw_row_t(row - 1); }
lxw_col_t colOf(int col) { return lxw_col_t(col - 1); }

// The index into Style::border, in its top, bottom, left, right order; any value that is not top,
// bottom or left falls to the right side (3).
int sideOf(TXlsBook::Edge edge)
{
    switch (edge) {
    case TXlsBook::EdgeTop: return 0;
    case TXlsBook::EdgeBottom: return 1;
    case TXlsBook::EdgeLeft: return 2;
    default: return 3;
    }
}

// Maps a stored weight to the library's border; 0 or an unknown weight gives no line, and write
// calls this only for nonzero weights.
uint8_t lineOf(int weight)
{
    switch (weight) {
    case TXlsBook::Thin: return LXW_BORDER_THIN;
    case TXlsBook::Medium: return LXW_BORDER_MEDIUM;
    case TXlsBook::Thick: return LXW_BORDER_THICK;
    default: return LXW_BORDER_NONE;
    }
}

// Characters of a UTF-8 text (its continuation bytes not counted).
std::size_t characters(const std::string& utf8)
{
    // Counts every byte that is not a continuation byte (10xxxxxx), so "año" (4 bytes) counts 3.
    std::size_t n = 0;
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

bool monospaced(const std::string& face)
{
    // Matches substrings of the lowercased face, so "DejaVu Sans Mono" counts as monospaced
    // through "mono".
    const std::string f = rt::lower(face);
    for (const char* m : {"courier", "lucida console", "consolas", "mono", "fixedsys", "terminal"})
        if (f.find(m) != std::string::npos) return true;
    return false;
}

// The width of a line of text in the style's font, in pixels of a 96-dpi
// screen: the usual advance of each kind of character, as a share of the
// font's size.
double linePixels(const std::string& utf8, const TXlsBook::Style& s)
{
    // The font size in points turned into pixels at 96 dpi; size 11 gives about 14.67 px, and a
    // size of 0 or less is taken as 11.
    const double em = (s.size > 0 ? s.size : 11) * 96.0 / 72.0;
    double share = 0;
    if (monospaced(s.face)) {
        // A monospaced face gives each character 0.6 of the em.
        share = 0.6 * double(characters(utf8));
    } else {
        // A proportional face gives each character a share by its class; any lead byte of 0x80 or
        // above counts 0.62. For example, "Ab 1" at size 11 adds 0.67 + 0.5 + 0.28 + 0.556 = 2.006
        // em, about 29.4 px.
        for (unsigned char c : utf8) {
            if ((c & 0xC0) == 0x80) continue;
            if (c == ' ') share += 0.28;
            else if (std::isdigit(c)) share += 0.556;
            else if (std::isupper(c)) share += 0.67;
            else if (std::islower(c)) share += 0.5;
            else if (c < 0x80) share += 0.34;
            else share += 0.62;
        }
    }
    // Bold is taken as 7% wider.
    return share * em * (s.bold ? 1.07 : 1.0);
}

// The sections of a number format: positive;negative;zero.
std::vector<std::string> sectionsOf(const std::string& format)
{
    // Starts with one empty section, so an empty format yields one empty section. A ';' outside
    // double quotes opens the next section, and quote characters stay in the text: "#,##0;(#,##0)"
    // gives two sections.
    std::vector<std::string> out(1);
    bool quoted = false;
    for (char c : format) {
        if (c == '"') quoted = !quoted;
        if (c == ';' && !quoted) out.emplace_back();
        else out.back() += c;
    }
    return out;
}

// A number as its number format shows it, near enough to measure it.
std::string shown(double value, const std::string& format)
{
    char buf[64];
    if (format.empty() || format == "General" || format == "@") {
        // A whole number below 1e15 is written without decimals; anything else gets 10 significant
        // digits, so 2.5 gives "2.5" and 1e20 gives "1e+20".
        if (value == std::trunc(value) && std::fabs(value) < 1e15) std::snprintf(buf, sizeof buf, "%.0f", value);
        else std::snprintf(buf, sizeof buf, "%.10g", value);
        return buf;
    }
    const auto sections = sectionsOf(format);
    std::string section = sections[0];
    bool sign = value < 0;
    // A negative section carries its own sign (for example parentheses), so no minus is added. The
    // zero section is taken only for an exact 0, and only when a third section exists.
    if (value < 0 && sections.size() > 1) {
        section = sections[1];
        sign = false;
    } else if (value == 0 && sections.size() > 2) {
        section = sections[2];
    }
    std::string literals, digits;
    bool quoted = false;
    // Quoted text, parentheses, spaces and '%' count as literals appended after the number; every
    // other character goes to the pattern that is examined for placeholders.
    for (char c : section) {
        if (c == '"') quoted = !quoted;
        else if (quoted || c == '(' || c == ')' || c == ' ' || c == '%') literals += c;
        else digits += c;
    }
    const std::string plain = rt::lower(digits);
    // Date or time letters with no digit placeholder: the pattern itself stands in for the value,
    // so "dd/mm/yyyy" is measured as 10 characters.
    if (plain.find_first_of("dmyhs") != std::string::npos && plain.find_first_of("0#") == std::string::npos)
        return digits + literals;   // a date or time: as long as its format
    // A section without 0 or # shows only its literals, e.g. a quoted "n/a".
    if (digits.find_first_of("0#") == std::string::npos) return literals;
    const auto point = digits.find('.');
    int decimals = 0;
    // Counts the 0 and # placeholders after the point: "#,##0.00" gives 2 decimals.
    if (point != std::string::npos)
        for (char c : digits.substr(point + 1))
            if (c == '0' || c == '#') ++decimals;
    std::snprintf(buf, sizeof buf, "%.*f", decimals, std::fabs(value));
    std::string text = buf;
    // Inserts a comma before each digit that has a multiple of three digits after it: "1234567"
    // becomes "1,234,567".
    if (digits.find(',') != std::string::npos) {
        const auto dot = text.find('.');
        std::string whole = text.substr(0, dot), grouped;
        for (std::size_t i = 0; i < whole.size(); ++i) {
            if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ',';
            grouped += whole[i];
        }
        text = grouped + (dot == std::string::npos ? "" : text.substr(dot));
    }
    // For example, -1234.5 with the one-section "#,##0.00" gives "-1,234.50".
    return (sign ? "-" : "") + text + literals;
}

}  // namespace

std::shared_ptr<TXlsBook> TXlsBook::New(const std::string& hostFile, const std::string& sheetName,
                                        std::string* error)
{
    auto b = std::make_shared<TXlsBook>();
    b->file_ = hostFile;
    // The library writes to a name beside the target, made unique per process: "book.xlsx" in
    // process 4242 writes "book.xlsx.4242.tmp"; Close renames it.
    b->temp_ = hostFile + "." + std::to_string(::getpid()) + ".tmp";
    b->book_ = workbook_new(b->temp_.c_str());
    if (!b->book_) {
        if (error) *error = "the workbook could not be made";
        return nullptr;
    }
    const std::string name = rt::cp1252ToUtf8(sheetName);
    // The name is validated first, so that a refused name reports the library's reason instead of
    // only a failed add.
    lxw_error refused = workbook_validate_sheet_name(b->book_, name.c_str());
    if (refused == LXW_NO_ERROR) b->sheet_ = workbook_add_worksheet(b->book_, name.c_str());
    if (!b->sheet_) {
        if (error) *error = refused != LXW_NO_ERROR ? lxw_strerror(refused) : "the sheet could not be added";
        return nullptr;   // the destructor drops the workbook unwritten
    }
    // The first interned style gets index 0, the same index a default Cell holds, and it becomes
    // the sheet's style.
    Style standard;
    standard.face = "Calibri";
    standard.size = 11;
    b->sheetStyle_ = b->intern(standard);
    return b;
}

TXlsBook::~TXlsBook()
{
    // A workbook never closed is dropped unwritten (the library writes its
    // file only at close).
    if (book_ && !closed_) lxw_workbook_free(book_);
}

// ---- styles -----------------------------------------------------------------------------

int TXlsBook::intern(const Style& s)
{
    // Equal styles (by Style::operator<) share one index, and indexes stay valid because styles_
    // only grows.
    auto it = styleIndex_.find(s);
    if (it != styleIndex_.end()) return it->second;
    styles_.push_back(s);
    return styleIndex_.emplace(s, int(styles_.size() - 1)).first->second;
}

int TXlsBook::restyled(int style, const Change& change)
{
    // Copied by value: intern may push_back into styles_, which would invalidate a reference taken
    // into it.
    Style s = styles_[std::size_t(style)];
    change(s);
    return intern(s);
}

int TXlsBook::baseStyle(int col) const
{
    auto it = columnStyles_.find(col);
    return it == columnStyles_.end() ? sheetStyle_ : it->second;
}

namespace {

// Where the column's cell is, or goes, in its row.
template <class Cells> auto placeOf(Cells& cells, int col)
{
    // Fast path for the usual left-to-right fill: an empty row, or a column past the last cell,
    // appends at the end; otherwise a binary search finds the first cell at or after col, and the
    // caller checks whether it is that column.
    if (cells.empty() || cells.back().first < col) return cells.end();
    return std::lower_bound(cells.begin(), cells.end(), col, [](const auto& c, int k) { return c.first < k; });
}

}  // namespace

TXlsBook::Cell& TXlsBook::cell(int row, int col)
{
    // rows_ is indexed by the row number itself, so index 0 stays empty and skipped rows are empty
    // vectors.
    if (std::size_t(row) >= rows_.size()) rows_.resize(std::size_t(row) + 1);
    RowCells& cells = rows_[std::size_t(row)];
    // A row's first cell makes room for a few: a report's row seldom has more.
    if (cells.capacity() == 0) cells.reserve(kRowRoom);
    auto it = placeOf(cells, col);
    // Inserting keeps the row sorted by column. The returned reference lasts only until another
    // cell is made in the same row or rows_ grows.
    if (it == cells.end() || it->first != col) {
        Cell c;
        c.style = baseStyle(col);
        it = cells.emplace(it, col, std::move(c));
    }
    return it->second;
}

const TXlsBook::Cell* TXlsBook::find(int row, int col) const
{
    // A negative row or a row past the built ones has no cells.
    if (row < 0 || std::size_t(row) >= rows_.size()) return nullptr;
    const RowCells& cells = rows_[std::size_t(row)];
    auto it = placeOf(cells, col);
    return it == cells.end() || it->first != col ? nullptr : &it->second;
}

void TXlsBook::Format(int row1, int col1, int row2, int col2, const Change& change)
{
    // Cells of one style all become the same new one: each is worked out once.
    std::unordered_map<int, int> done;
    // Every cell of the range is created if missing. With all nine cells of a 3×3 range in style
    // 0, the Change runs once and all nine get the same new index.
    for (int r = row1; r <= row2; ++r)
        for (int c = col1; c <= col2; ++c) {
            Cell& x = cell(r, c);
            auto it = done.find(x.style);
            if (it == done.end()) it = done.emplace(x.style, restyled(x.style, change)).first;
            x.style = it->second;
        }
}

void TXlsBook::FormatColumns(int col1, int col2, const Change& change)
{
    std::unordered_map<int, int> done;
    auto once = [&](int style) {
        auto it = done.find(style);
        if (it == done.end()) it = done.emplace(style, restyled(style, change)).first;
        return it->second;
    };
    // Columns are restyled before their existing cells, and the shared map sends a cell and its
    // column that share a style to the same new index.
    for (int c = col1; c <= col2; ++c) columnStyles_[c] = once(baseStyle(c));
    eachCell([&](int, int col, Cell& x) {
        if (col >= col1 && col <= col2) x.style = once(x.style);
    });
}

void TXlsBook::FormatSheet(const Change& change)
{
    std::unordered_map<int, int> done;
    auto once = [&](int style) {
        auto it = done.find(style);
        if (it == done.end()) it = done.emplace(style, restyled(style, change)).first;
        return it->second;
    };
    // Columns with their own style are restyled too, so their differences from the sheet style
    // survive the change.
    sheetStyle_ = once(sheetStyle_);
    for (auto& [col, style] : columnStyles_) style = once(style);
    eachCell([&](int, int, Cell& x) { x.style = once(x.style); });
}

void TXlsBook::SetFont(const std::string& face, double size)
{
    // Converted once, outside the Change, which may run once per distinct style.
    const std::string utf8 = rt::cp1252ToUtf8(face);
    FormatSheet([&](Style& s) {
        s.face = utf8;
        s.size = size;
    });
}

void TXlsBook::RangeFont(int row, int c1, int c2, const std::string& face, double size)
{
    const std::string utf8 = rt::cp1252ToUtf8(face);
    Format(row, c1, row, c2, [&](Style& s) {
        s.face = utf8;
        s.size = size;
    });
}

void TXlsBook::EdgeLine(int row1, int col1, int row2, int col2, Edge edge, Weight weight)
{
    // Only the strip along the chosen side is formatted: EdgeBottom over rows 2–5, columns 1–3
    // marks row 5, columns 1–3. An edge value outside the four formats nothing.
    const int side = sideOf(edge);
    const Change mark = [side, weight](Style& s) { s.border[std::size_t(side)] = weight; };
    switch (edge) {
    case EdgeTop: Format(row1, col1, row1, col2, mark); break;
    case EdgeBottom: Format(row2, col1, row2, col2, mark); break;
    case EdgeLeft: Format(row1, col1, row2, col1, mark); break;
    case EdgeRight: Format(row1, col2, row2, col2, mark); break;
    }
}

// ---- merged ranges ------------------------------------------------------------------------

bool TXlsBook::Merge(int row1, int col1, int row2, int col2)
{
    // Inverted ranges and single cells are refused; the set refuses only a range identical to one
    // already merged.
    if (row2 < row1 || col2 < col1 || (row1 == row2 && col1 == col2)) return false;
    if (!merged_.insert({row1, col1, row2, col2}).second) return false;
    // The tallest merged height bounds how far back inMergedRange must search.
    mergedRows_ = std::max(mergedRows_, row2 - row1 + 1);
    // Every cell of the range is written, so that the range shows its first cell's style.
    for (int r = row1; r <= row2; ++r)
        for (int c = col1; c <= col2; ++c) cell(r, c);
    return true;
}

void TXlsBook::MergeCentred(int row, int c1, int c2)
{
    // An already merged row range is left as is, without centring again. A single column is not
    // merged by Merge but is still centred.
    if (c2 < c1 || merged_.count({row, c1, row, c2})) return;
    Merge(row, c1, row, c2);
    Format(row, c1, row, c2, [](Style& s) { s.align = Centre; });
}

bool TXlsBook::inMergedRange(int row, int col) const
{
    // Only ranges that start at most the tallest range's height above the row can reach it.
    for (auto m = merged_.lower_bound({row - mergedRows_ + 1, 0, 0, 0}); m != merged_.end() && (*m)[0] <= row; ++m)
        if (row <= (*m)[2] && col >= (*m)[1] && col <= (*m)[3]) return true;
    return false;
}

// ---- values ---------------------------------------------------------------------------------

void TXlsBook::Text(int row, int col, const std::string& text, Align align)
{
    // Tested before cell() creates the cell; a new cell starts from its column's base style.
    const bool isNew = fresh(row, col);
    Cell& c = cell(row, col);
    c.kind = Kind::Text;
    c.text = rt::cp1252ToUtf8(text);
    // General keeps the cell's style as it is, including any alignment it already had.
    if (align == General) return;
    if (isNew) {
        // The common cell: its column's style and the alignment.
        auto it = aligned_.find({c.style, align});
        if (it == aligned_.end())
            it = aligned_.emplace(std::make_pair(c.style, int(align)),
                                  restyled(c.style, [align](Style& s) { s.align = align; }))
                     .first;
        c.style = it->second;
    } else {
        // An existing cell may have any style, so it is restyled each time; intern still merges
        // equal results.
        c.style = restyled(c.style, [align](Style& s) { s.align = align; });
    }
}

void TXlsBook::Number(int row, int col, double value, const std::string& numFormat, bool red)
{
    const bool isNew = fresh(row, col);
    Cell& c = cell(row, col);
    c.kind = Kind::Number;
    c.number = value;
    // Captures by reference; it is used only within this call.
    const Change change = [&](Style& s) {
        s.numFormat = numFormat;
        s.red = red;
    };
    if (isNew) {
        // numbered_ caches per (base style, format, red), in the same way as aligned_ does for
        // alignments.
        auto it = numbered_.find({c.style, numFormat, red});
        if (it == numbered_.end()) it = numbered_.emplace(std::make_tuple(c.style, numFormat, red), restyled(c.style, change)).first;
        c.style = it->second;
    } else {
        c.style = restyled(c.style, change);
    }
}

void TXlsBook::Put(int row, int col, const rt::Value& value)
{
    // The cell keeps its style; only its kind and value are replaced.
    Cell& c = cell(row, col);
    c.text.clear();
    c.number = 0;
    switch (value.type()) {
    case rt::Value::Type::Text:
        c.kind = Kind::Text;
        c.text = rt::cp1252ToUtf8(value.text());
        return;
    case rt::Value::Type::Number:
        c.kind = Kind::Number;
        c.number = value.number();
        return;
    case rt::Value::Type::Logical:
        c.kind = Kind::Logical;
        // A logical is kept as 1 or 0 in the number field, and write turns it back into a boolean.
        c.number = value.logical() ? 1 : 0;
        return;
    case rt::Value::Type::Date:
    case rt::Value::Type::DateTime: {
        const bool withTime = value.isDateTime();
        const double day = withTime ? value.dateTime() : double(value.date());
        // A day of 0 or less is the empty date and leaves a blank cell.
        if (day <= 0) {
            c.kind = Kind::Blank;   // the empty date
            return;
        }
        c.kind = Kind::Number;
        // Julian day 2451545 (2000-01-01) becomes 36526; a date and time keeps its fraction of the
        // day.
        c.number = day - kSheetEpoch;
        // Only a cell without its own format (empty or text "@") is given the day/month/year
        // format. The reference is read before restyled grows styles_.
        const std::string& own = styles_[std::size_t(c.style)].numFormat;
        if (own.empty() || own == "@")
            c.style = restyled(c.style, [withTime](Style& s) {
                s.numFormat = withTime ? "dd/mm/yyyy hh:mm:ss" : "dd/mm/yyyy";
            });
        return;
    }
    default: c.kind = Kind::Blank; return;
    }
}

void TXlsBook::Formula(int row, int col, const std::string& formula, double result)
{
    Cell& c = cell(row, col);
    c.kind = Kind::Formula;
    c.text = rt::cp1252ToUtf8(formula);
    // The result is stored so that write can give it to the library along with the formula.
    c.number = result;
}

double TXlsBook::NumberAt(int row, int col) const
{
    const Cell* c = find(row, col);
    if (!c) return 0;
    // Text, logical and blank cells, and missing cells, read as 0.
    return c->kind == Kind::Number || c->kind == Kind::Formula ? c->number : 0;
}

// ---- rows, columns, the page -----------------------------------------------------------------

void TXlsBook::ColumnWidth(int col, double width) { widths_[col] = width; }

double TXlsBook::FitWidth(int col) const
{
    double widest = 0;
    bool any = false;
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        const Cell* found = find(int(row), col);
        // Missing and blank cells, and any cell inside a merged range, do not count toward the
        // width.
        if (!found || found->kind == Kind::Blank || inMergedRange(int(row), col)) continue;
        const Cell& c = *found;
        const Style& s = styles_[std::size_t(c.style)];
        std::string text;
        switch (c.kind) {
        case Kind::Text: text = c.text; break;
        // A logical is measured by the words the sheet shows for true and false.
        case Kind::Logical: text = c.number != 0 ? "VERDADERO" : "FALSO"; break;
        default: text = shown(c.number, s.numFormat); break;
        }
        // The longest line of the text.
        for (std::size_t from = 0; from <= text.size();) {
            auto end = text.find('\n', from);
            if (end == std::string::npos) end = text.size();
            widest = std::max(widest, linePixels(text.substr(from, end - from), s));
            from = end + 1;
        }
        any = true;
    }
    if (!any) return 0;
    // Half a digit to spare on top of the cell's own padding.
    return std::round((widest / kDigitPixels + 0.5) * 100) / 100;
}

// 15 points per 11 points of font, rounded to a quarter point: size 11 gives 15, size 10 gives
// 13.636, which rounds to 13.75; size 0 or less counts as 11.
double TXlsBook::heightForFont(double size) { return std::round((size > 0 ? size : 11) * 15.0 / 11.0 * 4) / 4; }

void TXlsBook::RowHeight(int row, double points) { heights_[row] = points; }

double TXlsBook::RowHeightOf(int row) const
{
    // A height set with RowHeight wins outright.
    if (auto h = heights_.find(row); h != heights_.end()) return h->second;
    double height = heightForFont(styles_[std::size_t(sheetStyle_)].size);
    // Stands in for a row outside rows_, so the loop finds no cells.
    static const RowCells none;
    for (const auto& [col, c] : row >= 0 && std::size_t(row) < rows_.size() ? rows_[std::size_t(row)] : none) {
        const Style& s = styles_[std::size_t(c.style)];
        double lines = 1;
        // A wrapped text that is no merged cell is as many lines high as it takes in its column.
        if (s.wrap && c.kind == Kind::Text && !inMergedRange(row, col)) {
            auto w = widths_.find(col);
            // Column widths are in digit units and are turned to pixels at 7 per digit; an unset
            // column uses the library's default width.
            const double columnPixels = (w == widths_.end() ? LXW_DEF_COL_WIDTH : w->second) * kDigitPixels;
            lines = 0;
            for (std::size_t from = 0; from <= c.text.size();) {
                auto end = c.text.find('\n', from);
                if (end == std::string::npos) end = c.text.size();
                const double px = linePixels(c.text.substr(from, end - from), s);
                // Each line wraps into ceil(pixels / column pixels) lines, at least 1. In a 70 px
                // column, a 150 px line takes 3 lines, 45 points at size 11.
                lines += std::max(1.0, std::ceil(px / std::max(columnPixels, 1.0)));
                from = end + 1;
            }
        }
        height = std::max(height, heightForFont(s.size) * lines);
    }
    return height;
}

void TXlsBook::FreezeAtRow(int row) { freezeRow_ = row; }

void TXlsBook::RepeatRows(int first, int last) { repeatRows_ = {first, last}; }

void TXlsBook::PrintArea(int row1, int col1, int row2, int col2) { printArea_ = {row1, col1, row2, col2}; }

void TXlsBook::Header(const std::string& codes) { header_ = rt::cp1252ToUtf8(codes); }

void TXlsBook::Footer(const std::string& codes) { footer_ = rt::cp1252ToUtf8(codes); }

// ---- the file ------------------------------------------------------------------------------------

bool TXlsBook::write(std::string* error)
{
    std::vector<lxw_format*> formats;
    // One library format per interned style, in the same order, so a cell's style index is its
    // format's index.
    for (const Style& s : styles_) {
        lxw_format* f = workbook_add_format(book_);
        format_set_font_name(f, s.face.c_str());
        format_set_font_size(f, s.size);
        if (s.bold) format_set_bold(f);
        if (s.italic) format_set_italic(f);
        if (s.underline) format_set_underline(f, LXW_UNDERLINE_SINGLE);
        if (s.align == Left) format_set_align(f, LXW_ALIGN_LEFT);
        else if (s.align == Right) format_set_align(f, LXW_ALIGN_RIGHT);
        else if (s.align == Centre) format_set_align(f, LXW_ALIGN_CENTER);
        if (s.alignTop) format_set_align(f, LXW_ALIGN_VERTICAL_TOP);
        if (s.wrap) format_set_text_wrap(f);
        // Indentation above 15 levels is capped at 15.
        if (s.indent > 0) format_set_indent(f, uint8_t(std::min(s.indent, 15)));
        if (s.border[0]) format_set_top(f, lineOf(s.border[0]));
        if (s.border[1]) format_set_bottom(f, lineOf(s.border[1]));
        if (s.border[2]) format_set_left(f, lineOf(s.border[2]));
        if (s.border[3]) format_set_right(f, lineOf(s.border[3]));
        if (!s.numFormat.empty()) format_set_num_format(f, s.numFormat.c_str());
        if (s.red) format_set_font_color(f, LXW_COLOR_RED);
        formats.push_back(f);
    }
    // Every column carries its style: the sheet's, or its own.
    int last = widths_.empty() ? 0 : widths_.rbegin()->first;
    if (!columnStyles_.empty()) last = std::max(last, columnStyles_.rbegin()->first);
    for (int c = 1; c <= last; ++c) {
        auto w = widths_.find(c);
        worksheet_set_column(sheet_, colOf(c), colOf(c), w == widths_.end() ? LXW_DEF_COL_WIDTH : w->second,
                             formats[std::size_t(baseStyle(c))]);
    }
    worksheet_set_column(sheet_, colOf(last + 1), kLastColumn, LXW_DEF_COL_WIDTH,
                         formats[std::size_t(sheetStyle_)]);
    // A set height has no row format, so cells keep their own.
    for (const auto& [row, height] : heights_) worksheet_set_row(sheet_, rowOf(row), height, nullptr);
    // 0 means no freeze; the frozen row is also selected across every column.
    if (freezeRow_ > 0) {
        worksheet_set_selection(sheet_, rowOf(freezeRow_), 0, rowOf(freezeRow_), kLastColumn);
        worksheet_freeze_panes(sheet_, rowOf(freezeRow_), 0);
    }
    if (repeatRows_.first > 0) worksheet_repeat_rows(sheet_, rowOf(repeatRows_.first), rowOf(repeatRows_.second));
    if (printArea_[0] > 0)
        worksheet_print_area(sheet_, rowOf(printArea_[0]), colOf(printArea_[1]), rowOf(printArea_[2]),
                             colOf(printArea_[3]));
    if (!header_.empty()) worksheet_set_header(sheet_, header_.c_str());
    if (!footer_.empty()) worksheet_set_footer(sheet_, footer_.c_str());

    // Row by row: the merged ranges that start in it, then its cells.
    auto merge = merged_.begin();
    for (std::size_t rowAt = 0; rowAt < rows_.size(); ++rowAt) {
        // Merge created every cell of its range, so a row where a range starts is never empty and
        // its merges are not skipped.
        if (rows_[rowAt].empty()) continue;
        const int r = int(rowAt);
        for (; merge != merged_.end() && (*merge)[0] <= r; ++merge) {
            const auto& m = *merge;
            // Merge made every cell of its range.
            const Cell* first = find(m[0], m[1]);
            // The merge is written before the row's cells, so the cells written after it put the
            // first cell's value in place of the empty text.
            worksheet_merge_range(sheet_, rowOf(m[0]), colOf(m[1]), rowOf(m[2]), colOf(m[3]), "",
                                  formats[std::size_t(first ? first->style : baseStyle(m[1]))]);
        }
        for (const auto& [c, cell] : rows_[rowAt]) {
            lxw_format* f = formats[std::size_t(cell.style)];
            switch (cell.kind) {
            case Kind::Text: worksheet_write_string(sheet_, rowOf(r), colOf(c), cell.text.c_str(), f); break;
            case Kind::Number: worksheet_write_number(sheet_, rowOf(r), colOf(c), cell.number, f); break;
            case Kind::Logical: worksheet_write_boolean(sheet_, rowOf(r), colOf(c), cell.number != 0, f); break;
            case Kind::Formula:
                worksheet_write_formula_num(sheet_, rowOf(r), colOf(c), cell.text.c_str(), f, cell.number);
                break;
            case Kind::Blank: worksheet_write_blank(sheet_, rowOf(r), colOf(c), f); break;
            }
        }
    }
    // Set before closing so the destructor does not free the workbook; workbook_close frees it
    // either way, hence book_ is cleared.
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
    // The complete file replaces the target only by rename. On any failure the temporary file is
    // removed, and errno's reason is given only when the write itself succeeded.
    if (written && std::rename(temp_.c_str(), file_.c_str()) == 0) return true;
    if (written && error) *error = std::strerror(errno);
    std::remove(temp_.c_str());
    return false;
}

// ---- ranges ----------------------------------------------------------------------------------------

std::shared_ptr<TXlsRange> TXlsRange::New(const XlsBookP& book, int row1, int col1, int row2, int col2)
{
    auto r = std::make_shared<TXlsRange>();
    r->book = book;
    r->row1 = row1;
    r->col1 = col1;
    r->row2 = row2;
    r->col2 = col2;
    return r;
}

void TXlsRange::Format(const TXlsBook::Change& change) const
{
    if (!book) return;
    // Row 0 and column 0 mean the whole sheet; row 0 alone means whole columns col1 to col2.
    if (row1 == 0 && col1 == 0) book->FormatSheet(change);
    else if (row1 == 0) book->FormatColumns(col1, col2, change);
    else book->Format(row1, col1, row2, col2, change);
}

// The key is trimmed before it is put into the path.
std::string reportWorkbookFile(const std::string& key) { return "\\TARVELON\\TEMPORAL\\" + rt::alltrim(key) + ".xlsx"; }

rt::Value raiseWorkbookError(int genCode, int subCode, const std::string& reason, const std::string& file,
                             const std::string& operation)
{
    // Raised as a run-time error of the sub-system "XLSX" with the given codes, reason, operation
    // and file.
    return rt::raise(rt::errorOf(genCode, subCode, "XLSX", reason, operation, file));
}

}  // namespace reports
