// A workbook of one sheet, written with libxlsxwriter to its file (a
// temporary name in the same folder, renamed when complete) when it is
// closed. The sheet is built as a spreadsheet program builds it: every cell
// has a style (font, alignment, borders, number format), new cells take the
// style of their column or of the whole sheet, and a change to a range, to
// whole columns or to the whole sheet restyles the cells it covers. Rows and
// columns are 1-based, as the sheet shows them (column 1 is A); texts are
// Windows-1252 and are always stored as texts, never as formulas.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/runtime/value.h"

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace reports {

class TXlsBook : public rt::Object {
public:
    enum Align { General = 0, Left = 1, Right = 2, Centre = 3 };
    enum Edge { EdgeTop = 1, EdgeBottom = 2, EdgeLeft = 4, EdgeRight = 8 };
    enum Weight { NoLine = 0, Thin = 1, Medium = 2, Thick = 3 };

    struct Style {
        std::string face;            // UTF-8
        double size = 0;             // points
        bool bold = false, italic = false, underline = false;
        int align = General;
        bool alignTop = false;       // vertical alignment: top (else the bottom)
        bool wrap = false;
        int indent = 0;              // levels of indentation
        std::array<int, 4> border{}; // weight of the top, bottom, left and right lines
        std::string numFormat;       // empty: General
        bool red = false;
        bool operator<(const Style& o) const
        {
            return std::tie(face, size, bold, italic, underline, align, alignTop, wrap, indent, border, numFormat, red) <
                   std::tie(o.face, o.size, o.bold, o.italic, o.underline, o.align, o.alignTop, o.wrap, o.indent,
                            o.border, o.numFormat, o.red);
        }
    };
    using Change = std::function<void(Style&)>;

    // A workbook to be written to hostFile, with one sheet of that name.
    // nullptr, with the library's reason, when it cannot be made.
    static std::shared_ptr<TXlsBook> New(const std::string& hostFile, const std::string& sheetName,
                                         std::string* error);
    ~TXlsBook() override;
    std::string className() const override { return "TXLSBOOK"; }

    // ---- styles ---------------------------------------------------------------------
    // Every cell of the range (made when missing).
    void Format(int row1, int col1, int row2, int col2, const Change& change);
    // Whole columns: their cells, and the style that their new cells take.
    void FormatColumns(int col1, int col2, const Change& change);
    // The whole sheet: every cell, every column, and the style of new cells.
    void FormatSheet(const Change& change);
    // The font of every cell of the sheet.
    void SetFont(const std::string& face, double size);
    void RangeFont(int row, int c1, int c2, const std::string& face, double size);
    // A line along one side of the range: every cell along that side gets it.
    void EdgeLine(int row1, int col1, int row2, int col2, Edge edge, Weight weight);
    void ThickEdge(int row1, int col1, int row2, int col2, Edge edge) { EdgeLine(row1, col1, row2, col2, edge, Thick); }

    // ---- merged ranges ------------------------------------------------------------------
    // Merges the range into one cell (that of its top left corner); a range
    // merged before is left as it is (merged once). One cell is not merged.
    // True when the range was merged now.
    bool Merge(int row1, int col1, int row2, int col2);
    // Merges columns c1 to c2 of the row and centres them (merged once).
    void MergeCentred(int row, int c1, int c2);

    // ---- values ---------------------------------------------------------------------------
    void Text(int row, int col, const std::string& text, Align align = General);
    // A number with its number format, in red when asked.
    void Number(int row, int col, double value, const std::string& format, bool red);
    // A value as it is, in the cell's style: a text, a number, a logical, a
    // date or a date and time (those in the day/month/year format unless the
    // cell has a number format of its own). Nothing (or any other value)
    // empties the cell and keeps its style.
    void Put(int row, int col, const rt::Value& value);
    // A formula ("=" and the expression) with the result it has when written.
    void Formula(int row, int col, const std::string& formula, double result);
    // The number a cell holds (a formula's result); 0 for any other cell.
    double NumberAt(int row, int col) const;

    // ---- rows, columns, the page -----------------------------------------------------------
    void ColumnWidth(int col, double width);
    // The width the column's contents need, in characters of the sheet's
    // standard digit: its widest cell as written, merged cells left out, in
    // its font. 0 when no cell of the column holds anything.
    double FitWidth(int col) const;
    void RowHeight(int row, double points);
    // The row's height: the one set, else the height the row's fonts give.
    double RowHeightOf(int row) const;
    // Selects the whole row and freezes the panes there: the rows above it stay in view.
    void FreezeAtRow(int row);
    // The rows printed at the top of every page.
    void RepeatRows(int first, int last);
    void PrintArea(int row1, int col1, int row2, int col2);
    // The page header and footer, in the spreadsheet's header codes ("&L",
    // "&C", "&R", fonts and sizes); Windows-1252.
    void Header(const std::string& codes);
    void Footer(const std::string& codes);

    // Writes the file; false with the library's (or the file system's) reason.
    bool Close(std::string* error);
    std::string file() const { return file_; }

    // The height of a row whose tallest font has this size, in points.
    static double heightForFont(double size);

private:
    enum class Kind { Blank, Text, Number, Logical, Formula };
    struct Cell {
        Kind kind = Kind::Blank;
        std::string text;   // UTF-8; a formula's expression
        double number = 0;  // a number, a logical (1 or 0), a formula's result
        int style = 0;      // in styles_
    };

    using RowCells = std::vector<std::pair<int, Cell>>;   // by column, ascending

    int intern(const Style& s);
    int restyled(int style, const Change& change);
    int baseStyle(int col) const;   // the column's style, else the sheet's
    // The cell at (row, col), made blank in its column's style when new.
    Cell& cell(int row, int col);
    // The cell at (row, col) when there is one.
    const Cell* find(int row, int col) const;
    bool fresh(int row, int col) const { return find(row, col) == nullptr; }
    // Every cell, row by row and in each row column by column.
    template <class F> void eachCell(F&& f)
    {
        for (std::size_t r = 0; r < rows_.size(); ++r)
            for (auto& [col, c] : rows_[r]) f(int(r), col, c);
    }
    bool inMergedRange(int row, int col) const;
    bool write(std::string* error);

    lxw_workbook* book_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    std::string file_, temp_;
    // The sheet as it is built: by row number, each row's cells in column
    // order (a sheet is filled row by row, left to right, so that a new cell
    // mostly goes at the end of its row), their styles interned, written out
    // in one pass by Close.
    std::vector<RowCells> rows_;
    std::vector<Style> styles_;
    std::map<Style, int> styleIndex_;
    int sheetStyle_ = 0;
    std::map<int, int> columnStyles_;
    // The styles of new cells given an alignment or a number format, by the style they start from.
    std::map<std::pair<int, int>, int> aligned_;
    std::map<std::tuple<int, std::string, bool>, int> numbered_;
    std::map<int, double> widths_;
    std::map<int, double> heights_;
    std::set<std::array<int, 4>> merged_;   // first row, first column, last row, last column
    int mergedRows_ = 1;                     // the height of the tallest merged range
    int freezeRow_ = 0;
    std::pair<int, int> repeatRows_{0, 0};
    std::array<int, 4> printArea_{};
    std::string header_, footer_;
    bool closed_ = false;
};
using XlsBookP = std::shared_ptr<TXlsBook>;

// A range of a workbook's sheet: rows row1 to row2 of columns col1 to col2;
// rows 0: the whole columns; everything 0: the whole sheet.
class TXlsRange : public rt::Object {
public:
    static std::shared_ptr<TXlsRange> New(const XlsBookP& book, int row1, int col1, int row2, int col2);
    std::string className() const override { return "TXLSRANGE"; }
    void Format(const TXlsBook::Change& change) const;
    XlsBookP book;
    int row1 = 0, col1 = 0, row2 = 0, col2 = 0;
};

// The workbook file of a report: \TARVELON\TEMPORAL\ + its key + ".xlsx".
std::string reportWorkbookFile(const std::string& key);
// A workbook that cannot be made (EG_CREATE) or written (EG_WRITE) is a
// run-time error of the sub-system "XLSX" with the library's reason.
rt::Value raiseWorkbookError(int genCode, int subCode, const std::string& reason, const std::string& file,
                             const std::string& operation);

}  // namespace reports
