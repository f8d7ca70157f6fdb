/*
 * A report column: title and data lines are values or actions evaluated when read, each data line
 * with an optional picture, and fonts are given as an index or as an action yielding one. New
 * fills defaults. Stabilize then measures heights and nWidth on the report's device, and the
 * printing methods align by nWidth. Every method locks the report and draws through its oDevice.
 * addToTotal accumulates nTotal row by row for SayTotal, while Separator and Underline draw from
 * nCalCol, which none of these methods set.
 */
#include "reports/rcolumn.h"

#include <algorithm>
#include <cmath>

#include "platform/runtime/picture.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"
#include "reports/report.h"

using reports::evalValue;
using reports::valueText;

namespace {

// An action yielding "", standing in for a missing title or data line.
rt::Value emptyText() { return rt::Value::action([](rt::Args&) { return rt::Value(""); }); }

// 1 is left (also for any unknown word), 2 right and 3 centred; Say is given this minus one.
int padCode(const std::string& cPad)
{
    std::string p = rt::upper(rt::alltrim(cPad));
    if (p == "RIGHT") return 2;
    if (p == "CENTER" || p == "CENTERED") return 3;
    return 1;
}

}  // namespace

RColumnP TRColumn::New(const NewArgs& a, const std::shared_ptr<TReport>& oReport)
{
    ROUTINE(a, oReport);
    auto c = std::make_shared<TRColumn>();
    c->oReport = oReport;
    c->aTitle = a.aTitle.empty() ? rt::Array{emptyText()} : a.aTitle;
    c->aData = a.aData.empty() ? rt::Array{emptyText()} : a.aData;
    c->nCol = a.nCol;
    c->nSize = a.nSize;
    c->aPicture = a.aPicture.empty() ? std::vector<std::string>{""} : a.aPicture;
    c->bDataFont = a.bDataFont.isNil() ? rt::Value(1) : a.bDataFont;
    c->bTitleFont = rt::Value(1);
    c->bTotalFont = c->bDataFont;
    c->lTotal = a.lTotal;
    c->bTotalExpr = a.bTotalExpr;
    c->lTotalExpr = !a.bTotalExpr.isNil();
    std::string pad = a.cPad;
    // With no pad given, the first data line is evaluated here, and a number makes the column
    // right-aligned.
    if (pad.empty()) pad = evalValue(c->aData.front()).isNumber() ? "RIGHT" : "LEFT";
    c->nPad = padCode(pad);
    c->lShadow = a.lShadow;
    c->lGrid = a.lGrid;
    c->nPen = a.nPen;
    c->cTotalPict = c->aPicture.front();
    while (c->aPicture.size() < c->aData.size()) c->aPicture.push_back(c->cTotalPict);
    return c;
}

int TRColumn::fontIndex(const rt::Value& bFont) const
{
    // A number is the font index itself; anything else is evaluated, and a non-number result falls
    // back to font 1.
    if (bFont.isNumber()) return int(bFont.number());
    rt::Value v = evalValue(bFont);
    return v.isNumber() ? int(v.number()) : 1;
}

std::string TRColumn::dataText(int nLine) const
{
    if (nLine < 1 || nLine > int(aData.size())) return "";
    const rt::Value& line = aData[std::size_t(nLine - 1)];
    const std::string* picture = nLine <= int(aPicture.size()) ? &aPicture[std::size_t(nLine - 1)] : nullptr;
    // A pushed row's plain text goes as it is, without a copy of the value on the way.
    if (line.isText() && (!picture || picture->empty())) return line.text();
    rt::Value v = evalValue(line);
    return !picture || picture->empty() ? valueText(v) : rt::transform(v, *picture);
}

void TRColumn::Stabilize(int order)
{
    ROUTINE(order);
    auto rep = oReport.lock();
    auto& dev = *rep->oDevice;
    auto dataFont = rep->font(fontIndex(bDataFont));
    auto titleFont = rep->font(fontIndex(bTitleFont));
    const std::string& b = rep->cCharPattern;
    nDataHeight = dev.GetTextHeight(b, dataFont);
    nTitleHeight = dev.GetTextHeight(b, titleFont);
    if ((lMemo || lImage) && nSize == 0) nSize = lMemo ? 50 : 10;
    if (lImage) {
        // With no image source, the first data line becomes the source and its text is blanked.
        if (bImage.isNil()) {
            bImage = aData.front();
            aData.front() = rt::Value("");
        }
        // For example, nImgHtx 100 and nDataHeight 30 give trunc(3.33) + 1 = 4 lines, at least one
        // per data line; nImgHtx is then rounded up to 4 × 30 = 120.
        if (!nImgLines) nImgLines = nImgHtx ? std::trunc(*nImgHtx / nDataHeight) + 1 : 4;
        nImgLines = std::max(*nImgLines, double(aData.size()));
        nImgHtx = *nImgLines * nDataHeight;
    } else {
        nImgLines = 0;
    }
    // Widths come from cCharPattern repeated once per character, not from the real glyphs: the
    // widest data or title line when nSize is 0, else nSize characters.
    if (nSize == 0) {
        for (int i = 1; i <= int(aData.size()); ++i)
            nWidth = std::max(nWidth, dev.GetTextWidth(rt::replicate(b, dataText(i).size()), dataFont));
        for (const auto& t : aTitle)
            nWidth = std::max(nWidth, dev.GetTextWidth(rt::replicate(b, valueText(evalValue(t)).size()), titleFont));
    } else {
        nWidth = dev.GetTextWidth(rt::replicate(b, std::size_t(nSize)), dataFont);
    }
    nOrder = order;
}

void TRColumn::SayTitle(double nRow, std::optional<double> nColAt, int nLine)
{
    ROUTINE(nRow, nColAt, nLine);
    if (nLine < 1 || nLine > int(aTitle.size())) return;
    auto rep = oReport.lock();
    int fi = fontIndex(bTitleFont);
    std::string text = valueText(evalValue(aTitle[std::size_t(nLine - 1)]));
    // The device aligns the title within nWidth by nPad - 1.
    rep->oDevice->Say(nRow, nColAt.value_or(nCol), text, rep->font(fi), nWidth, rep->textColour(fi), 1, nPad - 1);
    nCurLine = nLine;
}

void TRColumn::SayData(double nRow, std::optional<double> nColAt, int nLine)
{
    ROUTINE(nRow, nColAt, nLine);
    if (nLine < 1 || nLine > int(aData.size())) return;
    auto rep = oReport.lock();
    nCurLine = nLine;
    int fi = fontIndex(bDataFont);
    const gui::FontP& f = rep->font(fi);
    // A pushed row's plain text is printed where it lies; anything else is made text first.
    const rt::Value& line = aData[std::size_t(nLine - 1)];
    const bool plain = line.isText() && (nLine > int(aPicture.size()) || aPicture[std::size_t(nLine - 1)].empty());
    std::string made;
    if (!plain) made = dataText(nLine);
    const std::string& text = plain ? line.text() : made;
    double w = rep->oDevice->GetTextWidth(text, f);
    double x = nColAt.value_or(nCol);
    // Here the alignment is done by hand: with nWidth 200 and w 51, right adds 149 and centre adds
    // 100 - 25 = 75; the device is then given only the text's width.
    if (nPad == 2) x += nWidth - w;
    else if (nPad == 3) x += std::trunc(nWidth / 2) - std::trunc(w / 2);
    rep->oDevice->Say(nRow, x, text, f, w, rep->textColour(fi));
}

void TRColumn::SayTotal(double nRow, std::optional<double> nColAt)
{
    ROUTINE(nRow, nColAt);
    if (!lTotal) return;
    auto rep = oReport.lock();
    int fi = fontIndex(bTotalFont);
    // The total is shown through the first data line's picture.
    std::string text = rt::transform(rt::Value(nTotal), cTotalPict);
    rep->oDevice->Say(nRow, nColAt.value_or(nCol), text, rep->font(fi), nWidth, rep->textColour(fi), 1, nPad - 1);
}

void TRColumn::Separator(std::optional<double> nRow, bool lForce)
{
    ROUTINE(nRow, lForce);
    if (!lSeparator && !lForce) return;
    auto rep = oReport.lock();
    double y = nRow.value_or(rep->nRow);
    // In a grid the line reaches half the separator past each edge; for example, nSeparator 9 adds
    // 4 on each side.
    double g = lGrid ? std::trunc(rep->nSeparator / 2) : 0;
    rep->oDevice->Line(y, nCalCol - g, y, nCalCol + nWidth + g, rep->pen(nPen));
}

void TRColumn::Underline(std::optional<bool> lText, std::optional<bool> lDouble, int nLine, std::optional<double> nRow)
{
    ROUTINE(lText, lDouble, nLine, nRow);
    auto rep = oReport.lock();
    bool underText = lText.value_or(lTextUnd), twice = lDouble.value_or(lDobleUnd);
    double y = nRow.value_or(rep->nRow);
    double x1 = nCalCol, x2 = nCalCol + nWidth;
    // Three spans are possible: a grid line past the column's edges, the trimmed data text aligned
    // as SayData aligns it, or else the column's width.
    if (!underText && lGrid) {
        double g = std::trunc(rep->nSeparator / 2);
        x1 = nCalCol - g;
        x2 = nCalCol + nWidth + g;
    } else if (underText) {
        double w = rep->oDevice->GetTextWidth(rt::alltrim(dataText(nLine)), rep->font(fontIndex(bDataFont)));
        x1 = nPad == 2 ? nCalCol + nWidth - w : nPad == 3 ? nCalCol + std::trunc(nWidth / 2) - std::trunc(w / 2) : nCalCol;
        x2 = x1 + w;
    }
    auto p = rep->pen(nPen);
    // A double underline draws two lines one pen width above and below y; with no pen both fall on
    // y.
    if (twice) {
        double d = p ? p->width : 0;
        rep->oDevice->Line(y - d, x1, y - d, x2, p);
        rep->oDevice->Line(y + d, x1, y + d, x2, p);
    } else {
        rep->oDevice->Line(y, x1, y, x2, p);
    }
}

void TRColumn::TitleHeight(int nLine)
{
    ROUTINE(nLine);
    // Runs only for a column not yet measured; unlike Stabilize, it multiplies the heights by the
    // number of data and title lines.
    if (nWidth != 0) return;
    auto rep = oReport.lock();
    auto& dev = *rep->oDevice;
    auto dataFont = rep->font(fontIndex(bDataFont));
    const std::string& b = rep->cCharPattern;
    nDataHeight = double(aData.size()) * dev.GetTextHeight(b, dataFont);
    nTitleHeight = double(aTitle.size()) * dev.GetTextHeight(b, rep->font(fontIndex(bTitleFont)));
    nWidth = std::max(nWidth, dev.GetTextWidth(rt::replicate(b, dataText(nLine).size()), dataFont));
}

int TRColumn::LineCount() const
{
    if (!lMemo) return int(aData.size());
    // Lines of the memo wrapped at word boundaries within nSize characters.
    std::string text = rt::alltrim(dataText(1));
    std::size_t width = std::size_t(std::max(1.0, nSize));
    int lines = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        ++lines;
        std::size_t end = std::min(text.size(), pos + width);
        if (end < text.size()) {
            auto blank = text.rfind(' ', end);
            if (blank != std::string::npos && blank > pos) end = blank;
        }
        pos = end;
        while (pos < text.size() && text[pos] == ' ') ++pos;
    }
    return lines;
}

void TRColumn::addToTotal()
{
    if (!lTotal || aData.empty()) return;
    rt::Value v = evalValue(aData.front());
    // Only the first data line counts, and a total condition given that value can skip it. A text
    // is read as a number through the first picture; other types add nothing.
    if (lTotalExpr && !evalValue(bTotalExpr, {v}).logical()) return;
    if (v.isNumber()) nTotal += v.number();
    else if (v.isText()) nTotal += rt::pictureNumber(v.text(), aPicture.front());
}
