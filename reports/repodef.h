// Building blocks of a listing's report definition (the program-wide REPO_*
// variables that the driver, the row functions and the engine read).
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "platform/runtime/text.h"
#include "platform/runtime/value.h"
#include "platform/runtime/vars.h"
#include "reports/report.h"
#include "reports/reportvars.h"

namespace reports {

// An array of texts, as REPO_AREPF or one column's title lines of REPO_ATDC.
inline rt::Value reportTexts(std::initializer_list<const char*> list)
{
    rt::Array a;
    for (const char* s : list) a.emplace_back(s);
    return rt::Value::array(std::move(a));
}

// An array of numbers, as REPO_ASDC, REPO_AFMT or REPO_APAD.
inline rt::Value reportNumbers(std::initializer_list<double> list)
{
    rt::Array a;
    for (double n : list) a.emplace_back(n);
    return rt::Value::array(std::move(a));
}

// One title action of REPO_ATDR: the text it gives each time a page is titled.
inline rt::Value reportTitle(std::function<std::string()> line)
{
    return rt::Value::action([line = std::move(line)](rt::Args&) { return rt::Value(line()); });
}

// The running report's current page number as text (0 before the driver made one).
inline std::string reportPageNumber()
{
    auto report = REPO_OREP.get();
    return rt::ntoc(report ? report->nPage : 0);
}

}  // namespace reports
