// The report driver: its destinations, the start action, the columns, the
// text file and its hand-off, read back from the drive.
#include "reports/generepo.h"

#include "driver_fixture.h"
#include "reports/rcolumn.h"
#include "reports/report.h"

using namespace drivertest;
using rt::Value;

namespace {

class Generepo : public Driver {
protected:
    void SetUp() override
    {
        Driver::SetUp();
        define({4, 10}, {2, 1}, {{"Num."}, {"Nombre"}});
        pushes({row({Value("0001"), Value("UNO")}), row({Value("0002"), Value("DOS")})});
    }
    fs::path batch(const char* name) const { return drive.tarvelon() / name; }
};

}  // namespace

TEST_F(Generepo, TheStartActionIsOnlyACallOfARegisteredRoutine)
{
    struct Case { const char* call; bool runs; int error; };
    const Case cases[] = {
        {"BODYPRUEBA()", true, 0},
        {"  bodyprueba ( )  ", true, 0},           // names without regard to case, blanks around the parts
        {"BODYPRUEBA", false, rt::EG_SYNTAX},      // a name is no call
        {"BODYPRUEBA(1)", false, rt::EG_SYNTAX},   // no arguments
        {"BODYPRUEBA(), QUIT()", false, rt::EG_SYNTAX},
        {"BODYPRUEBA()}, {||QUIT()", false, rt::EG_SYNTAX},
        {"2BODY()", false, rt::EG_SYNTAX},
        {"", false, rt::EG_SYNTAX},
        {"NOEXISTE()", false, rt::EG_NOFUNC},
    };
    recordErrors();
    for (const Case& c : cases) {
        fs::remove(textFile());
        errors.clear();
        bodyRuns() = 0;
        rt::setPublic("REPO_CRUT", Value(c.call));
        chooseDestination(4);
        GENEREPO();
        EXPECT_EQ(bodyRuns(), c.runs ? 1 : 0) << c.call;
        EXPECT_EQ(fs::exists(textFile()), c.runs) << c.call << ": nothing is printed";
        if (c.runs) {
            EXPECT_TRUE(errors.empty()) << c.call;
        } else {
            ASSERT_EQ(errors.size(), 1u) << c.call;
            EXPECT_EQ(errors[0].substr(0, errors[0].find('|')), std::to_string(c.error)) << c.call;
        }
    }
    EXPECT_EQ(errors, (std::vector<std::string>{std::to_string(rt::EG_NOFUNC) + "|NOEXISTE"}));
}

TEST_F(Generepo, OnlyTheDotMatrixAndTextDestinationsWriteTheTextFile)
{
    // The batch follows FIN's destination IMP_TDR (set to the same code
    // here): 5 is no code of the row functions, whose FIN hands nothing on.
    struct Case { double code; bool printed; const char* batch; };
    const Case cases[] = {
        {1, true, "TARVEMDP.BAT"}, {4, true, "TARVETXT.BAT"}, {5, true, nullptr},
        {3, false, nullptr},       {0, false, nullptr},        {6, false, nullptr}, {4.5, false, nullptr},
    };
    for (const Case& c : cases) {
        fs::remove(textFile());
        fs::remove(batch("TARVEMDP.BAT"));
        fs::remove(batch("TARVETXT.BAT"));
        bodyRuns() = 0;
        chooseDestination(c.code);
        GENEREPO();
        EXPECT_EQ(bodyRuns(), c.printed ? 1 : 0) << c.code;
        EXPECT_EQ(fs::exists(textFile()), c.printed) << c.code;
        for (const char* name : {"TARVEMDP.BAT", "TARVETXT.BAT"})
            EXPECT_EQ(fs::exists(batch(name)), c.batch && std::string(c.batch) == name) << c.code << " " << name;
    }
    // Without a ".GEN" the destination is the one set before reading: the dot-matrix printer.
    fs::remove(host(setting(".GEN")));
    fs::remove(textFile());
    rt::setPublic("IMP_TDR", Value(1));
    GENEREPO();
    EXPECT_TRUE(fs::exists(textFile()));
    EXPECT_TRUE(fs::exists(batch("TARVEMDP.BAT")));
}

TEST_F(Generepo, TheDotMatrixBatchCopiesToThePortAndIsWrittenEveryTime)
{
    struct Case { double port; const char* name; };
    const Case cases[] = {{1, "LPT1"}, {2, "LPT2"}, {3, "LPT3"}, {4, "COM1"}, {5, "COM2"},
                          {0, "LPT1"}, {-3, "LPT1"}, {6, "LPT1"}, {2.5, "LPT2"}};
    std::ofstream(batch("TARVEMDP.BAT"), std::ios::binary) << "ECHO OTRO\r\n";
    for (const Case& c : cases) {
        chooseDestination(1, c.port);
        GENEREPO();
        EXPECT_EQ(read(batch("TARVEMDP.BAT")), std::string("COPY %1 ") + c.name + "\r\n\x1A") << c.port;
        EXPECT_EQ(rt::textVar("REPO_CPTO"), c.name) << c.port;
    }
}

TEST_F(Generepo, TheViewerBatchIsWrittenOnlyWhenThereIsNone)
{
    chooseDestination(4);
    GENEREPO();
    EXPECT_EQ(read(batch("TARVETXT.BAT")), "NOTEPAD %1\r\n\x1A");
    const std::string own = "@ECHO OFF\r\nTYPE %1 > PRN\r\n";
    std::ofstream(batch("TARVETXT.BAT"), std::ios::binary | std::ios::trunc) << own;
    GENEREPO();
    EXPECT_EQ(read(batch("TARVETXT.BAT")), own);
}

TEST_F(Generepo, WithoutItsCtxTheTextDestinationSaysSoAndPrintsNothing)
{
    chooseDestination(4);
    fs::remove(host(setting(".CTX")));
    GENEREPO();
    EXPECT_EQ(boxes, (std::vector<std::string>{"AVISO|Configuracion incorrecta"}));
    EXPECT_EQ(bodyRuns(), 0);
    EXPECT_FALSE(fs::exists(textFile()));
    EXPECT_FALSE(fs::exists(batch("TARVETXT.BAT")));
    // The text file with one font is written without the test.
    rt::setPublic("TXT_CARCH", Value(textFileName()));
    chooseDestination(5);
    fs::remove(host(setting(".CTX")));
    GENEREPO();
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(bodyRuns(), 1);
    EXPECT_TRUE(fs::exists(textFile()));
}

TEST_F(Generepo, ATextFileThatIsNotWrittenWholeIsNotHandedOn)
{
    fs::create_symlink("/dev/full", drive.tarvelon() / "Temporal" / "LLENO.TXT");
    struct Case { const char* file; bool bodyRuns; };
    const Case cases[] = {
        {"C:\\TARVELON\\NOHAY\\REPOPRUE.TXT", false},   // cannot be created: the report is abandoned
        {"C:\\TARVELON\\TEMPORAL\\LLENO.TXT", true},     // created, but its pages do not reach it
        {"   ", false},                                  // no name
    };
    for (double code : {1.0, 4.0})
        for (const Case& c : cases) {
            bodyRuns() = 0;
            chooseDestination(code, 1, c.file);
            rt::setPublic("TXT_CARCH", Value(c.file));   // the dot-matrix printer takes it as it stands
            GENEREPO();
            EXPECT_EQ(bodyRuns(), c.bodyRuns ? 1 : 0) << c.file;
            EXPECT_FALSE(fs::exists(batch("TARVEMDP.BAT"))) << code << " " << c.file;
            EXPECT_FALSE(fs::exists(batch("TARVETXT.BAT"))) << code << " " << c.file;
            EXPECT_FALSE(fs::exists(drive.tarvelon() / "NOHAY"));
        }
}

TEST_F(Generepo, ColumnsAsTheDefinitionGivesThemAndTheRootCurrentAfterTheJob)
{
    define({3, 5, 7, 2}, {1, 2, 3, 9}, {{"A"}, {"Bb", "Segunda"}, {"Ccc"}, {}});
    pushes({row({Value("x"), Value("y"), Value("z"), Value("w")})});
    chooseDestination(4);
    os::setCurrentFolder("\\TARVELON\\SIS");
    GENEREPO();
    auto r = rt::var("REPO_OREP").as<TReport>();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->cName, kName);
    ASSERT_EQ(r->aColumns.size(), 4u);
    std::vector<int> pads;
    std::vector<double> sizes;
    std::vector<std::size_t> titleLines;
    for (const auto& c : r->aColumns) {
        pads.push_back(c->nPad);
        sizes.push_back(c->nSize);
        titleLines.push_back(c->aTitle.size());
    }
    EXPECT_EQ(pads, (std::vector<int>{1, 2, 3, 1})) << "LEFT, RIGHT, CENTER; any other code LEFT";
    EXPECT_EQ(sizes, (std::vector<double>{3, 5, 7, 2}));
    EXPECT_EQ(titleLines, (std::vector<std::size_t>{1, 2, 1, 0}));
    EXPECT_EQ(r->aColumns[1]->aTitle[1].text(), "Segunda");
    EXPECT_EQ(os::currentFolder(), drive.tarvelon().string());

    // The file: 3 + 5 + 7 + 2 and three separators wide, five to spare on each side.
    const auto pages = pagesOf(read(textFile()));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0][0], at({{5, "IZQ"}, {14, "TIT"}, {22, "DER"}})) << "the big title's marker dropped";
    EXPECT_EQ(pages[0][1], at({{5, "---"}, {9, "-----"}, {15, "-------"}, {23, "--"}}));
    EXPECT_EQ(pages[0][2], at({{5, "A"}, {12, "Bb"}, {17, "Ccc"}}));
    EXPECT_EQ(pages[0][3], at({{9, "gunda"}})) << "a title line is cut to its column";
    EXPECT_EQ(pages[0][5], at({{5, "x"}, {13, "y"}, {18, "z"}, {23, "w"}}));
}

// The report's start loads the image library that the preview's PDF save
// needs, as the process's own map of loaded files shows; where it cannot be
// loaded the report prints all the same and nothing is said (the PDF save
// alerts when it runs).
TEST_F(Generepo, TheReportStartLoadsTheImageLibraryAndPrintsWithoutIt)
{
    const auto loaded = [] {
        std::ifstream maps("/proc/self/maps");
        std::stringstream s;
        s << maps.rdbuf();
        return s.str().find("libfreeimage") != std::string::npos;
    };
    ASSERT_FALSE(loaded()) << "nothing before the report loads it";
    const fs::path none = drive.root / "sin-freeimage";
    fs::create_directories(none);
    struct Case { bool library; };
    for (const Case c : {Case{false}, Case{true}}) {
        if (c.library) unsetenv("TARVELON_FREEIMAGE_DIR");
        else setenv("TARVELON_FREEIMAGE_DIR", none.c_str(), 1);
        fs::remove(textFile());
        boxes.clear();
        bodyRuns() = 0;
        chooseDestination(4);
        GENEREPO();
        EXPECT_EQ(loaded(), c.library) << c.library;
        EXPECT_EQ(bodyRuns(), 1) << c.library;
        EXPECT_TRUE(fs::exists(textFile())) << c.library << ": the report printed";
        EXPECT_EQ(boxes, std::vector<std::string>{}) << c.library;
    }
    unsetenv("TARVELON_FREEIMAGE_DIR");
}
