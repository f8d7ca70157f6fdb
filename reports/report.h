// The list-report engine: a report owns an output device, its columns, the
// page header, report title and page footer line sets, device fonts and
// pens, and the drawing position. It lays the report out for its device,
// breaks it into pages with the title block and column titles at the top of
// every page, and prints the rows its caller pushes one at a time.
//
// Positions and sizes are device units: printer pixels, or characters and
// lines on the text-file device. Actions (the b... slots) are rt actions
// called with the report (groups' actions with the group).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/guikit/printing.h"
#include "platform/runtime/value.h"
#include "reports/pushedrows.h"

class TRLine;
class TRColumn;
class TRGroup;

class TReport : public rt::Object, public std::enable_shared_from_this<TReport> {
public:
    // The arguments of New, in their order; each may be left out.
    struct NewArgs {
        rt::Array aTitle{};               // not used: the title lines are REPO_ATDR
        rt::Array aHead{}, aFoot{};       // actions (or values) giving the lines' texts
        std::vector<gui::FontP> aFont{};  // heights in points
        std::vector<gui::PenP> aPen{};    // widths in points
        bool lSummary = false;
        std::string cRptFile{}, cResName{};
        bool lPrinter = false, lScreen = false;
        std::string cFile{};              // a name selects the text-file device
        gui::ReportDeviceP oDevice{};
        std::string cName{};
        std::string cTFmt = "CENTER", cHFmt = "LEFT", cFFmt = "LEFT";
    };
    static std::shared_ptr<TReport> New(const NewArgs& a);
    static std::shared_ptr<TReport> New();
    std::string className() const override { return "TREPORT"; }

    // ---- data, in slot order ----
    gui::ReportDeviceP oDevice;
    std::shared_ptr<TRLine> oTitle, oHeader, oFooter;
    rt::Value oRptWnd;
    gui::BrushP oShdBrush;
    gui::PenP oPenHorz;
    std::vector<std::shared_ptr<TRGroup>> aGroups;
    std::vector<std::shared_ptr<TRColumn>> aColumns;
    std::vector<gui::FontP> aFont;             // [0] standard font, [1] big-title font
    std::vector<double> aCols;
    std::vector<rt::Array> aText;              // per column its nMaxTitle title lines
    std::vector<rt::Array> aData;              // per column its nMaxData data lines
    std::vector<gui::PenP> aPen;
    std::vector<double> aDataHeight;           // per data line
    std::vector<long long> aClrText;           // per font
    rt::Value bFor, bWhile, bInit, bEnd;
    rt::Value bStartLine, bEndLine, bStartPage, bEndPage, bStartGroup, bEndGroup;
    rt::Value bSkip, bStdFont, bPreview, bChange;
    rt::Value bPostEnd, bPostPage, bPostGroup, bStartRecord;
    rt::Value bToExcel, bExcelProgress;
    std::string cRptFile, cResName, cFile, cName;
    std::string cPageTotal, cGrandTotal;
    std::string cCharPattern = "B";
    double nWidth = 0, nHeight = 0;
    double nMargin = 0;
    double nRow = 0;
    int nPage = 0;
    int nMaxTitle = 0, nMaxData = 0;
    double nSeparator = 0;
    double nLeftMargin = 0, nRightMargin = 0, nTopMargin = 0, nDnMargin = 0;
    double nTitleRow = 0, nBottomRow = 0, nStdLineHeight = 0, nRptWidth = 0;
    double nLogPixX = 0, nLogPixY = 0;
    double nFirstdrow = 0, nLastdrow = 0, nTitleHeight = 0;
    int nCounter = 0;
    int nTotalLine = 2, nGroupLine = 1;
    int nTitleUpLine = 0, nTitleDnLine = 0;
    long long nClrShadow = 12632256;
    int nDataLine = 1;
    rt::Value hOldRes;
    bool lSummary = false;
    bool lTotal = false, lShadow = false, lGrid = false;
    bool lFinish = false, lStable = false, lGroup = false;
    bool lPrinter = false, lScreen = false;
    bool lFirstRow = true, lCreated = false, lBreak = false;
    bool lJoin = false, lSeparator = false, lBoxOnTotal = false;
    bool lAutoLand = true, lIsNarrow = false, lNoCancel = false, lPageTotal = true;
    int nMemoLines = 0;
    int nStretchCol = 0;
    rt::Value Cargo;

    // ---- methods, in slot order ----
    void AddColumn(const std::shared_ptr<TRColumn>& oColumn);
    void DelColumn(int n);
    std::shared_ptr<TRColumn> InsColumn(const std::shared_ptr<TRColumn>& oColumn, int n);
    void AddGroup(const std::shared_ptr<TRGroup>& oGroup);
    void DelGroup(int n);
    void Stabilize();
    rt::Value Skip(int n = 1);
    void Imprimir();
    void Init();
    void End();
    void StartLine(std::optional<double> nHeight = {}, bool lSeparator = false);
    void EndLine(std::optional<double> nHeight = {});
    void StartGroup(int n);
    void EndGroup(int n);
    void StartPage();
    void EndPage();
    bool NeedNewPage() const { return nRow >= nBottomRow; }
    void NewLine(std::optional<double> nHeight = {});
    void BackLine(int n = 1);
    void ColTitle();
    void TotalLine(int nLines = 0, int nPos = 0);
    void PageTotal();
    struct Actions {
        rt::Value bFor, bWhile, bInit, bEnd, bStartPage, bEndPage, bStartGroup, bEndGroup, bStartLine, bEndLine,
            bChange, bPostEnd, bPostPage, bPostGroup;
    };
    void Activate(const Actions& a);
    void Activate();
    void Play();
    void Margin(double nValue = 0.2, int nType = 1, int nScale = 1);
    void Say(int nCol = 1, const rt::Value& xText = "", int nFont = 1, int nPad = 1, std::optional<double> nRow = {});
    void SayBitmap(double nRow = 0.2, double nCol = 0.2, const rt::Value& cBitmap = {}, double nWidth = 1,
                   double nHeight = 1, int nScale = 1, int nAlpha = 255);
    void Box(double nTop = 0.2, double nLeft = 0.2, double nBottom = 5, double nRight = 5, int nPen = 1,
             int nScale = 1);
    void Line(double nTop = 0.2, double nLeft = 0.2, double nBottom = 5, double nRight = 5, int nPen = 1,
              int nScale = 1);
    void Shadow(double nHeight);
    void Grid(std::optional<double> nHeight = {}, std::optional<double> nRow = {}, const std::string& cChar = "\xB3");
    void Separator(int nPen = 1, std::optional<double> nRow = {});
    void CellView();
    double PhyWidth(int nUnit = 1);
    double PhyHeight(int nUnit = 1);
    rt::Value SetTxtColor(std::optional<long long> nColor, int nIndex);
    void SetShdColor(long long nColor);
    void SetPenColor(std::optional<long long> nColor);
    // The spreadsheet export (toexcel.cpp): a workbook of the rows the report
    // printed. False when the spreadsheet application is known to be
    // missing, the report when it cannot be reached now, nothing otherwise.
    rt::Value ToExcel(const rt::Value& bProgress = {});
    // oRange: a range of the export's sheet (TXlsRange); oFont: a report font.
    void xlSetFont(const rt::Value& oRange, const gui::FontP& oFont);
    // oPageSetup: the export's workbook (TXlsBook).
    void xlHeader(const rt::Value& oPageSetup);
    void xlFooter(const rt::Value& oPageSetup);

    // Every row the report printed, as it was pushed to it: the spreadsheet
    // export writes these instead of running the start action again. Kept
    // only on the graphic devices: a report to a text file keeps none.
    reports::PushedRows oPushed;

    // ---- for the report's own parts ----
    bool graphic() const { return lScreen || lPrinter; }     // lines with pens, not characters
    const gui::FontP& font(int index) const;                 // 1-based; out of range: font 1
    long long textColour(int index) const;                   // aClrText of that font
    int stdFont() const;                                     // bStdFont's answer
    gui::PenP pen(int index) const;                          // 1-based; nullptr when none

private:
    void releaseDrawingObjects();
    void keepPushedRow();
    bool laidOut_ = false;   // a layout has been completed (Margin asks for another, the pages go on)
    bool ended_ = false;
};
using ReportP = std::shared_ptr<TReport>;

namespace reports {

// An action's value: actions are called with the arguments, anything else is
// its own value.
rt::Value evalValue(const rt::Value& v, rt::Args args = {});
// A value as the devices write it: texts as they are, numbers through their
// width and decimals, dates as the date format shows them, logicals T or F.
std::string valueText(const rt::Value& v);
// For tests: forgets that the spreadsheet application was found missing.
void forgetSpreadsheetMissing();

}  // namespace reports

// One section line of a spreadsheet page header or footer: a line break, the
// font and size codes of oFont (a report font, of nLogPixY pixels per inch)
// and the text of bLine; an empty text when bLine gives nothing.
std::string XLHEADERLINE(const rt::Value& bLine, const gui::FontP& oFont, double nLogPixY);
