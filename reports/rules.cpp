// The report's rules, totals, grid, shadow and separators, its free drawing
// on the page, and the small settings that steer them. Every rule and grid
// has a graphic form (lines drawn with pens) and a text form (characters on
// the text-file device, whose box-drawing bytes reach the file unchanged).
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/guikit/units.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"
#include "reports/rcolumn.h"
#include "reports/report.h"

using reports::valueText;

namespace {

// Text-device characters of a rule: the grid bar meeting it and its two ends.
struct RuleChars {
    char bar, left, right;
};

// Kind 1 selects the single-rule characters and any other kind the double ones. Positions 0, 1 and
// 2 each pick a set, and any other position falls to the set after the switch.
RuleChars ruleChars(int kind, int pos)
{
    if (kind == 1) {
        switch (pos) {
        case 0: return {'\xC1', '\xC0', '\xD9'};
        case 1: return {'\xC2', '\xDA', '\xBF'};
        case 2: return {'\xC5', '\xC3', '\xB4'};
        default: break;
        }
    } else {
        switch (pos) {
        case 0: return {'\xCF', '\xD4', '\xBE'};
        case 1: return {'\xD1', '\xD5', '\xB8'};
        case 2: return {'\xD8', '\xC6', '\xB5'};
        default: break;
        }
    }
    return {'\xB3', '\xC0', '\xD9'};
}

}  // namespace

// Only single (1) or double (2) rules are drawn. In text mode the rule is one text row: grid bars,
// then a run of '-' or '=' as wide as each column, then end characters where the outer columns
// have grids. That row advances nRow by one standard line.
void TReport::TotalLine(int nLines, int nPos)
{
    ROUTINE(nLines, nPos);
    if (nLines != 1 && nLines != 2) return;
    auto& dev = *oDevice;
    RuleChars c = ruleChars(nLines, nPos);
    if (!graphic()) {
        std::string dash(1, nLines == 1 ? '-' : '=');
        Grid(nStdLineHeight, nRow, std::string(1, c.bar));
        for (std::size_t i = 0; i < aColumns.size(); ++i)
            dev.SayRaw(nRow, aCols[i], rt::replicate(dash, std::size_t(std::max(0.0, aColumns[i]->nWidth))),
                       font(stdFont()));
        if (!aColumns.empty() && aColumns.front()->lGrid)
            dev.SayRaw(nRow, aCols.front() - 1, std::string(1, c.left), font(stdFont()));
        if (!aColumns.empty() && aColumns.back()->lGrid)
            dev.SayRaw(nRow, aCols.back() + aColumns.back()->nWidth, std::string(1, c.right), font(stdFont()));
        nRow += nStdLineHeight;
        return;
    }
    // With lJoin the lines overshoot each column by half the separator, so the rules of
    // neighbouring columns meet across the gap.
    double allowance = lJoin ? nSeparator / 2 : 0;
    // The band is ten pen widths. With pen width 1 the band is 10 and half is 5, so a single rule
    // lies at nRow+5. A double rule uses four 4 and six 6, giving lines at nRow+4 and nRow+6.
    // After drawing, nRow advances by the full band.
    double band = oPenHorz->width * 10;
    std::vector<double> ys;
    if (nLines == 1) {
        band = std::trunc(band);
        double half = std::trunc(band * 0.5);
        // Position 0 draws grid bars from the band's top down to the rule, position 1 from the
        // rule to the band's bottom, and position 2 across the whole band.
        if (nPos == 0) Grid(half, nRow);
        else if (nPos == 1) Grid(half, nRow + half);
        else if (nPos == 2) Grid(band, nRow);
        ys = {nRow + half};
    } else {
        double six = std::trunc(band * 0.6), four = std::trunc(band * 0.4);
        if (nPos == 0) Grid(six, nRow);
        else if (nPos == 1) Grid(six, nRow + four);
        else if (nPos == 2) Grid(band, nRow);
        ys = {nRow + four, nRow + six};
    }
    for (double y : ys)
        for (std::size_t i = 0; i < aColumns.size(); ++i)
            dev.Line(y, aCols[i] - allowance, y, aCols[i] + aColumns[i]->nWidth + allowance, oPenHorz);
    nRow += band;
}

void TReport::PageTotal()
{
    // Without totals, or when neither page totals nor the final total is due, only a closing rule
    // is drawn, and only if separators or join are on.
    if (!lTotal || (!lPageTotal && !lFinish)) {
        if (lSeparator || lJoin) TotalLine(nTotalLine, 0);
        return;
    }
    // With lBoxOnTotal the totals row is framed: a crossing rule, a grid row, the totals, then a
    // closing rule. Without it, only one rule above the totals is drawn.
    if (lBoxOnTotal) {
        TotalLine(nTotalLine, 2);
        Grid(nStdLineHeight);
    } else {
        TotalLine(nTotalLine, 0);
    }
    const std::string& caption = lFinish ? cGrandTotal : cPageTotal;
    if (!caption.empty() && !aCols.empty())
        oDevice->Say(nRow, aCols.front(), caption, font(stdFont()), 0, textColour(stdFont()), 2);
    // Each column prints its own total on the same row, and nRow advances once after all of them.
    for (std::size_t i = 0; i < aColumns.size(); ++i) aColumns[i]->SayTotal(nRow, aCols[i]);
    nRow += nStdLineHeight;
    if (lBoxOnTotal) TotalLine(nTotalLine, 0);
}

void TReport::Grid(std::optional<double> nHeight, std::optional<double> nRowAt, const std::string& cChar)
{
    ROUTINE(nHeight, nRowAt, cChar);
    // A missing height or row means the standard line height and the current row. Nothing is drawn
    // when grids are off or the height is zero.
    double h = nHeight.value_or(nStdLineHeight);
    double y = nRowAt.value_or(nRow);
    if (!lGrid || h == 0) return;
    auto& dev = *oDevice;
    for (std::size_t i = 0; i < aColumns.size(); ++i) {
        auto& c = *aColumns[i];
        if (!c.lGrid) continue;
        if (graphic()) {
            auto p = pen(c.nPen);
            // Bars sit half a separator outside each edge. For example, with separator 2, a column
            // at x 10 with width 8 gets bars at 9 and 19.
            double left = aCols[i] - nSeparator / 2, right = aCols[i] + c.nWidth + nSeparator / 2;
            dev.Line(y, left, y + h, left, p);
            dev.Line(y, right, y + h, right, p);
        } else {
            // The text form fills the whole gap on each side with cChar. A negative separator is
            // clamped to zero characters.
            std::string bars = rt::replicate(cChar, std::size_t(std::max(0.0, nSeparator)));
            dev.SayRaw(y, aCols[i] - nSeparator, bars, font(stdFont()), nSeparator);
            dev.SayRaw(y, aCols[i] + c.nWidth, bars, font(stdFont()), nSeparator);
        }
    }
}

void TReport::Shadow(double nHeight)
{
    ROUTINE(nHeight);
    if (!lShadow) return;
    // The brush is made on first use from the shadow colour current then, and is reused
    // afterwards.
    if (!oShdBrush) oShdBrush = gui::TBrush::New(gui::RGB(nClrShadow));
    for (std::size_t i = 0; i < aColumns.size(); ++i) {
        auto& c = *aColumns[i];
        if (!c.lShadow) continue;
        auto p = pen(c.nPen);
        // A gridded column's shade is widened by two pen widths on each side so that it also
        // covers the grid lines.
        double g = c.lGrid && p ? 2 * p->width : 0;
        oDevice->FillRect({nRow, aCols[i] - g, nRow + nHeight, aCols[i] + c.nWidth + g}, oShdBrush);
    }
}

void TReport::Separator(int nPen, std::optional<double> nRowAt)
{
    ROUTINE(nPen, nRowAt);
    double y = nRowAt.value_or(nRow);
    if (!graphic()) {
        std::string text;
        // Each column adds a dash run of its width followed by a crossing character. The last
        // crossing is then replaced by the right end character, and the row starts one separator
        // left of the margin.
        for (const auto& c : aColumns) text += rt::replicate("-", std::size_t(std::max(0.0, c->nWidth))) + '\xC5';
        if (!text.empty()) text.pop_back();
        text = '\xC3' + text + '\xB4';
        oDevice->SayRaw(y, nMargin - nSeparator, text, font(stdFont()));
        Shadow(nStdLineHeight);
        nRow += nStdLineHeight;
        return;
    }
    // The last pen is never taken (strictly below the number of pens).
    gui::PenP p = (nPen > 0 && nPen < int(aPen.size())) ? pen(nPen) : oPenHorz;
    // In graphic mode each column draws its own separator at y. The row then advances four widths
    // of the chosen pen: the horizontal pen whenever nPen is zero, negative or too large.
    for (auto& c : aColumns) c->Separator(y);
    NewLine(p->width * 4);
}

void TReport::Say(int nCol, const rt::Value& xText, int nFont, int nPad, std::optional<double> nRowAt)
{
    ROUTINE(nCol, xText, nFont, nPad, nRowAt);
    // Nothing is written until every column has its x computed.
    if (aColumns.empty() || aCols.size() != aColumns.size()) return;
    // Out-of-range columns and fonts fall back to 1.
    if (nCol < 1 || nCol > int(aColumns.size())) nCol = 1;
    if (nFont < 1 || nFont > int(aFont.size())) nFont = 1;
    std::size_t i = std::size_t(nCol - 1);
    std::string text = rt::trim(valueText(xText));
    double x = aCols[i];
    double w = aColumns[i]->nWidth;
    // For a column at x 100 with width 45: nPad 2 anchors at 145; nPad 3 anchors at 122, since
    // 22.5 is truncated; any other nPad anchors at 100. The code passed to the device is nPad-1,
    // or 0 outside 1..3.
    if (nPad == 2) x += w;
    else if (nPad == 3) x += std::trunc(w / 2);
    int code = (nPad >= 1 && nPad <= 3) ? nPad - 1 : 0;
    oDevice->Say(nRowAt.value_or(nRow), x, text, font(nFont), 0, textColour(nFont), 1, code);
}

void TReport::SayBitmap(double nRowAt, double nCol, const rt::Value& cBitmap, double nW, double nH, int nScale,
                        int nAlpha)
{
    ROUTINE(nRowAt, nCol, cBitmap, nW, nH, nScale, nAlpha);
    // Scale 1 means inches and scale 2 centimetres; centimetre sizes go through inches. Scale 0 or
    // below leaves the position and size as device units.
    if (nScale == 2) oDevice->Cmtr2Pix(nRowAt, nCol);
    else if (nScale == 1) oDevice->Inch2Pix(nRowAt, nCol);
    if (nScale == 2) {
        nW = gui::units::cmToInches(nW);
        nH = gui::units::cmToInches(nH);
    }
    if (nScale > 0) {
        nW = gui::units::inchesToDeviceExact(nW, nLogPixX);
        nH = gui::units::inchesToDeviceExact(nH, nLogPixY);
    }
    oDevice->SayImage(nRowAt, nCol, cBitmap, nW, nH, 0, false, nAlpha);
}

namespace {

// Both corners of a box or line, from inches (centimetres with scale 2).
void cornersToDevice(gui::ReportDevice& dev, int nScale, double& top, double& left, double& bottom, double& right)
{
    if (nScale == 2) {
        dev.Cmtr2Pix(top, left);
        dev.Cmtr2Pix(bottom, right);
    } else {
        dev.Inch2Pix(top, left);
        dev.Inch2Pix(bottom, right);
    }
}

}  // namespace

void TReport::Box(double nTop, double nLeft, double nBottom, double nRight, int nPen, int nScale)
{
    ROUTINE(nTop, nLeft, nBottom, nRight, nPen, nScale);
    // Unlike SayBitmap, any scale other than 2, including 0, is read as inches. When pen(nPen)
    // yields no pen, pen 1 is used.
    cornersToDevice(*oDevice, nScale, nTop, nLeft, nBottom, nRight);
    oDevice->Box(nTop, nLeft, nBottom, nRight, pen(nPen) ? pen(nPen) : pen(1));
}

void TReport::Line(double nTop, double nLeft, double nBottom, double nRight, int nPen, int nScale)
{
    ROUTINE(nTop, nLeft, nBottom, nRight, nPen, nScale);
    cornersToDevice(*oDevice, nScale, nTop, nLeft, nBottom, nRight);
    oDevice->Line(nTop, nLeft, nBottom, nRight, pen(nPen) ? pen(nPen) : pen(1));
}

void TReport::Margin(double nValue, int nType, int nScale)
{
    ROUTINE(nValue, nType, nScale);
    // Type 4 sets the top margin, 5 the bottom, 1 the left and 2 the right. Other types change
    // nothing, yet lStable is still cleared.
    double inches = nScale == 2 ? gui::units::cmToInches(nValue) : nValue;
    switch (nType) {
    case 4: nTopMargin = gui::units::inchesToDevice(inches, nLogPixY); break;
    case 5: nDnMargin = gui::units::inchesToDevice(inches, nLogPixY); break;
    case 1: nLeftMargin = gui::units::inchesToDevice(inches, nLogPixX); break;
    case 2: nRightMargin = gui::units::inchesToDevice(inches, nLogPixX); break;
    default: break;
    }
    lStable = false;
}

void TReport::CellView()
{
    // Only the columns present now get their grid turned on; columns added later keep their own
    // setting.
    lJoin = lSeparator = lBoxOnTotal = true;
    for (auto& c : aColumns) c->lGrid = true;
}

double TReport::PhyWidth(int nUnit)
{
    ROUTINE(nUnit);
    // The device's size in pixels becomes inches through the logical pixels per inch. Unit 1
    // returns inches and any other unit centimetres.
    double inches = gui::units::deviceToInches(oDevice->PrnGetSize().first, nLogPixX);
    return nUnit == 1 ? inches : gui::units::inchesToCm(inches);
}

double TReport::PhyHeight(int nUnit)
{
    ROUTINE(nUnit);
    double inches = gui::units::deviceToInches(oDevice->PrnGetSize().second, nLogPixY);
    return nUnit == 1 ? inches : gui::units::inchesToCm(inches);
}

rt::Value TReport::SetTxtColor(std::optional<long long> nColor, int nIndex)
{
    ROUTINE(nColor, nIndex);
    // Returns nil for a missing colour or an index outside the fonts. The colour list is first
    // grown to the font count with zeros.
    if (!nColor || nIndex < 1 || nIndex > int(aFont.size())) return {};
    if (aClrText.size() < aFont.size()) aClrText.resize(aFont.size(), 0);
    aClrText[std::size_t(nIndex - 1)] = *nColor;
    return rt::Value(double(*nColor));
}

void TReport::SetShdColor(long long nColor)
{
    ROUTINE(nColor);
    nClrShadow = nColor;
}

void TReport::SetPenColor(std::optional<long long> nColor)
{
    ROUTINE(nColor);
    if (!nColor) return;
    // The old horizontal pen is ended before its replacement, a pen one point wide at the
    // horizontal resolution, is created.
    if (oPenHorz) oPenHorz->End();
    oPenHorz = gui::TPen::New(0, gui::units::pointsToDevice(1, nLogPixX), gui::RGB(*nColor));
}
