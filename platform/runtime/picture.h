// Values shown through a picture, as the run-time layer's TRANSFORM shows
// them. A picture is an optional function part ("@" and letters, ended by a
// blank) and a template:
//   functions  B left-justified, C " CR" after a positive number, X " DB"
//              after a negative one, ( a negative number in parentheses,
//              E "," and "." exchanged, Z blanks for zero, ! upper case,
//              R template literals inserted in a text, K (a get's) ignored;
//   numbers    9 and # digit positions, "." the decimal point, "," shown
//              only after a digit, "*" and "$" fill the leading blanks,
//              any other character shown as it is;
//   texts      ! the character in upper case, A N X 9 # L Y the character,
//              any other character shown in its place.
#pragma once

#include <string>

#include "value.h"

namespace rt {

std::string transform(const Value& v, const std::string& picture);

// A text shown through a numeric picture read back as its number: digits,
// the decimal point ("," with the E function) and the sign ("-", a
// parenthesis or a trailing "DB" mean negative); everything else is ignored.
double pictureNumber(const std::string& text, const std::string& picture);

}  // namespace rt
