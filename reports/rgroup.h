// A group of a table-walking report: a header printed before its rows, a
// footer after them, and whether it starts a new page when it ends. The
// report prints them from StartGroup and EndGroup.
#pragma once

#include <memory>
#include <string>

#include "platform/runtime/value.h"

class TReport;

class TRGroup : public rt::Object {
public:
    // The arguments of New, in their order (the report comes last).
    struct NewArgs {
        rt::Value bGroup{};                  // the group's key, for the caller that detects the breaks
        rt::Value bHeader{}, bFooter{};      // actions giving the header and footer texts (nil: none)
        rt::Value bHeadFont{}, bFootFont{};  // actions giving their report font index (nil: font 1)
        bool lEject = false;                 // the end of the group ends the page
    };
    static std::shared_ptr<TRGroup> New(const NewArgs& a, const std::shared_ptr<TReport>& oReport);
    std::string className() const override { return "TRGROUP"; }

    std::weak_ptr<TReport> oReport;
    rt::Value bGroup, bHeader, bFooter, bHeadFont, bFootFont;
    bool lEject = false;
    bool lHeader = false, lFooter = false;
    bool lNeedStart = true;
    double nHeaderHeight = 0, nFooterHeight = 0;
    int nOrder = 0;
    rt::Value Cargo;

    void Stabilize(int nOrder);       // the header's and footer's heights
    void Header(double nRow);         // the header text at the report block's left edge
    void Footer(double nRow);
    void Reset() { lNeedStart = true; }

private:
    void say(double nRow, const rt::Value& bText, const rt::Value& bFont);
};
using RGroupP = std::shared_ptr<TRGroup>;
