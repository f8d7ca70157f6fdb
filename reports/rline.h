// A set of text lines a report prints at a fixed place of every page (page
// header, report title, page footer), read in triples: three consecutive
// lines form one printed row, the first at the left of the report block, the
// second centred on it and the third ending at its right edge.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/value.h"

class TReport;

class TRLine : public rt::Object {
public:
    // An empty list becomes one line giving an empty text; every line uses
    // font 1 and the alignment code nPad (1 left, 2 right, 3 centre).
    static std::shared_ptr<TRLine> New(const rt::Array& aLine, const std::shared_ptr<TReport>& oReport, int nPad = 1);
    std::string className() const override { return "TRLINE"; }

    std::weak_ptr<TReport> oReport;
    rt::Array aLine;              // per line an action giving its text (or the value itself)
    rt::Array aFont;              // per line an action giving the report font index (or the index)
    std::vector<double> aRow;     // per line its y, set by Stabilize
    std::vector<double> aWidth;   // per line the width of its text
    std::vector<int> aPad;        // per line its alignment code
    double nCol = 0;              // x of the left-written texts
    double nHeight = 0;           // height of one printed row per three lines, summed
    double nWidth = 0;            // widest line
    rt::Value Cargo;

    void Stabilize(double nRow = 0, double nCol = 0);
    void Say(double nOffset = 0);
    // bFont empty: the first line's font action.
    void Add(const rt::Value& bLine = "", const rt::Value& bFont = {}, int nPad = 1);
    void Ins(int nPos = 1, const rt::Value& bLine = "", const rt::Value& bFont = {}, int nPad = 1);
    void Del(int nFrom, std::optional<int> nTo = {});

private:
    std::string text(std::size_t i) const;   // line i's value made text (raw, not trimmed)
    int fontIndex(std::size_t i) const;
    void relayout();
};
using RLineP = std::shared_ptr<TRLine>;
