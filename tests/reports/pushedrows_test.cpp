// The rows a report keeps: values of every kind as they were given, texts
// without their trailing blanks, and a report cut back to its first rows.
#include "reports/pushedrows.h"

#include <gtest/gtest.h>

using reports::PushedRows;
using rt::Value;

namespace {

// Rows of two columns of two lines, one group: row k holds "kA", k, "kB  ", nothing.
PushedRows rows(int n)
{
    PushedRows p;
    p.start(2, 2, 1, true);
    for (int k = 1; k <= n; ++k) {
        const std::string key = std::to_string(k);
        // The four values read back as cell(r, 0, 0), cell(r, 0, 1), cell(r, 1, 0) and cell(r, 1,
        // 1), in that order, so the last is nil and "kB  " comes back without its blanks.
        for (const Value& v : {Value(key + "A"), Value(k), Value(key + "B  "), Value()}) p.addValue(v);
        // Two fonts per row: font(r, 0) reads back k and font(r, 1) reads back 1.
        p.addFont(k);
        p.addFont(1);
        // Three values for the one group, read back by groupValue(r, 0, i) for i from 0 to 2.
        for (const Value& v : {Value("g" + key), Value("cabeza"), Value("pie")}) p.addGroupValue(v);
        p.endRow();
    }
    return p;
}

}  // namespace

TEST(PushedRows, ValuesComeBackAsTheyWereGiven)
{
    PushedRows p;
    // Five columns of one line and no groups, so the five values make one row.
    p.start(5, 1, 0, false);
    for (const Value& v : {Value("  texto con blancos   "), Value(12.5), Value::date(2461406), Value(true), Value("   ")})
        p.addValue(v);
    p.endRow();
    ASSERT_EQ(p.size(), 1u);
    // Only the trailing blanks go; the two leading ones stay.
    EXPECT_EQ(p.cell(0, 0, 0).text(), "  texto con blancos");
    EXPECT_EQ(p.cell(0, 1, 0).number(), 12.5);
    EXPECT_EQ(p.cell(0, 2, 0).date(), 2461406);
    EXPECT_TRUE(p.cell(0, 3, 0).logical());
    // A text of nothing but blanks stays a text and reads back empty, not nil.
    EXPECT_TRUE(p.cell(0, 4, 0).isText());
    EXPECT_EQ(p.cell(0, 4, 0).text(), "");
}

TEST(PushedRows, ATextTooLongForItsPackedPlaceComesBackWholeAndACutDropsIt)
{
    // A mebibyte: such a text is kept as a value of its own.
    const std::string longText = std::string((std::size_t(1) << 20) + 5, 'x') + "   ";
    PushedRows p;
    p.start(2, 1, 0, false);
    for (int k = 0; k < 3; ++k) {
        // Only row 1 gets the long text; rows 0 and 2 get "corto0 " and "corto2 ".
        p.addValue(Value(k == 1 ? longText : "corto" + std::to_string(k) + " "));
        p.addValue(Value(k));
        p.endRow();
    }
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p.cell(1, 0, 0).text(), longText.substr(0, longText.size() - 3));
    EXPECT_EQ(p.cell(2, 0, 0).text(), "corto2");
    EXPECT_EQ(p.cell(2, 1, 0).number(), 2);
    // Keeping one row drops row 1 with its long text and row 2 as well, so the next row added
    // takes place 1.
    p.keep(1);
    p.addValue(Value("nuevo"));
    p.addValue(Value(7));
    p.endRow();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p.cell(0, 0, 0).text(), "corto0");
    EXPECT_EQ(p.cell(1, 0, 0).text(), "nuevo");
    EXPECT_EQ(p.cell(1, 1, 0).number(), 7);
}

TEST(PushedRows, ManyRowsOfTextsComeBackAndACutAnywhereGoesOnFromThere)
{
    // Texts of every length up to 200 characters, near two megabytes in all.
    auto text = [](int k) { return std::to_string(k) + std::string(std::size_t(k % 197), char('a' + k % 26)); };
    // text(200), for one, is "200sss": 200 % 197 gives three letters and 200 % 26 is 18, the
    // letter 's'.
    const int n = 9000;
    // Cuts that keep every row, all but the last, half, a few and none.
    for (int cut : {n, 8999, 4500, 17, 0}) {
        PushedRows p;
        p.start(2, 1, 0, false);
        for (int k = 0; k < n; ++k) {
            p.addValue(Value(text(k) + "  "));
            // Column 1 runs the texts backwards: row 0 holds text(9000), "9000" and then 135 'e's,
            // as 9000 % 197 is 135 and 9000 % 26 is 4.
            p.addValue(Value(text(n - k)));
            p.endRow();
        }
        p.keep(std::size_t(cut));
        // The rows after the cut put a number where column 1 held a text, and other texts in
        // column 0.
        for (int k = cut; k < cut + 300; ++k) {
            p.addValue(Value(text(k + 7)));
            p.addValue(Value(k));
            p.endRow();
        }
        ASSERT_EQ(p.size(), std::size_t(cut + 300));
        for (int k = 0; k < cut; ++k) {
            ASSERT_EQ(p.cell(std::size_t(k), 0, 0).text(), text(k)) << cut << " " << k;
            ASSERT_EQ(p.cell(std::size_t(k), 1, 0).text(), text(n - k)) << cut << " " << k;
        }
        for (int k = cut; k < cut + 300; ++k) {
            ASSERT_EQ(p.cell(std::size_t(k), 0, 0).text(), text(k + 7)) << cut << " " << k;
            ASSERT_EQ(p.cell(std::size_t(k), 1, 0).number(), k);
        }
    }
}

TEST(PushedRows, EveryRowsCellsFontsAndGroupsByPlace)
{
    const PushedRows p = rows(3);
    ASSERT_EQ(p.size(), 3u);
    for (std::size_t r = 0; r < 3; ++r) {
        const std::string key = std::to_string(r + 1);
        EXPECT_EQ(p.cell(r, 0, 0).text(), key + "A");
        EXPECT_EQ(p.cell(r, 0, 1).number(), double(r + 1));
        EXPECT_EQ(p.cell(r, 1, 0).text(), key + "B");
        EXPECT_TRUE(p.cell(r, 1, 1).isNil());
        EXPECT_EQ(p.font(r, 0), int(r + 1));
        EXPECT_EQ(p.font(r, 1), 1);
        EXPECT_EQ(p.groupValue(r, 0, 0).text(), "g" + key);
        EXPECT_EQ(p.groupValue(r, 0, 2).text(), "pie");
    }
}

TEST(PushedRows, CutBackToItsFirstRowsItGoesOnFromThere)
{
    struct Case { int kept; int cut; };
    // A cut below the row count, at zero, equal to it and above it.
    for (auto c : {Case{4, 2}, Case{4, 0}, Case{4, 4}, Case{4, 9}}) {
        PushedRows p = rows(c.kept);
        p.keep(std::size_t(c.cut));
        // A cut past the end keeps every row: {4, 9} leaves 4.
        const int left = std::min(c.kept, c.cut);
        ASSERT_EQ(p.size(), std::size_t(left)) << c.cut;
        // A row added after the cut takes the next place, with its own values.
        p.addValue(Value("nuevo"));
        p.addValue(Value(99));
        p.addValue(Value("otro"));
        p.addValue(Value(false));
        p.addFont(3);
        p.addFont(4);
        // The group takes three values as in rows(), two of them nil.
        for (const Value& v : {Value("g"), Value(), Value()}) p.addGroupValue(v);
        p.endRow();
        const std::size_t last = std::size_t(left);
        EXPECT_EQ(p.cell(last, 0, 0).text(), "nuevo") << c.cut;
        EXPECT_EQ(p.cell(last, 0, 1).number(), 99);
        EXPECT_EQ(p.cell(last, 1, 0).text(), "otro");
        EXPECT_EQ(p.font(last, 1), 4);
        EXPECT_EQ(p.groupValue(last, 0, 0).text(), "g");
        if (left > 0) {
            // The row before the new one keeps its own value, for example "2B" when two rows are
            // left.
            EXPECT_EQ(p.cell(last - 1, 1, 0).text(), std::to_string(left) + "B") << c.cut;
        }
    }
    // Starting again forgets every row.
    PushedRows p = rows(2);
    // A new start with another shape empties the rows.
    p.start(1, 1, 0, false);
    EXPECT_EQ(p.size(), 0u);
}
