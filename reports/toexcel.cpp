// The spreadsheet export of a report: a workbook with the report's title
// rows, column titles, fonts, alignments, number formats, group captions and
// sub-totals, rules, page header and footer, print titles and print area.
//
// The reports of this program push their rows into the report while it
// prints (the body routine is the start action); the export writes the rows
// the report kept as they were pushed, and never runs the start action again
// (that would read the database once more and print every row twice). The
// values are taken as they are: texts as texts, numbers as numbers. The file
// is the report's workbook in \TARVELON\TEMPORAL, shown by the desktop's
// spreadsheet handler.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/guikit/guikit.h"
#include "platform/guikit/spreadsheet.h"
#include "platform/os/os.h"
#include "platform/runtime/error.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"
#include "reports/rcolumn.h"
#include "reports/report.h"
#include "reports/reportvars.h"
#include "reports/rgroup.h"
#include "reports/rline.h"
#include "reports/xlsbook.h"

using reports::TXlsBook;
using reports::TXlsRange;
using reports::XlsBookP;
using reports::evalValue;
using reports::raiseWorkbookError;
using reports::reportWorkbookFile;
using reports::valueText;

namespace {

// Nil until the spreadsheet application was looked for in vain; then false.
rt::Value spreadsheetMissing;

// The header and footer of a sheet hold at most this many characters, codes included.
constexpr std::size_t kHeaderLimit = 255;

TXlsBook::Align alignOfPad(int pad)
{
    return pad == 3 ? TXlsBook::Centre : pad == 2 ? TXlsBook::Right : TXlsBook::Left;
}

int fontIndexOf(const rt::Value& bFont)
{
    const rt::Value v = evalValue(bFont);
    return v.isNumber() ? int(v.number()) : 1;
}

// A report font's height in points: device pixels back to points.
double pointsOf(const gui::FontP& font, double nLogPixY)
{
    if (!font || nLogPixY <= 0) return 0;
    return std::fabs(double(font->height)) * 72.0 / nLogPixY;
}

bool emptyValue(const rt::Value& v)
{
    switch (v.type()) {
    case rt::Value::Type::Nil: return true;
    case rt::Value::Type::Text: return rt::alltrim(v.text()).empty();
    case rt::Value::Type::Number: return v.number() == 0;
    case rt::Value::Type::Logical: return !v.logical();
    case rt::Value::Type::Date: return v.date() == 0;
    case rt::Value::Type::Array: return v.len() == 0;
    default: return false;
    }
}

// The sheet's name of a column: A to Z, AA ...
std::string columnName(int col)
{
    std::string name;
    for (; col > 0; col = (col - 1) / 26) name.insert(name.begin(), char('A' + (col - 1) % 26));
    return name;
}

// The report's key names its workbook, as it names the driver's.
std::string workbookKey()
{
    const rt::Value* key = reports::REPO_CARC.find();
    if (key && key->isText() && !rt::alltrim(key->text()).empty()) return key->text();
    return "REPORTE";
}

// One export: the report's kept rows into the workbook's sheet.
class Export {
public:
    Export(TReport& report, XlsBookP book, rt::Value bProgress)
        : rep_(report), book_(std::move(book)), progress_(std::move(bProgress)),
          self_(rt::Value::object(report.shared_from_this())), n_(int(report.aColumns.size()))
    {
    }

    void run()
    {
        setUp();
        columnTitles();
        rows();
        totals();
        fitColumns();
        book_->PrintArea(first_, 1, r_, n_);
        titleRows();
    }

private:
    struct Group {
        rt::Value value;
        bool hasValue = false;
        rt::Value footer;   // the pending footer text
        int firstRow = 0;   // the sheet row where its data began; 0: none
    };

    rt::Value range(int row1, int col1, int row2, int col2) const
    {
        return rt::Value::object(TXlsRange::New(book_, row1, col1, row2, col2));
    }
    void font(int row1, int col1, int row2, int col2, int index)
    {
        rep_.xlSetFont(range(row1, col1, row2, col2), rep_.font(index));
    }
    const TRColumn& column(int c) const { return *rep_.aColumns[std::size_t(c - 1)]; }

    // The sheet's font and alignment, the page header and footer, the columns' own fonts and widths.
    void setUp()
    {
        rep_.xlSetFont(range(0, 0, 0, 0), rep_.font(1));
        book_->FormatSheet([](TXlsBook::Style& s) { s.alignTop = true; });
        stdHeight_ = book_->RowHeightOf(1);
        const rt::Value pageSetup = rt::Value::object(book_);
        rep_.xlHeader(pageSetup);
        rep_.xlFooter(pageSetup);

        for (int c = 1; c <= n_; ++c) {
            const TRColumn& col = column(c);
            dataFont_.push_back(fontIndexOf(col.bDataFont));
            if (dataFont_.back() > 1) font(0, c, 0, c, dataFont_.back());
            if (col.lMemo || col.lImage) book_->ColumnWidth(c, col.nSize != 0 ? col.nSize : 20);
            if (col.lMemo) book_->FormatColumns(c, c, [](TXlsBook::Style& s) { s.wrap = true; });
            titleLines_ = std::max(titleLines_, int(col.aTitle.size()));
            if (col.lTotal && firstTotal_ == 0) firstTotal_ = c;
        }
        dataLines_ = int(std::max<std::size_t>(rep_.oPushed.lines(), 1));
        captionCol_ = firstTotal_ > 1 ? firstTotal_ - 1 : firstTotal_ == 1 ? 1 : n_;
        groups_.resize(rep_.aGroups.size());

        r_ = int(rep_.oTitle ? rep_.oTitle->aLine.size() : 0) + 1;
        book_->EdgeLine(r_, 1, r_, n_, TXlsBook::EdgeTop, TXlsBook::Medium);
    }

    // The column titles between their rules, the empty row, the columns' alignments and formats.
    void columnTitles()
    {
        for (int k = 1; k <= titleLines_; ++k) {
            for (int c = 1; c <= n_; ++c) {
                const TRColumn& col = column(c);
                const rt::Value v = k <= int(col.aTitle.size()) ? evalValue(col.aTitle[std::size_t(k - 1)]) : rt::Value();
                const int titleFont = fontIndexOf(col.bTitleFont);
                if (titleFont != dataFont_[std::size_t(c - 1)]) font(r_, c, r_, c, titleFont);
                book_->Put(r_, c, v);
            }
            ++r_;
        }
        book_->EdgeLine(r_ - 1, 1, r_ - 1, n_, TXlsBook::EdgeBottom, TXlsBook::Thin);
        ++r_;   // one empty row
        // The titles down to the empty row are printed on every page; the
        // first data row is not among them, so that it prints once.
        book_->RepeatRows(1, r_ - 1);

        for (int c = 1; c <= n_; ++c) {
            const TRColumn& col = column(c);
            const TXlsBook::Align align = alignOfPad(col.nPad);
            book_->FormatColumns(c, c, [align](TXlsBook::Style& s) { s.align = align; });
            const rt::Value v = firstData(c);
            if (v.isText()) {
                book_->FormatColumns(c, c, [](TXlsBook::Style& s) { s.numFormat = "@"; });
            } else if (v.isNumber()) {
                const std::string picture = col.aPicture.empty() ? "" : col.aPicture.front();
                const std::string format = picture.empty() ? "##0" : gui::DBF2EXCELNUMFORMAT(picture);
                book_->FormatColumns(c, c, [&format](TXlsBook::Style& s) {
                    s.numFormat = format;
                    s.align = TXlsBook::Right;
                });
            } else if (v.isDate() || v.isDateTime()) {
                book_->FormatColumns(c, c, [](TXlsBook::Style& s) { s.align = TXlsBook::Right; });
            }
        }
    }

    // The first data line of a column: as the first row was pushed, else as the column holds it.
    rt::Value firstData(int c) const
    {
        const auto& p = rep_.oPushed;
        if (p.size() > 0 && std::size_t(c) <= p.columns()) return p.cell(0, std::size_t(c - 1), 0);
        const TRColumn& col = column(c);
        return col.aData.empty() ? rt::Value() : evalValue(col.aData.front());
    }

    const rt::Value& groupValue(std::size_t row, std::size_t g, std::size_t which) const
    {
        return rep_.oPushed.groupValue(row, g, which);
    }

    static bool sameValue(const rt::Value& a, const rt::Value& b)
    {
        if (a.type() != b.type()) return false;
        switch (a.type()) {
        case rt::Value::Type::Nil: return true;
        case rt::Value::Type::Text: return a.text() == b.text();
        case rt::Value::Type::Number: return a.number() == b.number();
        case rt::Value::Type::Date: return a.date() == b.date();
        case rt::Value::Type::DateTime: return a.dateTime() == b.dateTime();
        case rt::Value::Type::Logical: return a.logical() == b.logical();
        default: return a.object() == b.object();
        }
    }

    // A caption or footer row of group g (0-based) at the current row.
    void groupRow(std::size_t g, const rt::Value& text, const rt::Value& bFont)
    {
        if (captionCol_ > 1) book_->Merge(r_, 1, r_, captionCol_);
        const int indent = int(g);
        book_->Format(r_, 1, r_, captionCol_, [indent](TXlsBook::Style& s) { s.indent = indent; });
        const int f = fontIndexOf(bFont);
        if (n_ > 0 && f != dataFont_[0]) font(r_, 1, r_, captionCol_, f);
        book_->Put(r_, 1, text);
    }

    // SUBTOTAL of a total column's cells from row `from` to row `to` (with
    // the value it has now: the data cells' numbers, without the sub-totals
    // of groups inside it, which SUBTOTAL does not count).
    void subtotal(int c, int from, int to)
    {
        const TRColumn& col = column(c);
        const int totalFont = fontIndexOf(col.bTotalFont);
        if (totalFont != dataFont_[std::size_t(c - 1)]) font(r_, c, r_, c, totalFont);
        if (to < from) {
            book_->Put(r_, c, rt::Value(0));   // nothing to add up
            return;
        }
        double sum = 0;
        for (int row = from; row <= to; ++row)
            if (!std::binary_search(subtotalRows_.begin(), subtotalRows_.end(), row)) sum += book_->NumberAt(row, c);
        const std::string cells = columnName(c) + std::to_string(from) + ":" + columnName(c) + std::to_string(to);
        book_->Formula(r_, c, "=" + gui::EXCELTRANSLATE("SUBTOTAL(9," + cells + ")"), sum);
    }

    void footerRow(std::size_t g, int lastData)
    {
        Group& grp = groups_[g];
        groupRow(g, grp.footer, rep_.aGroups[g]->bFootFont);
        for (int c = 1; c <= n_; ++c)
            if (column(c).lTotal) subtotal(c, grp.firstRow, lastData);
        subtotalRows_.push_back(r_);
        ++r_;
        grp.firstRow = 0;
    }

    // The groups at a record: footers of the groups it ends, captions of those it starts.
    void groupBreaks(std::size_t row)
    {
        const int lastData = r_ - 1;
        for (std::size_t g = groups_.size(); g-- > 0;) {
            Group& grp = groups_[g];
            const rt::Value& key = groupValue(row, g, 0);
            if (grp.hasValue && sameValue(grp.value, key)) continue;
            if (grp.hasValue) footerRow(g, lastData);
            grp.value = key;
            grp.hasValue = true;
        }
        for (std::size_t g = 0; g < groups_.size(); ++g) {
            if (groups_[g].firstRow != 0) continue;
            groupRow(g, groupValue(row, g, 1), rep_.aGroups[g]->bHeadFont);
            ++r_;
        }
        for (auto& grp : groups_)
            if (grp.firstRow == 0) grp.firstRow = r_;
    }

    // The kept rows, record by record.
    void rows()
    {
        first_ = r_;
        const auto& p = rep_.oPushed;
        const std::size_t columns = std::min<std::size_t>(p.columns(), std::size_t(n_));
        for (std::size_t row = 0; row < p.size(); ++row) {
            if (!groups_.empty() && p.groups() == groups_.size()) groupBreaks(row);
            double heightRead = 0;
            for (int j = 1; j <= dataLines_; ++j) {
                for (std::size_t c = 0; c < columns; ++c) {
                    const TRColumn& col = *rep_.aColumns[c];
                    if (col.lImage) continue;
                    rt::Value v = std::size_t(j) <= p.lines() ? p.cell(row, c, std::size_t(j - 1)) : rt::Value();
                    if (p.withFonts()) {
                        const int f = p.font(row, c);
                        if (f != dataFont_[c]) font(r_, int(c + 1), r_, int(c + 1), f);
                    }
                    book_->Put(r_, int(c + 1), v);
                }
                if (dataLines_ > 1) {
                    if (j == 1) {
                        heightRead = book_->RowHeightOf(r_);
                        book_->RowHeight(r_, stdHeight_);
                    }
                    if (j == dataLines_) {
                        for (int c = 1; c <= n_; ++c)
                            if (column(c).lMemo) book_->Merge(r_ - dataLines_ + 1, c, r_, c);
                        if (heightRead > dataLines_ * stdHeight_)
                            book_->RowHeight(r_, heightRead - (dataLines_ - 1) * stdHeight_);
                    }
                }
                ++r_;
            }
            // The footers the groups would show if they ended here.
            for (std::size_t g = 0; g < groups_.size() && p.groups() == groups_.size(); ++g)
                groups_[g].footer = groupValue(row, g, 2);
            // The next record.
            ++counter_;
            if (counter_ % 100 == 0 && progress_.isAction()) progress_.call({rt::Value(double(counter_)), self_});
        }
        // The groups still open end after the last record.
        const int lastData = r_ - 1;
        for (std::size_t g = groups_.size(); g-- > 0;)
            if (groups_[g].hasValue) footerRow(g, lastData);
    }

    // The totals row and the rules that close the rows.
    void totals()
    {
        const bool anyTotal = firstTotal_ != 0;
        if (anyTotal) {
            for (int c = 1; c <= n_; ++c)
                if (column(c).lTotal) subtotal(c, first_, r_ - 1);
            book_->EdgeLine(r_, 1, r_, n_, TXlsBook::EdgeTop, TXlsBook::Thin);
        }
        book_->EdgeLine(r_, 1, r_, n_, TXlsBook::EdgeBottom, TXlsBook::Medium);
    }

    // The spreadsheet's auto-fit: each column as wide as its contents.
    void fitColumns()
    {
        for (int c = 1; c <= n_; ++c) {
            const TRColumn& col = column(c);
            if (col.lMemo || col.lImage) continue;
            const double width = book_->FitWidth(c);
            if (width > 0) book_->ColumnWidth(c, width);
        }
    }

    // The report's title lines, one merged row each.
    void titleRows()
    {
        if (!rep_.oTitle) return;
        const TRLine& title = *rep_.oTitle;
        for (std::size_t k = 1; k <= title.aLine.size(); ++k) {
            const int row = int(k);
            book_->Merge(row, 1, row, n_);
            rt::Value v = evalValue(title.aLine[k - 1]);
            // As the page shows the line: without the blanks at its ends and
            // without the big title's marker, which is the printer's business.
            if (v.isText()) v = rt::Value(rt::alltrim(rt::strtran(v.text(), "@AB", "")));
            const int pad = k <= title.aPad.size() ? title.aPad[k - 1] : 1;
            const TXlsBook::Align align = pad == 2 ? TXlsBook::Right : pad == 3 ? TXlsBook::Centre : TXlsBook::Left;
            book_->Format(row, 1, row, n_, [align](TXlsBook::Style& s) { s.align = align; });
            book_->Put(row, 1, v);
            font(row, 1, row, n_, k <= title.aFont.size() ? fontIndexOf(title.aFont[k - 1]) : 1);
        }
    }

    TReport& rep_;
    XlsBookP book_;
    rt::Value progress_, self_;
    int n_;
    int r_ = 1, first_ = 1;
    std::vector<int> dataFont_;
    int titleLines_ = 0, dataLines_ = 1, firstTotal_ = 0, captionCol_ = 1;
    double stdHeight_ = 15;
    std::vector<Group> groups_;
    std::vector<int> subtotalRows_;   // rising
    long counter_ = 0;
};

// The three sections of a page header or footer, line by line, in codes.
void setSections(TReport& report, const TRLine& lines, const XlsBookP& book, bool header)
{
    if (lines.aLine.size() == 1 && emptyValue(evalValue(lines.aLine.front()))) return;
    // Left, right and centre, as the alignment codes 1, 2 and 3 number them.
    std::vector<std::string> sections[3];
    for (std::size_t i = 0; i < lines.aLine.size(); ++i) {
        const int pad = i < lines.aPad.size() ? lines.aPad[i] : 1;
        const int fontIndex = i < lines.aFont.size() ? fontIndexOf(lines.aFont[i]) : 1;
        const std::string line = XLHEADERLINE(lines.aLine[i], report.font(fontIndex), report.nLogPixY);
        if (!line.empty()) sections[pad == 2 ? 1 : pad == 3 ? 2 : 0].push_back(line);
    }
    auto compose = [&] {
        std::string codes;
        const char* marks[3] = {"&L", "&R", "&C"};
        // The spreadsheet reads them left, centre, right.
        for (int s : {0, 2, 1}) {
            std::string text;
            for (const auto& l : sections[s]) text += l;
            // The line break that starts every line's text is not wanted at the section's top.
            if (!text.empty()) codes += marks[s] + text.substr(1);
        }
        return codes;
    };
    std::string codes = compose();
    // What does not fit goes, the last line of the longest section first.
    while (codes.size() > kHeaderLimit) {
        auto longest = std::max_element(std::begin(sections), std::end(sections),
                                        [](const auto& a, const auto& b) { return a.size() < b.size(); });
        if (longest->empty()) break;
        longest->pop_back();
        codes = compose();
    }
    if (header) book->Header(codes);
    else book->Footer(codes);
}

}  // namespace

void reports::forgetSpreadsheetMissing() { spreadsheetMissing = rt::Value(); }

std::string XLHEADERLINE(const rt::Value& bLine, const gui::FontP& oFont, double nLogPixY)
{
    ROUTINE(bLine, oFont, nLogPixY);
    const rt::Value v = evalValue(bLine);
    if (emptyValue(v) || !oFont) return "";
    std::string text = valueText(v);
    // An ampersand of the text is no code.
    text = rt::strtran(text, "&", "&&");
    std::string style = rt::ltrim(std::string(oFont->bold ? "Bold" : "") + (oFont->italic ? " Italic" : ""));
    if (style.empty()) style = "Normal";
    const std::string fontCode = "&\"" + oFont->face + "," + style + "\"";
    const std::string sizeCode = "&" + std::to_string(long(std::lround(pointsOf(oFont, nLogPixY))));
    // The size's digits would run into a text that starts with a digit: then
    // the size comes before the font.
    const bool digitFirst = !text.empty() && text[0] >= '0' && text[0] <= '9';
    return "\n" + (digitFirst ? sizeCode + fontCode : fontCode + sizeCode) + text;
}

void TReport::xlSetFont(const rt::Value& oRange, const gui::FontP& oFont)
{
    ROUTINE(oRange, oFont);
    auto range = oRange.as<TXlsRange>();
    if (!range || !oFont) return;
    const std::string face = rt::cp1252ToUtf8(oFont->face);
    // Points to the nearest half point, as the spreadsheet offers them.
    const double size = std::round(pointsOf(oFont, nLogPixY) * 2) / 2;
    const bool bold = oFont->bold, italic = oFont->italic, underline = oFont->underline;
    range->Format([&](TXlsBook::Style& s) {
        s.face = face;
        if (size > 0) s.size = size;
        s.bold = bold;
        s.italic = italic;
        s.underline = underline;
    });
}

void TReport::xlHeader(const rt::Value& oPageSetup)
{
    ROUTINE(oPageSetup);
    if (auto book = oPageSetup.as<TXlsBook>(); book && oHeader) setSections(*this, *oHeader, book, true);
}

void TReport::xlFooter(const rt::Value& oPageSetup)
{
    ROUTINE(oPageSetup);
    if (auto book = oPageSetup.as<TXlsBook>(); book && oFooter) setSections(*this, *oFooter, book, false);
}

rt::Value TReport::ToExcel(const rt::Value& bProgress)
{
    ROUTINE(bProgress);
    const rt::Value progress = bProgress.isNil() ? bExcelProgress : bProgress;
    const rt::Value self = rt::Value::object(shared_from_this());
    // Known to be missing: false at once, without a word.
    if (spreadsheetMissing.isLogical() && !spreadsheetMissing.logical()) return rt::Value(false);
    // The report's own export replaces this one.
    if (bToExcel.isAction()) {
        bToExcel.call({self, progress});
        return {};
    }
    // The spreadsheet application: the desktop's handler.
    gui::CursorWait();
    const bool reached = gui::EXCELOBJ();
    gui::CursorArrow();
    if (!reached) {
        spreadsheetMissing = rt::Value(false);
        gui::MsgAlert("Excel no ha sido instalado", "Alerta");
        return self;
    }
    if (aColumns.empty()) return {};
    const std::string file = reportWorkbookFile(workbookKey());
    std::string reason;
    auto book = TXlsBook::New(os::resolve(file), "Hoja1", &reason);
    if (!book) {
        raiseWorkbookError(rt::EG_CREATE, 1, reason, file, "TOEXCEL");
        return {};
    }
    Export(*this, book, progress).run();
    // Written whole, then shown.
    if (!book->Close(&reason)) {
        raiseWorkbookError(rt::EG_WRITE, 2, reason, file, "TOEXCEL");
        return {};
    }
    os::openWithDesktop(file);
    return {};
}
