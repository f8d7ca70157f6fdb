// The kit's spreadsheet functions. The spreadsheet application of this
// machine is the desktop's handler for the workbook files the program writes
// (there is no automation server to reach): reaching it means that handler
// can be started.
#pragma once

#include <string>

namespace gui {

// The spreadsheet application is there: the desktop's handler for files can
// be started.
bool EXCELOBJ();
// A formula in the language of the spreadsheet application. A workbook file
// keeps its formulas in the spreadsheet's own function names (SUBTOTAL,
// SUM), which the application shows in its user's language, so the formula
// goes into the file as it is.
std::string EXCELTRANSLATE(const std::string& formula);
// The spreadsheet number format of a numeric picture ("999,999.99" gives
// "#,##0.00"): thousands separated when the template has a ",", as many
// decimals as it has digit positions after its "."; the functions Z (zero
// shown empty), ( (negative in parentheses), C (" CR" after a positive
// number) and X (" DB" after a negative one) become the format's sections;
// other template characters before or after the digits are shown as they
// are. A picture without a template gives "General".
std::string DBF2EXCELNUMFORMAT(const std::string& picture);

}  // namespace gui
