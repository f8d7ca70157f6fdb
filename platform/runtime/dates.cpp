/*
 * Converts between Gregorian dates and Julian day numbers, shows and reads dates in the run-wide
 * date format, and keeps the program's clock as the machine's plus an offset in seconds. DTOC and
 * CTOD parse runSettings().dateFormat on every call, so a changed format applies at once. now,
 * today and timeOfDay all read through clockOffset, which setClock and setClockOffset write. Day
 * number 0 stands for an empty date throughout.
 */
#include "platform/runtime/dates.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

namespace rt {

namespace {

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1..12; jdnFromYmd checks the month before calling, since days is indexed without a
// check.
int daysIn(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : days[m - 1];
}

// The date format split into fields and literal characters.
struct Token {
    char field;     // 'd', 'm', 'y' or 0 for a literal
    int digits;     // 2 or 4
    char literal;
};

// A run of one letter, in any case, becomes one field: a run of four or more y's gives four
// digits, and every other run gives two. For example, "dd/mm/yy" gives d2, '/', m2, '/', y2.
std::vector<Token> parseFormat(const std::string& format)
{
    std::vector<Token> out;
    std::size_t i = 0;
    while (i < format.size()) {
        char c = static_cast<char>(std::tolower(static_cast<unsigned char>(format[i])));
        if (c == 'd' || c == 'm' || c == 'y') {
            std::size_t run = 0;
            while (i + run < format.size() && std::tolower(static_cast<unsigned char>(format[i + run])) == c) ++run;
            out.push_back(Token{c, (c == 'y' && run >= 4) ? 4 : 2, 0});
            i += run;
        } else {
            out.push_back(Token{0, 0, format[i]});
            ++i;
        }
    }
    return out;
}

}  // namespace

// Example: 1 Jan 2000 gives a=1, y=6799, m=10, so 1 + 306 + 2481635 + 1699 - 67 + 16 - 32045 =
// 2451545.
long jdnFromYmd(int year, int month, int day)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysIn(year, month)) return 0;
    // Gregorian calendar to Julian day number.
    long a = (14 - month) / 12;
    long y = year + 4800 - a;
    long m = month + 12 * a - 3;
    return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

// The inverse of jdnFromYmd; any jdn of 0 or below gives {0,0,0}, which callers test as year 0.
Ymd ymdFromJdn(long jdn)
{
    if (jdn <= 0) return {};
    long a = jdn + 32044;
    long b = (4 * a + 3) / 146097;
    long c = a - 146097 * b / 4;
    long d = (4 * c + 3) / 1461;
    long e = c - 1461 * d / 4;
    long m = (5 * e + 2) / 153;
    Ymd r;
    r.day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
    r.month = static_cast<int>(m + 3 - 12 * (m / 10));
    r.year = static_cast<int>(100 * b + d - 4800 + m / 10);
    return r;
}

namespace {
// Taken during static initialisation, so secondsSinceStart counts from the program's start.
const auto kStarted = std::chrono::steady_clock::now();
}  // namespace

double secondsSinceStart()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - kStarted).count();
}

namespace {
// One offset for the whole program; 0 means the machine's clock.
long long& clockOffset()
{
    static long long seconds = 0;
    return seconds;
}
}  // namespace

std::time_t now() { return std::time(nullptr) + std::time_t(clockOffset()); }

void setClockOffset(long long seconds) { clockOffset() = seconds; }

// The text must yield exactly 3 or 6 numbers. "31/12/1999 10:5" yields 5 numbers and is refused,
// leaving the offset as it was. mktime reads the fields as local time and decides daylight saving
// itself. The offset is taken against the machine's time now, so the program's clock runs on from
// the time that was set.
bool setClock(const std::string& dateTime)
{
    int d = 0, m = 0, y = 0, hh = 0, mm = 0, ss = 0;
    const int n = std::sscanf(dateTime.c_str(), "%d/%d/%d %d:%d:%d", &d, &m, &y, &hh, &mm, &ss);
    if (n != 3 && n != 6) return false;
    if (jdnFromYmd(y, m, d) == 0 || hh < 0 || hh > 23 || mm < 0 || mm > 59 || ss < 0 || ss > 59) return false;
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = m - 1;
    tm.tm_mday = d;
    tm.tm_hour = hh;
    tm.tm_min = mm;
    tm.tm_sec = ss;
    tm.tm_isdst = -1;
    const std::time_t wanted = std::mktime(&tm);
    if (wanted == std::time_t(-1)) return false;
    clockOffset() = (long long)wanted - (long long)std::time(nullptr);
    return true;
}

std::string timeOfDay()
{
    const std::time_t t = now();
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

long today()
{
    std::time_t now = rt::now();
    std::tm tm{};
    localtime_r(&now, &tm);
    return jdnFromYmd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

RunSettings& runSettings()
{
    static RunSettings s;
    return s;
}

// An empty date keeps the literals and blanks each field to its width: "  /  /    " in the default
// format.
std::string DTOC(long jdn)
{
    const auto tokens = parseFormat(runSettings().dateFormat);
    Ymd d = ymdFromJdn(jdn);
    const bool empty = d.year == 0;
    std::string out;
    char buf[8];
    for (const auto& t : tokens) {
        if (!t.field) {
            out += t.literal;
            continue;
        }
        if (empty) {
            out += std::string(static_cast<std::size_t>(t.digits), ' ');
            continue;
        }
        // A two-digit year is the year modulo 100, so 2005 shows as "05".
        int v = t.field == 'd' ? d.day : t.field == 'm' ? d.month : (t.digits == 4 ? d.year : d.year % 100);
        std::snprintf(buf, sizeof buf, t.digits == 4 ? "%04d" : "%02d", v);
        out += buf;
    }
    return out;
}

// Digit groups are matched to the format's fields by position, so any separators are accepted.
// Under "dd/mm/yy", "05.03.87" gives day 5, month 3 and year 1987.
long CTOD(const std::string& text)
{
    // The digit groups of the text, in the order the format names its fields.
    std::vector<std::string> groups;
    std::string cur;
    for (char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c))) cur += c;
        else if (!cur.empty()) {
            groups.push_back(cur);
            cur.clear();
        }
    }
    if (!cur.empty()) groups.push_back(cur);
    std::vector<Token> fields;
    for (const auto& t : parseFormat(runSettings().dateFormat))
        if (t.field) fields.push_back(t);
    if (groups.size() != fields.size() || fields.size() != 3) return 0;
    int day = 0, month = 0, year = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // More than four digits is refused, which also keeps stoi within range.
        if (groups[i].size() > 4) return 0;
        int v = std::stoi(groups[i]);
        switch (fields[i].field) {
        case 'd': day = v; break;
        case 'm': month = v; break;
        default:
            year = v;
            if (groups[i].size() <= 2) year += 1900;  // two-digit years belong to the 1900s
        }
    }
    return jdnFromYmd(year, month, day);
}

std::string DTOS(long jdn)
{
    Ymd d = ymdFromJdn(jdn);
    if (d.year == 0) return std::string(8, ' ');
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.year, d.month, d.day);
    return buf;
}

int DOW(long jdn)
{
    if (jdn <= 0) return 0;
    // Example: 2451545 (1 Jan 2000) gives 2451546 % 7 = 6, plus 1 is 7, Saturday.
    return static_cast<int>((jdn + 1) % 7) + 1;
}

}  // namespace rt
