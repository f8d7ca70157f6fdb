/*
 * Tests the launcher's text, date and font helpers through their direct C++ calls and, for some,
 * by routine name. FECHA and MESES give Spanish date and month text, while DIASXMES and DIAS count
 * the days of a month under a plain divide-by-four leap rule. VERIESCA checks a level structure
 * and writes each level's width into the public SIS_NXNIVEL array. F2S packs a font into
 * fixed-width text and S2F rebuilds a font from it. The tests also cover escape decoding, the
 * breaking of long names into lines, and the opening of web addresses through the program named in
 * TARVELON_OPENER.
 */
#include "launcher/helpers/textos.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "fixture.h"
#include "platform/os/os.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/error.h"
#include "platform/runtime/routines.h"
#include "platform/runtime/vars.h"

namespace fs = std::filesystem;

// Day number 0 gives "00/Err/   0": a zero day, "Err" for the month and the year padded to four
// places.
TEST(Fecha, ShortSpanishDate)
{
    struct Case { long jdn; const char* text; };
    for (auto c : {Case{rt::jdnFromYmd(1999, 12, 31), "31/Dic/1999"}, Case{rt::jdnFromYmd(2024, 3, 5), "05/Mar/2024"},
                   Case{rt::jdnFromYmd(2026, 1, 1), "01/Ene/2026"}, Case{0, "00/Err/   0"}})
        EXPECT_EQ(FECHA(c.jdn), c.text);
}

// Changing the returned array must not affect the next call, so each call builds a fresh array.
TEST(Meses, TwelveNamesJanuaryFirstInANewArray)
{
    rt::Value a = MESES();
    ASSERT_EQ(a.len(), 12u);
    EXPECT_EQ(a.at(1).text(), "Enero");
    EXPECT_EQ(a.at(9).text(), "Septiembre");
    EXPECT_EQ(a.at(12).text(), "Diciembre");
    a.at(1) = rt::Value("x");
    EXPECT_EQ(MESES().at(1).text(), "Enero");
}

// Both 1900 and 2100 give 29, so a year divisible by four is a leap year even at a century.
TEST(Diasxmes, FebruaryHas29InEveryYearDivisibleByFour)
{
    struct Case { int year, month, days; };
    for (auto c : {Case{1900, 2, 29}, Case{2100, 2, 29}, Case{2024, 2, 29}, Case{2023, 2, 28}, Case{2023, 1, 31},
                   Case{2023, 4, 30}, Case{2023, 12, 31}})
        EXPECT_EQ(DIASXMES(c.year, c.month), c.days) << c.year << "/" << c.month;
    bool raised = false;
    // Month 13 raises a bound error through the run-time error mechanism, which protect catches.
    rt::protect([] { DIASXMES(2023, 13); }, [&](const rt::ErrorObject& e) { raised = e.GENCODE == rt::EG_BOUND; });
    EXPECT_TRUE(raised);
}

// Months outside 1 to 12, whether low or high, yield 31, which January and December both have.
TEST(Dias, TheMonthComesFirstAndIsKeptWithinJanuaryAndDecember)
{
    struct Case { int month, year, days; };
    for (auto c : {Case{0, 2023, 31}, Case{13, 2023, 31}, Case{-5, 2024, 31}, Case{99, 2024, 31}, Case{2, 2024, 29},
                   Case{2, 2023, 28}, Case{2, 1900, 29}, Case{4, 2023, 30}, Case{11, 2023, 30}, Case{12, 2023, 31}})
        EXPECT_EQ(DIAS(c.month, c.year), c.days) << c.month << "/" << c.year;
    // Called by name, DIAS gives the same results as the direct call.
    EXPECT_EQ(rt::callRoutine("DIAS", {rt::Value(13), rt::Value(2024)}).number(), 31);
    EXPECT_EQ(rt::callRoutine("DIAS", {rt::Value(2), rt::Value(2028)}).number(), 29);
}

// 4444 (total 16) and 99 (18) pass, while 993 (21) and 5555 (20) fail. A leading blank, a zero
// digit, a letter and an empty or blank string all fail, and so does six levels (111111) while
// five (11111) passes.
TEST(Veriesca, AcceptsOnlyDigitStructuresThatFitTwentyPositions)
{
    rt::setPublic("SIS_NXNIVEL", rt::Value::array(5));
    struct Case { const char* structure; bool valid; };
    for (auto c : {Case{"4444", true}, Case{"4444 ", true}, Case{" 444", false}, Case{"4404", false},
                   Case{"99", true}, Case{"993", false}, Case{"5555", false}, Case{"", false}, Case{"   ", false},
                   Case{"4a", false}, Case{"111111", false}, Case{"11111", true}})
        EXPECT_EQ(VERIESCA(c.structure), c.valid) << c.structure;
}

// Slot n receives the nth digit, and slots beyond the structure stay nil.
TEST(Veriesca, FillsTheLevelsOnlyWhenValid)
{
    rt::setPublic("SIS_NXNIVEL", rt::Value::array(5));
    ASSERT_TRUE(VERIESCA("4432"));
    const rt::Value& levels = rt::var("SIS_NXNIVEL");
    EXPECT_EQ(levels.at(1).number(), 4);
    EXPECT_EQ(levels.at(3).number(), 3);
    EXPECT_EQ(levels.at(4).number(), 2);
    EXPECT_TRUE(levels.at(5).isNil());
    EXPECT_FALSE(rt::varExists("SIS_NIVELES")) << "the count lives only during the check";
    ASSERT_FALSE(VERIESCA("993"));
    EXPECT_EQ(rt::var("SIS_NXNIVEL").at(1).number(), 4) << "an invalid structure leaves the levels";
    // A program that keeps its own count gets it.
    rt::setPublic("SIS_NIVELES", 0);
    ASSERT_TRUE(VERIESCA("99"));
    EXPECT_EQ(rt::var("SIS_NIVELES").number(), 2);
}

// The face is padded to 100 characters, then numbers follow in fixed-width slots of two decimals.
// The height goes at offset 100, and bold appears as 700 at offset 124.
TEST(F2s, PacksEveryFieldInItsPlace)
{
    auto f = gui::TFont::New("Arial Black", 0, -13, true);
    const std::string s = F2S(*f);
    ASSERT_EQ(s.size(), 164u);
    EXPECT_EQ(s.substr(0, 100), "Arial Black" + std::string(89, ' '));
    EXPECT_EQ(s.substr(100, 6), "-13.00");
    EXPECT_EQ(s.substr(106, 6), "  0.00");
    EXPECT_EQ(s.substr(124, 6), "700.00");
    EXPECT_EQ(s.substr(130, 4), "1000");
    EXPECT_EQ(s.substr(134, 6), "  0.00");

    // A height too wide for its six-character slot is written as asterisks, which S2F reads back
    // as 0.
    f->height = -100;
    const std::string big = F2S(*f);
    EXPECT_EQ(big.substr(100, 6), "******");
    EXPECT_EQ(S2F(big)->height, 0);
}

TEST(F2s, S2fGivesBackEveryField)
{
    // A 120-character face checks that only its first 100 characters survive.
    auto f = gui::TFont::New(std::string(120, 'F'), 7, -21, false, true, true);
    f->strikeOut = true;
    f->escapement = 900;
    f->orientation = 450;
    f->weight = 600;
    f->charSet = 1;
    f->outPrecision = 2;
    f->clipPrecision = 3;
    f->quality = 4;
    f->pitchFamily = 34;
    auto g = S2F(F2S(*f));
    EXPECT_EQ(g->face, std::string(100, 'F')) << "longer names are cut at 100";
    EXPECT_EQ(std::tie(g->width, g->height, g->escapement, g->orientation, g->weight, g->charSet, g->outPrecision,
                       g->clipPrecision, g->quality, g->pitchFamily),
              std::tie(f->width, f->height, f->escapement, f->orientation, f->weight, f->charSet, f->outPrecision,
                       f->clipPrecision, f->quality, f->pitchFamily));
    EXPECT_EQ(std::tie(g->bold, g->italic, g->underline, g->strikeOut),
              std::tie(f->bold, f->italic, f->underline, f->strikeOut));
    // A plain, non-bold font must also survive the round trip.
    auto h = S2F(F2S(*gui::TFont::New("Lucida Console", 0, 13)));
    EXPECT_EQ(h->face, "Lucida Console");
    EXPECT_FALSE(h->bold);
}

// A backslash followed by decimal digits becomes the character with that code, so \69 gives E, and
// the digits end at the first non-digit. Codes 0 and 300 produce nothing. A backslash before a
// non-digit, or at the end, is dropped, and surrounding blanks are trimmed.
TEST(Caraasci, TurnsDecimalEscapesIntoCharacters)
{
    struct Case { std::string text, result; };
    for (const auto& c : {Case{"\\27T", "\x1bT"}, Case{"\\27\\15", "\x1b\x0f"}, Case{"ab\\15", "ab\x0f"},
                          Case{"\\0", ""}, Case{"\\300", ""}, Case{"\\A", "A"}, Case{"ab\\", "ab"},
                          Case{"  sin escapes  ", "sin escapes"}, Case{"\\27\\69x", "\x1b" "Ex"}})
        EXPECT_EQ(CARAASCI(c.text), c.result) << c.text;
}

// "HELLO WORLD FOO" at width 11 breaks after "HELLO ", since the next blank lies beyond 11 and
// each line keeps its trailing blank. A blankless 30-character word is cut hard at 25, and width 0
// returns the text whole.
TEST(NombreLargo, BreaksAtTheLastBlankOfEachSegment)
{
    using L = std::vector<std::string>;
    struct Case { std::string text; int width; L lines; };
    const std::string word30(30, 'W');
    for (const auto& c : {Case{"HELLO WORLD FOO", 11, L{"HELLO ", "WORLD FOO"}},
                          Case{"LISTA DE EMPRESAS ACTIVAS", 11, L{"LISTA DE ", "EMPRESAS ", "ACTIVAS"}},
                          Case{"CATALOGO DE EMPRESAS DEMO", 25, L{"CATALOGO DE EMPRESAS ", "DEMO"}},
                          Case{word30, 25, L{word30.substr(0, 25), word30.substr(25)}},
                          Case{"CORTO", 25, L{"CORTO"}},
                          Case{"LISTA DE       ", 11, L{"LISTA ", "DE"}},
                          Case{"ABC", 0, L{"ABC"}}})
        EXPECT_EQ(UTILERIA_NOMBRE_LARGO(c.text, c.width), c.lines) << c.text << " / " << c.width;
}

TEST(Youtube, OpensOnlyWebAddressesThroughTheOpener)
{
    testing_drive::Drive drive(false);
    // The opener is a recorder program, so the test can read back what was run and with which
    // arguments.
    const fs::path opener = testing_drive::buildDir() / "tests/launcher/recorder";
    setenv("TARVELON_OPENER", opener.c_str(), 1);
    os::setCurrentFolder("\\TARVELON");
    // None of these addresses may run the opener; only the https address below does.
    for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "-h", "ftp://x"}) UTILERIA_YOUTUBE(bad);
    UTILERIA_YOUTUBE("https://videos.example/ayuda?v=1&t=2");
    const fs::path ran = drive.tarvelon() / "RAN.TXT";
    auto done = [&] {
        const std::string text = fs::exists(ran) ? drive.read(ran) : std::string();
        return !text.empty() && text.back() == '\n';
    };
    // The opener runs separately, so the test waits up to about five seconds for a complete,
    // newline-ended record.
    for (int i = 0; i < 500 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(drive.read(ran), opener.string() + " https://videos.example/ayuda?v=1&t=2\n")
        << "one run, with the address as one argument";
}
