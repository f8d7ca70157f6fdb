// Dates: Julian day numbers (0 = empty), shown as "dd/mm/yyyy".
#pragma once

#include <ctime>
#include <string>

namespace rt {

struct Ymd {
    int year = 0, month = 0, day = 0;
};

long jdnFromYmd(int year, int month, int day);   // 0 when not a valid date
Ymd ymdFromJdn(long jdn);                         // {0,0,0} for 0
long today();
// The program's clock: the time now, and the time of day "hh:mm:ss".
std::time_t now();
std::string timeOfDay();
// Sets the program's clock so many seconds away from the machine's (tests,
// and a setting read at start); 0 goes back to the machine's clock.
void setClockOffset(long long seconds);
// Sets the clock to a date and time "dd/mm/yyyy" or "dd/mm/yyyy hh:mm:ss"
// (local time); false, leaving it unchanged, when the text is no date.
bool setClock(const std::string& dateTime);
// Seconds since the program started.
double secondsSinceStart();

// Run-wide settings made at start (date format with four-digit years,
// confirm mode, deleted records hidden).
struct RunSettings {
    std::string dateFormat = "dd/mm/yyyy";
    bool confirm = false;
    bool deletedHidden = false;
};
RunSettings& runSettings();

std::string DTOC(long jdn);              // in the date format; blanks for an empty date
long CTOD(const std::string& text);      // 0 when not a date
std::string DTOS(long jdn);              // "yyyymmdd"
int DOW(long jdn);                       // 1 = Sunday ... 7 = Saturday; 0 for an empty date

}  // namespace rt
