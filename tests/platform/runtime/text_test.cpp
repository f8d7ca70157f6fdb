/*
 * Tests text helpers: prefix comparison, number-to-text and text-to-number conversion, padding,
 * trimming, substrings, case mapping and code-page conversion. One test runs under a comma-decimal
 * locale to check that number text still uses a full stop.
 */
#include <gtest/gtest.h>

#include "platform/runtime/text.h"

#include <cstdio>

#include "comma_locale.h"

TEST(Text, ComparisonLeftBeginsWithRight)
{
    struct Case { const char* left; const char* right; bool eq; };
    // textEq is true when the left text begins with the right one, so an empty right side matches
    // anything. Trailing blanks on the left do not matter, and case does. exactEq below requires
    // equal texts.
    for (auto c : {Case{"ABC", "AB", true}, Case{"AB", "ABC", false}, Case{"AB", "", true}, Case{"", "", true},
                   Case{"", "A", false}, Case{"AB ", "AB", true}, Case{"ab", "AB", false}, Case{"ABC", "ABC", true}})
        EXPECT_EQ(rt::textEq(c.left, c.right), c.eq) << c.left << " = " << c.right;
    EXPECT_FALSE(rt::exactEq("ABC", "AB"));
    EXPECT_TRUE(rt::exactEq("AB", "AB"));
}

TEST(Text, StrRightAlignsRoundsAndFillsStarsWhenItDoesNotFit)
{
    struct Case { double n; int width; int decimals; const char* out; };
    // Halves round away from zero, so -2.5 at zero decimals becomes -3. 99.999 at two decimals
    // rounds to 100.00, which needs six places, so width 5 gives stars.
    for (auto c : {Case{42, 10, 0, "        42"}, Case{3.14159, 6, 2, "  3.14"}, Case{2.675, 6, 2, "  2.68"},
                   Case{-2.5, 4, 0, "  -3"}, Case{0.5, 3, 0, "  1"}, Case{-0.001, 6, 2, "  0.00"},
                   Case{123456, 5, 0, "*****"}, Case{99.999, 5, 2, "*****"}, Case{1234.5, 7, 1, " 1234.5"}})
        EXPECT_EQ(rt::str(c.n, c.width, c.decimals), c.out) << c.n;
    EXPECT_EQ(rt::ntoc(15), "15");
    EXPECT_EQ(rt::ntoc(1.5), "1.5");
    struct V { const char* s; double n; };
    // val reads a leading number after blanks and stops at the first other character. "1e3"
    // therefore gives 1, since no exponent is read.
    for (auto c : {V{"  12.50xyz", 12.5}, V{"-3", -3}, V{"abc", 0}, V{"", 0}, V{"1e3", 1}})
        EXPECT_DOUBLE_EQ(rt::val(c.s), c.n) << c.s;
}

TEST(Text, StrzeroPutsZerosForTheBlanksAndTheSignFirst)
{
    struct Case { double n; int width; int decimals; const char* out; };
    // The sign takes the first place and zeros fill the rest. For -1234 at width 4, the sign
    // leaves only three digit places, so the result is stars.
    for (auto c : {Case{7, 4, 0, "0007"}, Case{-5, 4, 0, "-005"}, Case{-5, 2, 0, "-5"}, Case{1234, 4, 0, "1234"},
                   Case{12345, 4, 0, "****"}, Case{-123, 4, 0, "-123"}, Case{-1234, 4, 0, "****"},
                   Case{0, 4, 0, "0000"}, Case{-2.5, 6, 1, "-002.5"}})
        EXPECT_EQ(rt::strzero(c.n, c.width, c.decimals), c.out) << c.n;
}

TEST(Text, NumbersKeepTheirFullStopUnderACommaLocale)
{
    // The guard switches the process to a comma-decimal locale for this test's scope, and active()
    // reports whether that worked.
    testlocale::CommaDecimals comma;
    ASSERT_TRUE(comma.active()) << "no comma locale: scripts/setup.sh generates de_DE.UTF-8";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    // This probe confirms that the C library really writes a comma here. Otherwise the checks
    // below would prove nothing.
    ASSERT_EQ(std::string(probe), "1,5") << "the C library writes the locale's comma";
    struct Case { double n; int width; int decimals; const char* out; };
    for (auto c : {Case{1234.5, 7, 1, " 1234.5"}, Case{2.675, 6, 2, "  2.68"}, Case{-0.25, 6, 2, " -0.25"},
                   Case{601, 3, 0, "601"}, Case{99.999, 5, 2, "*****"}})
        EXPECT_EQ(rt::str(c.n, c.width, c.decimals), c.out) << c.n;
    EXPECT_EQ(rt::ntoc(1.5), "1.5");
    EXPECT_EQ(rt::ntoc(-0.125), "-0.125");
    EXPECT_EQ(rt::ntoc(601), "601");
    // Large values come out in exponent form rather than as twenty-one digits.
    EXPECT_EQ(rt::ntoc(1e20), "1e+20");
    EXPECT_DOUBLE_EQ(rt::val("12.50"), 12.5);
}

TEST(Text, PaddingTrimmingAndPieces)
{
    EXPECT_EQ(rt::padr("ab", 4), "ab  ");
    EXPECT_EQ(rt::padl("ab", 4, '0'), "00ab");
    EXPECT_EQ(rt::padc("ab", 5), " ab  ");
    EXPECT_EQ(rt::padr("abcdef", 3), "abc");
    // padl truncates from the right like padr, keeping the leading "abc".
    EXPECT_EQ(rt::padl("abcdef", 3), "abc");
    // trim removes only trailing blanks, and ltrim only leading ones.
    EXPECT_EQ(rt::trim("  a b  "), "  a b");
    EXPECT_EQ(rt::ltrim("  a b  "), "a b  ");
    EXPECT_EQ(rt::alltrim("   "), "");
    EXPECT_EQ(rt::replicate("-=", 3), "-=-=-=");
    EXPECT_EQ(rt::left("abc", 5), "abc");
    EXPECT_EQ(rt::right("abc", 2), "bc");
    EXPECT_EQ(rt::substr("abcdef", 2, 3), "bcd");
    EXPECT_EQ(rt::substr("abcdef", 5), "ef");
    EXPECT_EQ(rt::substr("abc", 9), "");
    EXPECT_EQ(rt::strtran("a.b.c", ".", "\\"), "a\\b\\c");
    // An empty search text leaves the text unchanged instead of looping.
    EXPECT_EQ(rt::strtran("aaa", "", "x"), "aaa");
}

TEST(Text, UpperAndLowerHandleWindows1252Letters)
{
    EXPECT_EQ(rt::upper(rt::W("año ÁÉíóú ñ ü ç ÿ œ š")), rt::W("AÑO ÁÉÍÓÚ Ñ Ü Ç Ÿ Œ Š"));
    EXPECT_EQ(rt::lower(rt::W("AÑO ÁÉÍÓÚ Ñ Ü Ç Ÿ")), rt::W("año áéíóú ñ ü ç ÿ"));
    // Neither sharp s, the division and multiplication signs nor digits change.
    EXPECT_EQ(rt::upper(rt::W("ß÷×1")), rt::W("ß÷×1"));
    EXPECT_EQ(rt::lower(rt::W("ß÷×1")), rt::W("ß÷×1"));
}

TEST(Text, CodePagesConvertBothWays)
{
    const std::string win = "Men\xFA gr\xE1" "fico \x80 \x93x\x94";  // "Menú gráfico € “x”"
    EXPECT_EQ(rt::cp1252ToUtf8(win), "Menú gráfico € “x”");
    EXPECT_EQ(rt::utf8ToCp1252("Menú gráfico € “x”"), win);
    EXPECT_EQ(rt::W("ñ"), "\xF1");
    // Characters with no Windows-1252 form become one "?" each, and so does an invalid UTF-8 byte.
    EXPECT_EQ(rt::utf8ToCp1252("日本"), "??");
    EXPECT_EQ(rt::utf8ToCp1252("a\xFF" "b"), "a?b");
    // Every single byte must survive a round trip through UTF-8, including controls and the
    // undefined positions.
    for (int b = 0; b < 256; ++b) {
        std::string one(1, static_cast<char>(b));
        EXPECT_EQ(rt::utf8ToCp1252(rt::cp1252ToUtf8(one)), one) << b;
    }
    // DOS 850: á is 0xA0, Ñ is 0xA5; a box-drawing byte passes raw.
    EXPECT_EQ(rt::cp850ToCp1252("\xA0\xA5"), "\xE1\xD1");
    EXPECT_EQ(rt::cp1252ToCp850("\xE1\xD1"), "\xA0\xA5");
    EXPECT_EQ(rt::cp850ToCp1252("\xB3"), "\xB3");
    // For this machine's programs DOS 850 becomes UTF-8, box drawing included;
    // controls (condensed print, form feed) stay.
    EXPECT_EQ(rt::cp850ToUtf8("CA\xA5" "ADA \x90 \xB3\xC4\xDA \x0F\x0C\r\n"), "CAÑADA É │─┌ \x0F\x0C\r\n");
}
