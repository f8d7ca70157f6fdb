/*
 * Keeps one report under construction in a file-local record. RPTBEGIN replaces the record,
 * RPTADDCOLUMN collects columns, RPTADDGROUP adds groups to the report at once, and RPTEND hands
 * the collected columns over and clears the record.
 */
#include "reports/rptcmds.h"

#include <vector>

#include "platform/runtime/vars.h"

namespace {

// The report between RPTBEGIN and RPTEND and the columns declared for it.
struct Building {
    ReportP report;
    std::vector<RColumnP> columns;
};
Building building;

}  // namespace

ReportP RPTBEGIN(const TReport::NewArgs& a)
{
    ROUTINE(a);
    // A report still being built is dropped here without its collected columns ever being added.
    building = {TReport::New(a), {}};
    return building.report;
}

RColumnP RPTADDCOLUMN(const TRColumn::NewArgs& a)
{
    ROUTINE(a);
    if (!building.report) return nullptr;
    auto c = TRColumn::New(a, building.report);
    building.columns.push_back(c);
    return c;
}

RGroupP RPTADDGROUP(const TRGroup::NewArgs& a)
{
    ROUTINE(a);
    if (!building.report) return nullptr;
    auto g = TRGroup::New(a, building.report);
    building.report->AddGroup(g);
    return g;
}

ReportP RPTEND()
{
    ROUTINE();
    auto r = building.report;
    if (r)
        for (auto& c : building.columns) r->AddColumn(c);
    // After clearing, RPTADDCOLUMN and RPTADDGROUP return nullptr until the next RPTBEGIN.
    building = {};
    return r;
}
