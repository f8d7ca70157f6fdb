// Date, text and font helpers of the shared helper layer.
#pragma once

#include <string>
#include <vector>

#include "platform/guikit/guikit.h"
#include "platform/runtime/value.h"
#include "platform/runtime/vars.h"

// The account structure's levels as VERIESCA leaves them: each level's digits
// (five places) and how many levels there are.
namespace textos {
inline constexpr rt::Var<rt::Value> SIS_NXNIVEL{"SIS_NXNIVEL"};
inline constexpr rt::Var<int> SIS_NIVELES{"SIS_NIVELES"};
}  // namespace textos

// "05/Mar/2024": two-digit day, short Spanish month ("Err" outside 1-12), year in four places.
std::string FECHA(long jdn);
// A new array of the twelve Spanish month names.
rt::Value MESES();
// Days of the month (February 29 in every year divisible by 4); a month
// outside 1 to 12 is a run-time error.
int DIASXMES(int year, int month);
// The same days with the month first, and a month below 1 counted as
// January, above 12 as December.
int DIAS(int month, int year);
// The account structure check; a valid one fills SIS_NXNIVEL and SIS_NIVELES.
bool VERIESCA(const std::string& structure);
// A font as a 164-character text and back.
std::string F2S(const gui::TFont& font);
gui::FontP S2F(const std::string& text);
// Printer control codes written as "\27" escapes turned into characters.
std::string CARAASCI(const std::string& text);
// A long name broken into lines of at most width characters.
std::vector<std::string> UTILERIA_NOMBRE_LARGO(const std::string& text, int width);
// Opens a help-video address in the desktop's browser.
void UTILERIA_YOUTUBE(const std::string& address);
