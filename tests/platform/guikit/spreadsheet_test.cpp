// The kit's spreadsheet functions: number formats from pictures, formulas,
// and whether the spreadsheet application can be reached.
#include "platform/guikit/spreadsheet.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(KitSpreadsheet, PicturesBecomeNumberFormats)
{
    struct Case { const char* picture; const char* format; };
    // Sections follow the spreadsheet's positive;negative;zero layout. @Z gives an empty third
    // section so zero shows blank, and @( puts negatives in parentheses. @C adds " CR" to
    // positives and @X adds " DB" to negatives. Literal text is quoted, and pictures with no
    // digits give General.
    for (auto c : {Case{"999,999.99", "#,##0.00"}, Case{"#,###,###.##", "#,##0.00"}, Case{"9999", "0"},
                   Case{"99.9999", "0.0000"}, Case{".99", "0.00"}, Case{"999.", "0"},
                   Case{"#,###,###,###,###", "#,##0"}, Case{"$ 999.99", "\"$ \"0.00"},
                   Case{"999.99 %", "0.00\" %\""}, Case{"@Z 999.99", "0.00;-0.00;\"\""},
                   Case{"@( 9,999", "#,##0;(#,##0)"}, Case{"@z( 99", "0;(0);\"\""},
                   Case{"@C 999.99", "0.00\" CR\";-0.00"}, Case{"@X 999", "0;0\" DB\""},
                   Case{"@CX 99", "0\" CR\";0\" DB\""}, Case{"@B 999", "0"}, Case{"@E 9,999.99", "#,##0.00"},
                   Case{"@!", "General"}, Case{"", "General"}, Case{"XXXX", "General"},
                   Case{"@Z", "General;-General;\"\""}})
        EXPECT_EQ(gui::DBF2EXCELNUMFORMAT(c.picture), c.format) << c.picture;
}

TEST(KitSpreadsheet, FormulasGoIntoTheFileAsTheyAre)
{
    EXPECT_EQ(gui::EXCELTRANSLATE("SUBTOTAL(9,C5:C7)"), "SUBTOTAL(9,C5:C7)");
}

TEST(KitSpreadsheet, TheApplicationIsTheDesktopsHandler)
{
    // The variable names the program used to open files. An existing program counts as available,
    // while a path that does not exist or an empty value does not. The variable is unset at the
    // end so later tests see the default.
    setenv("TARVELON_FILE_OPENER", "/bin/true", 1);
    EXPECT_TRUE(gui::EXCELOBJ());
    setenv("TARVELON_FILE_OPENER", "/nowhere/opener", 1);
    EXPECT_FALSE(gui::EXCELOBJ());
    setenv("TARVELON_FILE_OPENER", "", 1);
    EXPECT_FALSE(gui::EXCELOBJ());
    unsetenv("TARVELON_FILE_OPENER");
}
