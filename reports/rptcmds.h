// The report commands: a report is built by RPTBEGIN, its columns are
// declared one by one with RPTADDCOLUMN (and its groups with RPTADDGROUP),
// and RPTEND adds the declared columns to it.
#pragma once

#include "reports/rcolumn.h"
#include "reports/report.h"
#include "reports/rgroup.h"

// Creates the report and makes it the one being built.
ReportP RPTBEGIN(const TReport::NewArgs& a = {});
// Declares a column of the report being built (nullptr when none is).
RColumnP RPTADDCOLUMN(const TRColumn::NewArgs& a = {});
// Adds a group to the report being built (nullptr when none is).
RGroupP RPTADDGROUP(const TRGroup::NewArgs& a = {});
// Adds the declared columns to the report and ends its building; returns it.
ReportP RPTEND();
