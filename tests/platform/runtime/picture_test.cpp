/*
 * Tests for number, text, date and logical formatting through picture templates, and for reading a
 * formatted number back. Numbers are formatted with rt::transform, which takes an optional leading
 * "@" function group and a template of digit, separator and fill characters. rt::pictureNumber
 * does the reverse, turning shown text into a double under the same picture.
 */
#include "platform/runtime/picture.h"

#include <gtest/gtest.h>

#include "platform/runtime/dates.h"

using rt::Value;

TEST(Picture, NumbersThroughTheirTemplateAndFunctions)
{
    // Each case lists a number, its picture and the exact text expected. For example, 1234567
    // under "999,999" does not fit six digits and fills with stars. 12.5 under "*****" rounds to
    // 13 and fills the blanks with stars. -0.001 rounds to zero and loses its sign.
    struct Case { double n; const char* picture; const char* out; };
    for (auto c : {Case{1234.5, "999,999.99", "  1,234.50"}, Case{0.5, "999.99", "  0.50"},
                   Case{-12.3, "9999.99", " -12.30"}, Case{2.675, "9.99", "2.68"}, Case{7, "###", "  7"},
                   Case{1234567, "999,999", "*******"}, Case{12.5, "*****", "***13"}, Case{5, "$$$.99", "$$5.00"},
                   Case{0, "@Z 999.99", "      "}, Case{-5, "@( 999", "(5)"}, Case{-5, "@( 99999", "  (5)"},
                   Case{5, "@C 999", "  5 CR"}, Case{-5, "@X 999", "  5 DB"}, Case{5, "@X 999", "  5"},
                   Case{1234.5, "@E 9,999.99", "1.234,50"}, Case{12, "@B 9999", "12  "},
                   Case{-0.001, "99.99", " 0.00"}, Case{-520.81, "999,999.99", "   -520.81"},
                   Case{-1234.5, "999,999.99", " -1,234.50"}, Case{-5, "9,999", "   -5"}})
        EXPECT_EQ(rt::transform(Value(c.n), c.picture), c.out) << c.n << " " << c.picture;
    // No template: the number's own width and decimals.
    EXPECT_EQ(rt::transform(Value::number(42, 5, 0), ""), "   42");
    // With no template digits, the text is the width plus a point and the decimals: 4 + 1 + 2
    // gives seven characters. "@Z" leaves the nonzero 3.5 as it is.
    EXPECT_EQ(rt::transform(Value::number(3.5, 4, 2), "@Z"), "   3.50");
}

// Amounts at the magnitudes of the reports' pictures keep their last digit.
TEST(Picture, LargeAmountsRoundOnTheirDecimalValue)
{
    // This picture has thirteen integer places and two decimals. Its amounts reach
    // 999,999,999,999.99, where a binary double is close to losing the last decimal digit.
    const char* big = "#,###,###,###,###.##";
    struct Case { double n; const char* picture; const char* out; };
    // The cases 2.675, 1.005 and 0.125 have binary values just below or at the half, yet are
    // expected to round up as their decimal writing does. 123456789.5 goes to 123,456,790.
    for (auto c : {Case{5000000, big, "        5,000,000.00"}, Case{9999999.99, big, "        9,999,999.99"},
                   Case{1000000000, big, "    1,000,000,000.00"}, Case{123456789.4, "999,999,999", "123,456,789"},
                   Case{123456789.5, "999,999,999", "123,456,790"}, Case{50000.0001, "99,999.9999", "50,000.0001"},
                   Case{-5000000.005, big, "       -5,000,000.01"}, Case{999999999999.99, big, "  999,999,999,999.99"},
                   Case{2.675, "9.99", "2.68"}, Case{1.005, "9.99", "1.01"}, Case{0.125, "9.99", "0.13"}})
        EXPECT_EQ(rt::transform(Value(c.n), c.picture), c.out) << c.n << " " << c.picture;
    // Width 9 with 2 decimals gives 9 + 1 + 2 = 12 characters, so 5000000.00 gets two leading
    // blanks.
    EXPECT_EQ(rt::transform(Value::number(5000000, 9, 2), ""), "  5000000.00");
}

TEST(Picture, TextsDatesAndLogicals)
{
    struct Case { const char* text; const char* picture; const char* out; };
    // "!" uppercases one character and "@!" all of them. "@R" inserts the template's other
    // characters without consuming text. "X" pads with blanks, but under a function group such as
    // "@!" the text is not widened. The last case expects a Windows-1252 lowercase letter to be
    // uppercased.
    for (auto c : {Case{"abc", "", "abc"}, Case{"abc", "@!", "ABC"}, Case{"abcdef", "!!-!!", "AB-DE"},
                   Case{"abcd", "@R !!-!!", "AB-CD"}, Case{"ab", "XXXX", "ab  "}, Case{"ab", "@! XX", "AB"},
                   Case{"\xF1" "o", "@!", "\xD1O"}})
        EXPECT_EQ(rt::transform(Value(c.text), c.picture), c.out) << c.text << " " << c.picture;
    // A date with an empty picture is expected in day/month/year order. A logical shows T or F,
    // and under "Y" it shows N for false.
    EXPECT_EQ(rt::transform(Value::date(rt::jdnFromYmd(2026, 12, 31)), ""), "31/12/2026");
    EXPECT_EQ(rt::transform(Value(true), ""), "T");
    EXPECT_EQ(rt::transform(Value(false), "Y"), "N");
}

TEST(Picture, ShownNumbersReadBack)
{
    struct Case { const char* text; const char* picture; double n; };
    // Each case reads back a text that transform would produce. The sign can come from a minus,
    // parentheses or DB, while CR stays positive. An empty text reads as zero, and an empty
    // picture reads the plain number.
    for (auto c : {Case{"  1,234.50", "999,999.99", 1234.5}, Case{" -1,234.50", "999,999.99", -1234.5},
                   Case{"1.234,50", "@E 9,999.99", 1234.5}, Case{"(5)", "@( 999", -5}, Case{"  5 DB", "@X 999", -5},
                   Case{"  5 CR", "@C 999", 5}, Case{"$$5.00", "$$$.99", 5}, Case{"", "999", 0}, Case{"12", "", 12}})
        EXPECT_DOUBLE_EQ(rt::pictureNumber(c.text, c.picture), c.n) << c.text;
}
