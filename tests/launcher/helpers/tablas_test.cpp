// The numbered temporary table and the wait for a record's lock, with other
// programs at work in the same folder and on the same table.
#include "launcher/helpers/tablas.h"

#include <sys/stat.h>

#include <set>

#include "platform/guikit/timer.h"
#include "platform/runtime/routines.h"
#include "tables.h"

using namespace tablestest;
using rt::Value;

namespace {

// Works in the drive's Temporal folder. It can plant a file with given bytes, optionally readable
// only by owner and group, and list the names the folder holds.
class Createmp : public Tables {
protected:
    std::filesystem::path temporal() const { return drive.tarvelon() / "Temporal"; }
    void plant(const std::string& name, const std::string& bytes, bool writable = true)
    {
        const auto p = temporal() / name;
        std::ofstream(p, std::ios::binary) << bytes;
        // A read-only plant shows that a taken name is skipped whether or not it could be
        // overwritten.
        if (!writable) std::filesystem::permissions(p, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    }
    std::set<std::string> names() const
    {
        std::set<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(temporal())) out.insert(e.path().filename().string());
        return out;
    }
};

// These are the field lines dbfread reports for every table CREATEMP makes, in order.
const std::vector<std::string> kFourFields = {"REGISTRO N 6 0", "TRANSFERIR C 1 0", "LLAVE C 15 0", "OBS C 5 0"};

}  // namespace

TEST_F(Createmp, InAnEmptyFolderMakesTemp0000WithItsFourFields)
{
    makeTable("CLIENTES.DBF", {{"CLAVE", 'C', 4, 0}}, {});
    ASSERT_TRUE(rt::dbUseArea(false, "CLIENTES.DBF", "CLIENTES", true));
    // CREATEMP returns the bare name, while the file on disk carries the .REG extension.
    EXPECT_EQ(CREATEMP(), "TEMP0000");
    EXPECT_EQ(names(), std::set<std::string>{"TEMP0000.REG"});
    const auto lines = dbfread(temporal() / "TEMP0000.REG");
    EXPECT_EQ(linesOf(lines, "H "), std::vector<std::string>{"3 0 161 28"});
    EXPECT_EQ(linesOf(lines, "F "), kFourFields);
    EXPECT_EQ(std::filesystem::file_size(temporal() / "TEMP0000.REG"), 162u);
    // CREATEMP leaves the current folder at Temporal and closes the table of the current area,
    // with no area left aliased TEMP.
    EXPECT_EQ(os::currentFolder(), temporal().string());
    EXPECT_FALSE(rt::dbUsed()) << "the table of the current area was closed";
    EXPECT_EQ(rt::dbAreaOf("TEMP"), 0);
}

// Each case expects the lowest free number. Names that differ only in case count as taken
// (temp0000.reg leads to TEMP0001), read-only files are skipped like writable ones, and a gap
// below a taken name is filled (only TEMP0001 present gives TEMP0000).
TEST_F(Createmp, NeverTakesAFileThatExistsInAnyCaseOfItsName)
{
    struct Planted { const char* name; bool writable; };
    struct Case {
        std::vector<Planted> planted;
        const char* made;
    };
    const Case cases[] = {
        {{{"TEMP0000.REG", true}}, "TEMP0001"},
        {{{"temp0000.reg", true}}, "TEMP0001"},
        {{{"Temp0000.Reg", true}, {"TEMP0001.REG", false}}, "TEMP0002"},
        {{{"TEMP0001.REG", true}}, "TEMP0000"},
        {{{"TEMP0000.REG", false}, {"TEMP0002.REG", true}}, "TEMP0001"},
    };
    for (const Case& c : cases) {
        // The folder is emptied between cases so each starts from exactly its planted files.
        for (const auto& e : std::filesystem::directory_iterator(temporal())) std::filesystem::remove(e.path());
        std::set<std::string> before;
        for (const Planted& p : c.planted) {
            plant(p.name, std::string("ocupado por ") + p.name, p.writable);
            before.insert(p.name);
        }
        EXPECT_EQ(CREATEMP(), c.made);
        std::set<std::string> after = before;
        after.insert(std::string(c.made) + ".REG");
        EXPECT_EQ(names(), after) << c.made;
        for (const Planted& p : c.planted)
            EXPECT_EQ(bytesOf(temporal() / p.name), std::string("ocupado por ") + p.name) << p.name << " untouched";
        EXPECT_EQ(linesOf(dbfread(temporal() / (std::string(c.made) + ".REG")), "F "), kFourFields) << c.made;
    }
}

TEST_F(Createmp, PastTemp9999ItRaisesACreateErrorAndARetrySearchesAgain)
{
    // All 10000 names from TEMP0000 to TEMP9999 are taken, so the search runs out.
    for (int n = 0; n <= 9999; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "TEMP%04d.REG", n);
        std::ofstream(temporal() / name).flush();
    }
    expectErrors = true;
    int asked = 0;
    // The error names the last name tried. The first answer, false, makes CREATEMP give up and
    // return an empty string. The second frees TEMP4711 and asks for a retry, so the renewed
    // search finds that single gap.
    answer = [&](rt::ErrorObject& e) {
        ++asked;
        EXPECT_EQ(e.GENCODE, rt::EG_CREATE);
        EXPECT_EQ(e.SUBSYSTEM, "DBFNTX");
        EXPECT_EQ(e.FILENAME, "TEMP9999.REG");
        EXPECT_EQ(e.OSCODE, 80) << "the file exists";
        EXPECT_TRUE(e.CANRETRY);
        if (asked == 1) return Value(false);
        std::filesystem::remove(temporal() / "TEMP4711.REG");   // meanwhile a name is given back
        return Value(true);
    };
    EXPECT_EQ(CREATEMP(), "");
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(CREATEMP(), "TEMP4711");
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(std::filesystem::file_size(temporal() / "TEMP4711.REG"), 162u);
}

TEST_F(Createmp, TwoProgramsMakingTablesAtOnceNeverShareOne)
{
    // The peer makes 60 tables from another process in the same folder. It answers "y" once ready
    // and starts only on go(), so both processes create tables at the same time.
    Peer other({"createmp", "60"});
    ASSERT_EQ(other.line(), "y");
    other.go();
    std::vector<std::string> made;
    for (int i = 0; i < 60; ++i) made.push_back(CREATEMP());
    // The peer writes one name per line, and an empty line ends its output.
    for (std::string l; !(l = other.line()).empty();) made.push_back(l);
    EXPECT_EQ(other.finish(), 0);
    ASSERT_EQ(made.size(), 120u);
    const std::set<std::string> distinct(made.begin(), made.end());
    // 120 distinct names show that the two processes never claimed the same file, and each file
    // must also carry a complete header.
    EXPECT_EQ(distinct.size(), 120u) << "every table its own name";
    for (const auto& name : distinct) {
        ASSERT_EQ(name.size(), 8u) << name;
        EXPECT_EQ(linesOf(dbfread(temporal() / (name + ".REG")), "H "), std::vector<std::string>{"3 0 161 28"}) << name;
    }
}

namespace {

// Opens a three-record CLIENTES table on record 2, the record the peers below lock.
class Block : public Tables {
protected:
    void SetUp() override
    {
        Tables::SetUp();
        makeTable("CLIENTES.DBF", {{"CLAVE", 'C', 4, 0}}, {{{Value("A1")}}, {{Value("B2")}}, {{Value("C3")}}});
        ASSERT_TRUE(rt::dbUseArea(false, "CLIENTES.DBF", "CLIENTES", true));
        rt::dbGoto(2);
    }
};

}  // namespace

TEST_F(Block, LocksAFreeRecordAtOnce)
{
    // On an unlocked record BLOCK succeeds at once and the table holds the lock on record 2, so
    // the replace below is written to the file.
    EXPECT_TRUE(BLOCK());
    EXPECT_EQ(rt::dbTable()->lockedRecord(), 2);
    rt::dbReplace("CLAVE", Value("B9"));
    rt::dbUnlock();
    EXPECT_EQ(linesOf(read("CLIENTES.DBF"), "R "), (std::vector<std::string>{"A1", "B9", "C3"}));
}

TEST_F(Block, WaitsWithMessagesRunningUntilTheOtherProgramLetsGo)
{
    // The peer holds record 2 locked until go() is called.
    Peer holder({"lock", "CLIENTES.DBF", "2"});
    ASSERT_EQ(holder.line(), "y");
    int ticks = 0;
    // Three ticks of the program's own timer, then the other program lets go.
    auto timer = gui::TTimer::New(tablas::kBlockPauseMs, [&] {
        if (++ticks == 3) holder.go();
    });
    timer->Activate();
    EXPECT_TRUE(BLOCK());
    timer->End();
    EXPECT_GE(ticks, 3) << "the timer ran while it waited";
    EXPECT_EQ(holder.finish(), 0);
    EXPECT_EQ(rt::dbTable()->lockedRecord(), 2);
}

TEST_F(Block, GivesUpAfterItsLimitWhileTheRecordIsHeldAndOnNoRecordAtOnce)
{
    Peer holder({"lock", "CLIENTES.DBF", "2"});
    ASSERT_EQ(holder.line(), "y");
    // The limit is in seconds. With record 2 still held, BLOCK gives up after 0.2 seconds, holds
    // no lock and stays on the record.
    EXPECT_FALSE(BLOCK(0.2));
    EXPECT_EQ(rt::dbTable()->lockedRecord(), 0);
    EXPECT_EQ(rt::dbRecNo(), 2) << "still on its record";
    rt::dbGoBottom();
    rt::dbSkip(1);
    ASSERT_TRUE(rt::dbEof());
    // At end of file there is no record to lock, so BLOCK fails at once, even with an hour's
    // limit.
    EXPECT_FALSE(BLOCK(3600)) << "at the end there is no record to wait for";
    // The default limit is 30 seconds.
    EXPECT_EQ(tablas::kBlockSeconds, 30);
}

// Nothing opens these routines: the older programs call them by name, so
// the launcher must carry them although no code of its own calls them.
TEST(LegacyTableHelpers, AreFoundByNameAndLinkedIntoTheLauncher)
{
    // Each routine must be resolvable by name at run time and also present in the launcher's own
    // program file.
    for (const char* name : {"CONSULTA", "SELECCION", "MOVER", "RATON", "APPEARCH", "DIAS", "BLOCK", "CREATEMP"}) {
        EXPECT_NE(rt::findRoutine(name), nullptr) << name;
        EXPECT_TRUE(testing_drive::linkedIntoLauncher(name)) << name << " is not in " << testing_drive::launcherProgram();
    }
}
