// The workbook of the spreadsheet destination: one sheet whose cells, merged
// ranges, borders, column widths and frozen panes the row functions set, and
// which is written to its file (a temporary name in the same folder, renamed
// when complete) when it is closed. Rows and columns are 1-based, as the
// sheet shows them (column 1 is A); texts are Windows-1252 and are always
// stored as texts, never as formulas.
#pragma once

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

class TXlsBook : public rt::Object {
public:
    enum Align { GENERAL = 0, LEFT = 1, RIGHT = 2, CENTRE = 3 };
    enum Edge { EDGE_TOP = 1, EDGE_BOTTOM = 2, EDGE_LEFT = 4, EDGE_RIGHT = 8 };

    // A workbook to be written to hostFile, with one sheet of that name.
    // nullptr, with the library's reason, when it cannot be made.
    static std::shared_ptr<TXlsBook> New(const std::string& hostFile, const std::string& sheetName,
                                         std::string* error);
    ~TXlsBook() override;
    std::string className() const override { return "TXLSBOOK"; }

    // The font of every cell of the sheet.
    void SetFont(const std::string& face, double size);
    void ColumnWidth(int col, double width);
    // Merges columns c1 to c2 of the row and centres them; a range merged
    // before is left as it is (merged once).
    void MergeCentred(int row, int c1, int c2);
    void RangeFont(int row, int c1, int c2, const std::string& face, double size);
    // A thick continuous edge of the range: every cell along that side gets it.
    void ThickEdge(int row1, int col1, int row2, int col2, Edge edge);
    void Text(int row, int col, const std::string& text, Align align = GENERAL);
    // A number with its number format, in red when asked.
    void Number(int row, int col, double value, const std::string& format, bool red);
    // Selects the whole row and freezes the panes there: the rows above it stay in view.
    void FreezeAtRow(int row);

    // Writes the file; false with the library's (or the file system's) reason.
    bool Close(std::string* error);
    std::string file() const { return file_; }

private:
    struct Style {
        std::string face;
        double size = 0;
        int align = GENERAL;
        unsigned edges = 0;
        std::string numFormat;
        bool red = false;
        bool operator<(const Style& o) const
        {
            return std::tie(face, size, align, edges, numFormat, red) <
                   std::tie(o.face, o.size, o.align, o.edges, o.numFormat, o.red);
        }
    };
    enum class Kind { BLANK, TEXT, NUMBER };
    struct Cell {
        Kind kind = Kind::BLANK;
        std::string text;   // UTF-8
        double number = 0;
        int style = 0;      // in styles_
    };

    Style plainStyle(int align = GENERAL) const;   // the sheet's font
    int intern(const Style& s);
    // The cell at (row, col), made blank in the sheet's font when new.
    Cell& cell(int row, int col);
    template <class Change> void restyle(Cell& c, Change change);
    bool write(std::string* error);

    lxw_workbook* book_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    std::string file_, temp_;
    std::string face_ = "Calibri";
    double size_ = 11;
    // The sheet as it is built: cells in row and column order, their styles
    // interned, written out in one pass by Close.
    std::map<std::pair<int, int>, Cell> cells_;
    std::vector<Style> styles_;
    std::map<Style, int> styleIndex_;
    int plain_[4] = {-1, -1, -1, -1};            // the sheet's font with each alignment
    std::map<std::pair<std::string, bool>, int> numberStyles_;
    std::map<int, double> widths_;
    std::set<std::tuple<int, int, int>> merged_;  // row, first and last column
    int freezeRow_ = 0;
    bool closed_ = false;
};
using XlsBookP = std::shared_ptr<TXlsBook>;
