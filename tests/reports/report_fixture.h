// Reports built as the report driver builds them, run with a body routine
// that pushes rows as the row push does.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/guikit/guikit.h"
#include "platform/guikit/testing.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"
#include "reports/rcolumn.h"
#include "reports/report.h"
#include "reports/rptcmds.h"
#include "title_lines.h"

// Installs a show hook for one case and puts the previous one back.
struct Hook {
    explicit Hook(gui::ShowHook h) : old(gui::setShowHook(std::move(h))) {}
    ~Hook() { gui::setShowHook(old); }
    gui::ShowHook old;
};

// An amount in cents as the picture "999,999.99" shows it, without its
// leading blanks: exact decimals to compare a total with.
inline std::string centsText(long long c)
{
    std::string digits = std::to_string(std::llabs(c) / 100), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    char frac[4];
    std::snprintf(frac, sizeof frac, "%02lld", std::llabs(c) % 100);
    return (c < 0 ? "-" : "") + out + "." + frac;
}

struct Col {
    double size;
    std::string pad;
    std::string title;
    std::vector<std::string> pictures = {};
    bool total = false;
    rt::Value condition = {};
};

class ReportFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        gui::init();
        rt::releaseAll();
        rt::setPublic("REPO_NLINEA", rt::Value(1));
        rt::setPublic("IMP_TDR", rt::Value(2));
        // The title triple: date at the left, the big title, the page number at the right.
        rt::setPublic("REPO_ATDR", titleTriple("31/12/2026"));
    }

    // The driver's fonts: the data font and the big-title font (one font
    // for the text destinations).
    static std::vector<gui::FontP> fonts(bool text = false)
    {
        if (text) return {gui::TFont::New("Courier New", 0, -10)};
        return {gui::TFont::New("Lucida Console", 0, -10), gui::TFont::New("Arial Black", 0, -11)};
    }

    static ReportP build(const gui::ReportDeviceP& dev, const std::vector<Col>& cols, TReport::NewArgs a = {})
    {
        if (a.aFont.empty()) a.aFont = fonts(!dev);
        a.oDevice = dev;
        RPTBEGIN(a);
        for (const auto& c : cols)
            RPTADDCOLUMN({.aData = {rt::Value("")},
                          .nSize = c.size,
                          .aPicture = c.pictures,
                          .lTotal = c.total,
                          .bTotalExpr = c.condition,
                          .cPad = c.pad});
        auto r = RPTEND();
        for (std::size_t i = 0; i < cols.size(); ++i) r->aColumns[i]->aTitle = {rt::Value(cols[i].title)};
        rt::setPublic("REPO_OREP", rt::Value::object(r));
        return r;
    }

    static void run(const ReportP& r, std::function<void(TReport&)> body)
    {
        TReport::Actions a;
        a.bInit = rt::Value::action([body](rt::Args& args) {
            body(*args[0].as<TReport>());
            return rt::Value();
        });
        r->Activate(a);
    }

    static void push(TReport& r, const std::vector<rt::Value>& row)
    {
        for (std::size_t i = 0; i < row.size(); ++i) r.aColumns[i]->aData[0] = row[i];
        r.Imprimir();
    }
};
