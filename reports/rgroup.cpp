/*
 * Builds a report group and prints its header and footer lines. New copies the arguments, with nil
 * font actions becoming font 1 and a header or footer present only when its action was given.
 * Stabilize measures each present line's height on the report's device. Header and Footer evaluate
 * the text and font actions each time they print, and write at the report's margin.
 */
#include "reports/rgroup.h"

#include "platform/runtime/vars.h"
#include "reports/report.h"

using reports::evalValue;
using reports::valueText;

RGroupP TRGroup::New(const NewArgs& a, const std::shared_ptr<TReport>& oReport)
{
    ROUTINE(a, oReport);
    auto g = std::make_shared<TRGroup>();
    g->oReport = oReport;
    g->bGroup = a.bGroup;
    g->bHeader = a.bHeader;
    g->bFooter = a.bFooter;
    g->bHeadFont = a.bHeadFont.isNil() ? rt::Value(1) : a.bHeadFont;
    g->bFootFont = a.bFootFont.isNil() ? rt::Value(1) : a.bFootFont;
    g->lEject = a.lEject;
    g->lHeader = !a.bHeader.isNil();
    g->lFooter = !a.bFooter.isNil();
    return g;
}

void TRGroup::Stabilize(int order)
{
    ROUTINE(order);
    auto rep = oReport.lock();
    auto height = [&](const rt::Value& bFont) {
        rt::Value f = evalValue(bFont);
        // A font action giving anything but a number falls back to font 1. font() also maps an
        // out-of-range index to font 1, so an action giving 3 on a two-font report measures with
        // font 1.
        return rep->oDevice->GetTextHeight(rep->cCharPattern, rep->font(f.isNumber() ? int(f.number()) : 1));
    };
    nHeaderHeight = lHeader ? height(bHeadFont) : 0;
    nFooterHeight = lFooter ? height(bFootFont) : 0;
    nOrder = order;
}

void TRGroup::say(double nRow, const rt::Value& bText, const rt::Value& bFont)
{
    auto rep = oReport.lock();
    rt::Value f = evalValue(bFont);
    int fi = f.isNumber() ? int(f.number()) : 1;
    rep->oDevice->Say(nRow, rep->nMargin, valueText(evalValue(bText)),
                      rep->font(fi), 0, rep->textColour(fi));
}

void TRGroup::Header(double nRow)
{
    ROUTINE(nRow);
    say(nRow, bHeader, bHeadFont);
}
void TRGroup::Footer(double nRow)
{
    ROUTINE(nRow);
    say(nRow, bFooter, bFootFont);
}
