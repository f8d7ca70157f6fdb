/*
 * Checks the runtime's date functions: calendar dates to Julian day numbers and back, with 0
 * standing for an invalid or blank date; DTOC and CTOD writing and reading text in the run's date
 * format; DTOS and DOW. The fixture puts the shared date format back to dd/mm/yyyy after each
 * test, because one test switches it to two-digit years.
 */
#include <gtest/gtest.h>

#include "platform/runtime/dates.h"

namespace {
struct Dates : ::testing::Test {
    void TearDown() override { rt::runSettings().dateFormat = "dd/mm/yyyy"; }
};
}  // namespace

TEST_F(Dates, JulianDayNumbers)
{
    struct Case { int y, m, d; long jdn; };
    // The cases expecting 0 are invalid dates (29 February of 2023 and of 1900, month 13, 31
    // April, year 0); each valid one must also convert back unchanged.
    for (auto c : {Case{2000, 1, 1, 2451545}, Case{1970, 1, 1, 2440588}, Case{2024, 2, 29, 2460370},
                   Case{1900, 3, 1, 2415080}, Case{2023, 2, 29, 0}, Case{2000, 13, 1, 0}, Case{2000, 4, 31, 0},
                   Case{1900, 2, 29, 0}, Case{0, 1, 1, 0}}) {
        EXPECT_EQ(rt::jdnFromYmd(c.y, c.m, c.d), c.jdn) << c.y << "-" << c.m << "-" << c.d;
        if (c.jdn) {
            auto back = rt::ymdFromJdn(c.jdn);
            EXPECT_EQ(back.year, c.y);
            EXPECT_EQ(back.month, c.m);
            EXPECT_EQ(back.day, c.d);
        }
    }
    EXPECT_EQ(rt::ymdFromJdn(0).year, 0);
    EXPECT_GT(rt::today(), 2460000);
}

TEST_F(Dates, ShownAndReadInTheRunDateFormat)
{
    const long d = rt::jdnFromYmd(2024, 3, 7);
    EXPECT_EQ(rt::DTOC(d), "07/03/2024");
    EXPECT_EQ(rt::DTOC(0), "  /  /    ");
    EXPECT_EQ(rt::CTOD("07/03/2024"), d);
    EXPECT_EQ(rt::CTOD("7/3/2024"), d);
    struct Bad { const char* text; };
    for (auto c : {Bad{""}, Bad{"  /  /    "}, Bad{"31/02/2024"}, Bad{"abc"}, Bad{"07/03"}})
        EXPECT_EQ(rt::CTOD(c.text), 0) << c.text;
    rt::runSettings().dateFormat = "mm/dd/yy";
    EXPECT_EQ(rt::DTOC(d), "03/07/24");
    // Under mm/dd/yy the two-digit year 24 is read back in the 1900s, so "03/07/24" gives 7 March
    // 1924, not the date DTOC wrote.
    EXPECT_EQ(rt::CTOD("03/07/24"), rt::jdnFromYmd(1924, 3, 7));
    rt::runSettings().dateFormat = "dd/mm/yy";
    EXPECT_EQ(rt::DTOC(d), "07/03/24");
    EXPECT_EQ(rt::DTOC(0), "  /  /  ");
}

TEST_F(Dates, SortableTextAndWeekday)
{
    EXPECT_EQ(rt::DTOS(rt::jdnFromYmd(2024, 3, 7)), "20240307");
    EXPECT_EQ(rt::DTOS(0), "        ");
    // Sunday counts as 1 and Saturday as 7; a blank date gives 0.
    EXPECT_EQ(rt::DOW(2451545), 7);                        // 1 Jan 2000 was a Saturday
    EXPECT_EQ(rt::DOW(rt::jdnFromYmd(2024, 3, 10)), 1);   // a Sunday
    EXPECT_EQ(rt::DOW(0), 0);
}
