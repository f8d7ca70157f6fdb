// One column of a report: its title lines, data lines, their pictures and
// fonts, its width and alignment, and the optional totals, shadow, grid,
// separator and underline.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/value.h"

class TReport;

class TRColumn : public rt::Object {
public:
    // The arguments of New, in their order (the report comes last).
    struct NewArgs {
        rt::Array aTitle{};                   // empty: one line giving an empty text
        double nCol = 0;                      // fixed x; 0 = after the previous column
        rt::Array aData{};                    // empty: one line giving an empty text
        double nSize = 0;                     // width in characters; 0 = measured
        std::vector<std::string> aPicture{};  // empty: one empty picture
        rt::Value bDataFont{};                // nil: font 1
        bool lTotal = false;
        rt::Value bTotalExpr{};               // condition for adding a value to the total
        std::string cPad{};                   // "LEFT" "RIGHT" "CENTER"; empty: by the first data line
        bool lShadow = false, lGrid = false;
        int nPen = 1;
    };
    static std::shared_ptr<TRColumn> New(const NewArgs& a, const std::shared_ptr<TReport>& oReport);
    std::string className() const override { return "TRCOLUMN"; }

    // ---- data, in slot order ----
    std::weak_ptr<TReport> oReport;
    rt::Array aData;
    rt::Array aTitle;
    std::vector<std::string> aPicture;
    rt::Value bDataFont, bTitleFont, bTotalFont;
    rt::Value bTotalExpr;
    rt::Value bColor;
    std::string cTotalPict;
    double nWidth = 0;
    double nDataHeight = 0, nTitleHeight = 0;
    double nTotal = 0;
    double nCol = 0;
    double nSize = 0;
    int nPad = 1;
    int nPen = 1;
    int nOrder = 0;
    double nCalCol = 0;
    int nCurLine = 0;
    bool lTotal = false, lShadow = false, lGrid = false;
    bool lTotalExpr = false;
    bool lUnderline = false, lDobleUnd = false, lTextUnd = false;
    bool lSeparator = true;
    bool lMemo = false, lImage = false;
    rt::Value bImage;
    std::optional<double> nImgHtx, nImgLines;
    int nAlphaLevel = 255;
    int nMemoLines = 1;
    rt::Value cMemoText;
    rt::Value Cargo;

    // ---- methods, in slot order ----
    void Stabilize(int nOrder);
    void SayTitle(double nRow = 0, std::optional<double> nCol = {}, int nLine = 1);
    void SayData(double nRow = 0, std::optional<double> nCol = {}, int nLine = 1);
    void SayTotal(double nRow = 0, std::optional<double> nCol = {});
    void Separator(std::optional<double> nRow = {}, bool lForce = false);
    void Underline(std::optional<bool> lText = {}, std::optional<bool> lDouble = {}, int nLine = 1,
                   std::optional<double> nRow = {});
    void TitleHeight(int nLine);
    int LineCount() const;

    // Data line nLine made text through its picture (an action is evaluated).
    std::string dataText(int nLine) const;
    // A pushed row adds data line 1 to the running total: a number, or a
    // text read through its picture, when the total has no condition or the
    // condition (called with the value) holds.
    void addToTotal();

private:
    int fontIndex(const rt::Value& bFont) const;
};
using RColumnP = std::shared_ptr<TRColumn>;
