// The row functions of a listing's body routine: INICIO opens the progress
// window (and, for the spreadsheet, the workbook with its titles), IMPRESION
// outputs one row, FIN completes the output and closes the window;
// REPOLINEA builds a title line, RAYAS a rule row, REPOBREAK tells of a
// cancel. They work on the report definition and the destination IMP_TDR.
#pragma once

#include <string>
#include <vector>

#include "platform/guikit/guikit.h"
#include "platform/runtime/value.h"

void INICIO();
// aRow holds one value per column, in column order; its values are changed
// in place (made texts for the paper and text destinations).
void IMPRESION(const rt::Value& aRow);
void FIN();
// One title line as wide as the report: the columns' widths and one
// character between neighbouring columns.
std::string REPOLINEA(const std::string& cLeft, const std::string& cCentre, const std::string& cRight);
// A rule row under the listed columns (1-based): style 1 "-", 2 "=".
void RAYAS(const std::vector<int>& aCols, int nStyle);
void REPOBREAK();
// A new 32-bit picture with an alpha channel made from the picture, which is released.
gui::PictureP BMP2ALPHA(const gui::PictureP& hBmp);

// For tests: the running program's file name as the row functions read it
// (the progress window's colours, the accounting program's page); "" goes
// back to the real one.
namespace reports {
void setRunningProgramName(const std::string& name);
}
