/*
 * Keeps a block of report text lines as parallel lists: each entry has a text action, a font
 * action, a pad, and a measured width and row. Stabilize measures the entries on the report's
 * device and stacks them downward from a row. Say prints them in threes: left, centre and right.
 * Add, Ins and Del edit every list together, and lay the whole report out again once it is stable.
 */
#include "reports/rline.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"
#include "reports/report.h"
#include "reports/reportvars.h"

using reports::evalValue;
using reports::valueText;

RLineP TRLine::New(const rt::Array& aLine, const std::shared_ptr<TReport>& oReport, int nPad)
{
    ROUTINE(aLine, oReport, nPad);
    auto l = std::make_shared<TRLine>();
    l->oReport = oReport;
    l->aLine = aLine;
    // An empty list becomes one action giving an empty text. An empty first text is what Stabilize
    // and Say treat as a blank set.
    if (l->aLine.empty()) l->aLine.push_back(rt::Value::action([](rt::Args&) { return rt::Value(""); }));
    l->aFont.assign(l->aLine.size(), rt::Value(1));
    l->aPad.assign(l->aLine.size(), nPad);
    l->aWidth.assign(l->aLine.size(), 0);
    return l;
}

std::string TRLine::text(std::size_t i) const { return valueText(evalValue(aLine[i])); }

int TRLine::fontIndex(std::size_t i) const
{
    rt::Value v = evalValue(aFont[i]);
    return v.isNumber() ? int(v.number()) : 1;
}

void TRLine::Stabilize(double nRow, double nColAt)
{
    ROUTINE(nRow, nColAt);
    auto rep = oReport.lock();
    aRow.assign(aLine.size(), 0);
    aWidth.resize(aLine.size(), 0);
    nCol = nColAt;
    nWidth = 0;
    rt::Value first = aLine.empty() ? rt::Value("") : evalValue(aLine[0]);
    if (first.isText() && first.text().empty()) {
        std::fill(aWidth.begin(), aWidth.end(), 0);
        nHeight = 0;
        return;
    }
    double y = nRow;
    for (std::size_t i = 0; i < aLine.size(); ++i) {
        std::string t = text(i);
        auto f = rep->font(fontIndex(i));
        aRow[i] = y;
        y += rep->oDevice->GetTextHeight(t, f);
        aWidth[i] = rep->oDevice->GetTextWidth(t, f);
        nWidth = std::max(nWidth, aWidth[i]);
    }
    // The height is a third of the stack. For example, six entries 40 high from row 100 get rows
    // 100 to 300 and nHeight 80.
    nHeight = (y - nRow) / 3;
}

void TRLine::Say(double nOffset)
{
    ROUTINE(nOffset);
    auto rep = oReport.lock();
    if (!rep || aLine.empty()) return;
    rt::Value first = evalValue(aLine[0]);
    if (first.isText() && first.text().empty()) return;
    auto& dev = *rep->oDevice;
    // The text destinations show the big title as plain text.
    double imp = 0;
    if (auto* v = reports::IMP_TDR.find(); v && v->isNumber()) imp = v->number();
    bool plainTitles = imp == 1 || imp == 4;
    auto bigTitleFont = rep->aFont.size() >= 2 ? rep->font(2) : rep->font(1);
    for (std::size_t i = 0; i < aLine.size(); ++i) {
        // Entries go in threes: p 1 at nCol, 2 centred and 3 flush right on the report block. With
        // nMargin 50, nRptWidth 1000 and w 201, the centre x is 450 and the right x is 849.
        int p = int(i % 3) + 1;
        std::size_t r = i / 3;   // the printed row's line: 0-based line number r + 1
        rt::Value v = evalValue(aLine[i]);
        std::string t;
        if (v.isText()) {
            // A blank-only text prints nothing. The @AB marker is stripped on destinations 1 and
            // 4; elsewhere it stays, so the text goes through SayTitle with the big-title font.
            t = rt::alltrim(v.text()).empty() ? std::string() : v.text();
            if (plainTitles) t = rt::strtran(t, "@AB", "");
            t = rt::alltrim(t);
        } else {
            t = valueText(v);
        }
        double w = dev.GetTextWidth(t, rep->font(fontIndex(i)));
        double x = p == 1 ? nCol
                   : p == 2 ? rep->nMargin + std::trunc(rep->nRptWidth / 2) - std::trunc(w / 2)
                            : rep->nMargin + rep->nRptWidth - w;
        std::size_t rowLine = std::min(r, aLine.size() - 1);
        // Each triple takes its row and font from entry r, so entries 3 to 5 use aRow[1] and entry
        // 1's font action. The width above uses the entry's own font.
        int fi = fontIndex(rowLine);
        double y = (rowLine < aRow.size() ? aRow[rowLine] : 0) + nOffset;
        if (t.find("@AB") != std::string::npos)
            dev.SayTitle(y, x, t, rep->font(fi), 0, rep->textColour(fi), 1, gui::ReportDevice::DEFAULT_PAD,
                         bigTitleFont);
        else
            dev.Say(y, x, t, rep->font(fi), 0, rep->textColour(fi));
    }
}

void TRLine::relayout()
{
    if (auto rep = oReport.lock(); rep && rep->lStable) rep->Stabilize();
}

void TRLine::Add(const rt::Value& bLine, const rt::Value& bFont, int nPad)
{
    ROUTINE(bLine, bFont, nPad);
    Ins(int(aLine.size()) + 1, bLine, bFont, nPad);
}

void TRLine::Ins(int nPos, const rt::Value& bLine, const rt::Value& bFont, int nPad)
{
    ROUTINE(nPos, bLine, bFont, nPad);
    // Positions are clamped to 1..size+1: 0 inserts first, and anything past the end appends. A
    // nil font copies the first entry's font action, or 1.
    std::size_t at = std::size_t(std::clamp(nPos, 1, int(aLine.size()) + 1) - 1);
    rt::Value font = bFont.isNil() ? (aFont.empty() ? rt::Value(1) : aFont.front()) : bFont;
    aLine.insert(aLine.begin() + long(at), bLine);
    aFont.insert(aFont.begin() + long(at), font);
    aPad.insert(aPad.begin() + long(at), nPad);
    // aWidth and aRow may be shorter than aLine until the next Stabilize, so their inserts stay
    // within their own lengths.
    aWidth.insert(aWidth.begin() + long(std::min(at, aWidth.size())), 0.0);
    if (at <= aRow.size()) aRow.insert(aRow.begin() + long(at), 0.0);
    relayout();
}

void TRLine::Del(int nFrom, std::optional<int> nTo)
{
    ROUTINE(nFrom, nTo);
    int to = nTo.value_or(nFrom);
    int n = int(aLine.size());
    nFrom = std::max(nFrom, 1);
    to = std::min(to, n);
    if (nFrom > to) return;
    auto cut = [&](auto& list) {
        // Lists too short to hold entry `to` are left as they are. For example, with five entries,
        // Del(4, 9) clamps to 4..5 and removes two.
        if (int(list.size()) >= to) list.erase(list.begin() + (nFrom - 1), list.begin() + to);
    };
    cut(aLine);
    cut(aFont);
    cut(aPad);
    cut(aWidth);
    cut(aRow);
    relayout();
}
