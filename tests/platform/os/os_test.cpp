/*
 * Exercises the os layer, which maps Windows program paths such as "C:\TARVELON\SIS\CONT.SIS7"
 * onto a host folder tree under a drive root. The tests cover case-blind lookup that keeps the
 * on-disk spelling, Windows-1252 names stored as UTF-8, a logical current folder, file and folder
 * operations, starting and watching programs, machine figures, HTTPS downloads, the on-line check
 * and settings. OsTest gives each test a fresh temporary drive root, set with os::setDriveRoot and
 * then os::init, holding a small installation tree. OsExec adds a recorder program to that tree,
 * and OsDownload adds a local HTTPS server with certificates made for the test.
 */
#include "platform/os/os.h"
#include "platform/runtime/files.h"
#include "platform/runtime/text.h"

#include "https_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Reads the whole file as raw bytes; a file that cannot be opened yields an empty string.
std::string readHost(const std::string& host)
{
    std::ifstream in(host, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A drive root of its own for every test, with a small installation in it.
class OsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp fills in the six X's and creates the folder, so parallel runs never share a
        // root; the drive root is the "c" folder below it.
        char tmpl[] = "/tmp/os_test_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        top = tmpl;
        root = top + "/c";
        // Downloads start trusting no test CA; the download tests opt in through trustTestCa.
        unsetenv("TARVELON_CA_FILE");
        // The root is set before os::init, which also installs the resolver that rt::hostPath
        // uses.
        os::setDriveRoot(root);
        os::init();
        fs::create_directories(root + "/TARVELON/SYSDIR");
        fs::create_directories(root + "/TARVELON/SIS");
        fs::create_directories(root + "/TARVELON/A\xC3\xB1o");   // "Año" on the host
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(top, ec);
    }
    // Writes a file given by its host path below the root.
    void put(const std::string& rel, const std::string& bytes = "x")
    {
        // Missing parent folders are created first so any depth of relative host path can be
        // written.
        fs::create_directories(fs::path(root + "/" + rel).parent_path());
        std::ofstream(root + "/" + rel, std::ios::binary) << bytes;
    }
    // An empty relative path gives the root itself with no trailing slash, which is the form
    // resolve returns for "C:" and "\".
    std::string host(const std::string& rel) const { return rel.empty() ? root : root + "/" + rel; }

    std::string top, root;
};

// ---- drive mapping ---------------------------------------------------------

TEST_F(OsTest, ResolvesEveryFormOfProgramPathAgainstWhatExists)
{
    put("TARVELON/SIS/CONT.SIS7");
    put("TARVELON/BOTH/DATA.TXT");
    put("TARVELON/BOTH/Data.txt");
    // Bare and relative program names in the cases below resolve against this folder,
    // \TARVELON\SIS.
    ASSERT_TRUE(os::setCurrentFolder("\\TARVELON\\SIS"));

    struct Case { const char* program; const char* rel; };
    // Drive letters with or without a backslash, either slash, trailing slashes and any letter
    // case all land on the existing spelling; ".." stops at the root, so
    // "c:\tarvelon\..\..\..\etc" gives root/etc rather than the host's /etc.
    for (auto c : {
             Case{"\\TARVELON\\SYSDIR", "TARVELON/SYSDIR"},
             Case{"\\Tarvelon\\sysdir", "TARVELON/SYSDIR"},
             Case{"/tarvelon/SysDir/", "TARVELON/SYSDIR"},
             Case{"\\tarvelon/sis\\cont.sis7", "TARVELON/SIS/CONT.SIS7"},
             Case{"C:\\TARVELON\\sysdir", "TARVELON/SYSDIR"},
             Case{"d:/tarvelon", "TARVELON"},
             Case{"c:tarvelon\\sis", "TARVELON/SIS"},
             Case{"C:", ""},
             Case{"\\", ""},
             // an exact match wins over one that differs only in case
             Case{"\\tarvelon\\both\\Data.txt", "TARVELON/BOTH/Data.txt"},
             Case{"\\tarvelon\\both\\DATA.TXT", "TARVELON/BOTH/DATA.TXT"},
             // components that do not exist are kept as spelled
             Case{"\\tarvelon\\Nuevo\\Sub.Txt", "TARVELON/Nuevo/Sub.Txt"},
             Case{"\\tarvelon\\sis\\Nueva.DBF", "TARVELON/SIS/Nueva.DBF"},
             // Windows-1252 letters: the folder "Año" in any case
             Case{"\\TARVELON\\A\xD1O\\x", "TARVELON/A\xC3\xB1o/x"},
             Case{"\\tarvelon\\a\xF1o", "TARVELON/A\xC3\xB1o"},
             Case{"\\tarvelon\\Ma\xF1" "ana", "TARVELON/Ma\xC3\xB1" "ana"},
             // "." and ".." lexically, never above the root
             Case{"\\.\\tarvelon\\.\\sis\\", "TARVELON/SIS"},
             Case{"\\tarvelon\\sysdir\\..\\sis", "TARVELON/SIS"},
             Case{"\\..\\..\\tarvelon", "TARVELON"},
             Case{"c:\\tarvelon\\..\\..\\..\\etc", "etc"},
             // bare and relative names against the current folder
             Case{"cont.sis7", "TARVELON/SIS/CONT.SIS7"},
             Case{"..\\sysdir", "TARVELON/SYSDIR"},
             Case{"..\\..\\..\\x", "x"},
             Case{"", "TARVELON/SIS"},
         })
        EXPECT_EQ(os::resolve(c.program), host(c.rel)) << c.program;
}

// Both spellings exist and neither matches the request exactly.
TEST_F(OsTest, OfNamesDifferingOnlyInCaseTheFirstInByteOrderIsChosen)
{
    put("TARVELON/BOTH/Data.txt");
    put("TARVELON/BOTH/DATA.TXT");
    // "DATA.TXT" sorts first because 'A' (0x41) is below 'a' (0x61).
    EXPECT_EQ(os::resolve("\\tarvelon\\both\\data.txt"), host("TARVELON/BOTH/DATA.TXT"));
}

TEST_F(OsTest, ResolvingAHostPathBelowTheRootChangesNothing)
{
    put("TARVELON/SIS/CONT.SIS7");
    // The host path obtained once is fed back in to show that resolve leaves an already resolved
    // path alone.
    const std::string once = os::resolve("\\tarvelon\\sis\\cont.sis7");
    EXPECT_EQ(os::resolve(once), once);
    // currentFolder() is a host path, the root at this point, so this is a host path in the wrong
    // case; it still comes back with the on-disk spelling.
    EXPECT_EQ(os::resolve(os::currentFolder() + "/tarvelon/sis/Cont.Sis7"), once);
    EXPECT_EQ(rt::hostPath("\\TARVELON\\SIS\\CONT.SIS7"), once);   // init installed the resolver
}

TEST_F(OsTest, AHostPathBelowTheRootIsGivenBackAsTheProgramPathAUserTypes)
{
    put("TARVELON/A\xC3\xB1o/Cuenta.cer");
    struct Case { std::string host; std::string program; };
    // Each case gives a host path and the program path expected for it: UTF-8 "ñ" becomes the
    // single byte 0xF1, ".." is folded, and a path outside the root or a relative one gives an
    // empty string.
    const Case cases[] = {
        {host("TARVELON/A\xC3\xB1o/Cuenta.cer"), "C:\\TARVELON\\A\xF1o\\Cuenta.cer"},   // one byte for the "ñ"
        {host("TARVELON/SIS/../SYSDIR"), "C:\\TARVELON\\SYSDIR"},
        {host("nueva/sin crear.key"), "C:\\nueva\\sin crear.key"},                  // need not exist
        {host(""), "C:\\"},
        {top + "/fuera.cer", ""},                                                    // beside the root
        {"/etc/hosts", ""},
        {"TARVELON/SIS", ""},                                                        // not a host path
    };
    for (const Case& c : cases) EXPECT_EQ(os::programPath(c.host), c.program) << c.host;
    // And back again to the same file.
    EXPECT_EQ(os::resolve(os::programPath(host("TARVELON/A\xC3\xB1o/Cuenta.cer"))), host("TARVELON/A\xC3\xB1o/Cuenta.cer"));
}

TEST_F(OsTest, WritingAFileThatExistsInAnotherCaseReplacesItInPlace)
{
    put("TARVELON/SIS/CONT.SIS7", "old");
    // hostPath resolves to the existing CONT.SIS7, so the write replaces that file instead of
    // adding a lowercase second one, which the listing confirms.
    ASSERT_TRUE(rt::writeWholeFile(rt::hostPath("\\tarvelon\\sis\\cont.sis7"), "new"));
    EXPECT_EQ(os::listFiles("\\TARVELON\\SIS\\*"), std::vector<std::string>{"CONT.SIS7"});
    EXPECT_EQ(readHost(host("TARVELON/SIS/CONT.SIS7")), "new");
}

TEST(OsDrive, TheRootComesFromTheEnvironmentAndIsCreated)
{
    char tmpl[] = "/tmp/os_drive_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string top = tmpl;
    // An empty root sends os::driveRoot back to the environment, TARVELON_DRIVE first and then
    // HOME.
    os::setDriveRoot("");   // back to the root the environment names

    setenv("TARVELON_DRIVE", (top + "/drive/c/").c_str(), 1);
    // The trailing slash given in TARVELON_DRIVE is dropped, and the folder is created on demand.
    EXPECT_EQ(os::driveRoot(), top + "/drive/c");
    EXPECT_TRUE(fs::is_directory(top + "/drive/c"));

    unsetenv("TARVELON_DRIVE");
    setenv("HOME", top.c_str(), 1);
    // Without TARVELON_DRIVE the root lies under HOME at .local/share/tarvelon/c.
    EXPECT_EQ(os::driveRoot(), top + "/.local/share/tarvelon/c");
    EXPECT_TRUE(fs::is_directory(top + "/.local/share/tarvelon/c"));
    EXPECT_EQ(os::resolve("C:\\TARVELON"), top + "/.local/share/tarvelon/c/TARVELON");
    fs::remove_all(top);
}

// ---- the logical current folder ------------------------------------------

TEST_F(OsTest, TheCurrentFolderChangesOnlyToAFolderThatExists)
{
    put("TARVELON/SIS/CONT.SIS7");
    // Before any change, the current folder is the drive root, which reads "\" in program form.
    EXPECT_EQ(os::currentFolder(), root);
    EXPECT_EQ(os::currentFolderProgram(), "\\");

    ASSERT_TRUE(os::setCurrentFolder("c:\\tarvelon\\sis"));
    EXPECT_EQ(os::currentFolder(), host("TARVELON/SIS"));
    EXPECT_EQ(os::currentFolderProgram(), "\\TARVELON\\SIS");   // spelled as on disk

    // A missing folder, a file, and a path through a file are each refused, and the current folder
    // stays where it was.
    for (const char* bad : {"\\TARVELON\\NADA", "cont.sis7", "\\TARVELON\\SIS\\CONT.SIS7\\X"}) {
        EXPECT_FALSE(os::setCurrentFolder(bad)) << bad;
        EXPECT_EQ(os::currentFolderProgram(), "\\TARVELON\\SIS") << bad;
    }

    // The path is relative to \TARVELON\SIS and spells "ñ" as Windows-1252 0xF1; it matches the
    // folder stored in UTF-8 as "Año".
    ASSERT_TRUE(os::setCurrentFolder("..\\a\xF1o"));
    EXPECT_EQ(os::currentFolderProgram(), "\\TARVELON\\A\xF1o");   // back in Windows-1252
    // The logical current folder never changes the process's working directory.
    EXPECT_NE(fs::current_path().string(), os::currentFolder());  // the process's own cwd stays

    // Setting the drive root again puts the current folder back at the root.
    os::setDriveRoot(root);
    EXPECT_EQ(os::currentFolderProgram(), "\\");
}

// ---- files and folders -----------------------------------------------------

TEST_F(OsTest, ListsMatchingFilesWithoutRegardToCaseInByteOrder)
{
    // SIS gets ten files in all: eight here and the two .DAT files below; DIR.SIS7 is a folder and
    // is never counted.
    for (const char* n : {"VENT.SIS7", "NOMI.SIS7", "x.sis7", "DXMLA.SIS7", "CONT.SIS7", "CONT.SIS7X",
                          "OTHER.TXT", "A\xC3\xB1o.SIS7"})
        put(std::string("TARVELON/SIS/") + n);
    fs::create_directories(root + "/TARVELON/SIS/DIR.SIS7");   // folders are never listed
    put("TARVELON/SIS/\xC5\xB8.DAT");                         // Ÿ: 0x9F in Windows-1252
    put("TARVELON/SIS/\xC3\xB1.DAT");                         // ñ: 0xF1
    ASSERT_TRUE(os::setCurrentFolder("\\tarvelon"));

    using V = std::vector<std::string>;
    struct Case { const char* mask; V names; };
    // For the .dat case, Ÿ is 0x9F and ñ is 0xF1 in Windows-1252, so Ÿ comes first; their UTF-8
    // forms (C5 B8 and C3 B1) would put ñ first.
    for (const auto& c : {
             Case{"\\TARVELON\\SIS\\*.SIS7",
                  V{"A\xF1o.SIS7", "CONT.SIS7", "DXMLA.SIS7", "NOMI.SIS7", "VENT.SIS7", "x.sis7"}},
             Case{"\\tarvelon\\sis\\?ONT.*", V{"CONT.SIS7", "CONT.SIS7X"}},
             Case{"C:\\TARVELON\\SIS\\n*", V{"NOMI.SIS7"}},
             Case{"sis/*.dat", V{"\x9F.DAT", "\xF1.DAT"}},   // byte order of Windows-1252, not UTF-8
             Case{"SIS\\*.TXT", V{"OTHER.TXT"}},
             Case{"\\TARVELON\\SIS\\X.SIS7", V{"x.sis7"}},
             Case{"\\TARVELON\\NADA\\*.*", V{}},
             Case{"*.*", V{}},   // the current folder holds folders only
         })
        EXPECT_EQ(os::listFiles(c.mask), c.names) << c.mask;

    // Ten: the eight files put above plus the two .DAT files; the DIR.SIS7 folder is left out.
    EXPECT_EQ(os::listFiles("\\TARVELON\\SIS\\*.*").size(), 10u);
    ASSERT_TRUE(os::setCurrentFolder("sis"));
    // Six files end in .SIS7 exactly; CONT.SIS7X and the DIR.SIS7 folder do not count.
    EXPECT_EQ(os::listFiles("*.SIS7").size(), 6u);
}

TEST_F(OsTest, TellsFilesFromFoldersAndGivesSizeAndDate)
{
    put("TARVELON/SIS/CONT.SIS7", "12345");
    EXPECT_TRUE(os::fileExists("\\tarvelon\\sis\\cont.sis7"));
    EXPECT_FALSE(os::fileExists("\\tarvelon\\sis"));
    EXPECT_TRUE(os::folderExists("\\tarvelon\\sis"));
    EXPECT_FALSE(os::folderExists("\\tarvelon\\sis\\cont.sis7"));
    EXPECT_FALSE(os::fileExists("\\tarvelon\\sis\\nada"));
    EXPECT_EQ(os::fileSize("\\TARVELON\\SIS\\Cont.Sis7"), 5);
    // A missing file gives a size of -1 and a date of 0.
    EXPECT_EQ(os::fileSize("\\tarvelon\\sis\\nada"), -1);
    EXPECT_EQ(os::fileDate("\\tarvelon\\sis\\nada"), 0);

    // jdn is the Julian day number expected from fileDate for that local date; for example,
    // 2000-01-01 is 2451545.
    struct Case { int y, m, d, hh, mm, ss; long jdn; };
    for (auto c : {Case{2000, 1, 1, 13, 45, 30, 2451545}, Case{2024, 2, 29, 0, 0, 1, 2460370},
                   Case{1999, 12, 31, 23, 59, 59, 2451544}}) {
        std::tm tm{};
        tm.tm_year = c.y - 1900;
        tm.tm_mon = c.m - 1;
        tm.tm_mday = c.d;
        tm.tm_hour = c.hh;
        tm.tm_min = c.mm;
        tm.tm_sec = c.ss;
        // tm_isdst of -1 lets mktime work out daylight saving for the local zone, so the stamp is
        // the wall-clock time given.
        tm.tm_isdst = -1;
        // Access and modification times are both set to the same moment.
        const timespec times[2] = {{std::mktime(&tm), 0}, {std::mktime(&tm), 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, host("TARVELON/SIS/CONT.SIS7").c_str(), times, 0), 0);
        EXPECT_EQ(os::fileDate("\\tarvelon\\sis\\cont.sis7"), c.jdn) << c.y << "-" << c.m << "-" << c.d;
        // fileSeconds counts seconds since local midnight: 13:45:30 gives 13*3600 + 45*60 + 30 =
        // 49530.
        EXPECT_EQ(os::fileSeconds("\\tarvelon\\sis\\cont.sis7"), c.hh * 3600L + c.mm * 60L + c.ss);
    }
}

TEST_F(OsTest, MakesOneFolderLevelAndErasesOnlyFiles)
{
    EXPECT_TRUE(os::makeDir("\\tarvelon\\Nueva"));
    EXPECT_TRUE(fs::is_directory(host("TARVELON/Nueva")));
    // Case-blind lookup finds "Nueva", so a second folder is not made.
    EXPECT_FALSE(os::makeDir("\\TARVELON\\NUEVA"));         // already there, in another case
    // Only one level is made: the missing "uno" is not created on the way to "dos".
    EXPECT_FALSE(os::makeDir("\\tarvelon\\uno\\dos"));      // its parent is missing
    EXPECT_FALSE(fs::exists(host("TARVELON/uno")));

    put("TARVELON/SIS/CONT.SIS7");
    EXPECT_TRUE(os::eraseFile("\\tarvelon\\sis\\Cont.sis7"));
    EXPECT_FALSE(fs::exists(host("TARVELON/SIS/CONT.SIS7")));
    EXPECT_FALSE(os::eraseFile("\\tarvelon\\sis\\cont.sis7"));
    // eraseFile refuses a folder, and the folder is left in place.
    EXPECT_FALSE(os::eraseFile("\\tarvelon\\nueva"));
    EXPECT_TRUE(fs::is_directory(host("TARVELON/Nueva")));
}

TEST_F(OsTest, RenamesWithoutReplacingAnotherFile)
{
    put("TARVELON/SIS/CONT.SIS7", "cont");
    put("TARVELON/SIS/NOMI.SIS7", "nomi");
    // The rename is refused because the target exists, and the target keeps its bytes.
    EXPECT_FALSE(os::renameFile("\\tarvelon\\sis\\cont.sis7", "\\tarvelon\\sis\\nomi.sis7"));
    EXPECT_EQ(readHost(host("TARVELON/SIS/NOMI.SIS7")), "nomi");
    EXPECT_FALSE(os::renameFile("\\tarvelon\\sis\\nada", "\\tarvelon\\sis\\otra"));

    // The rename can move a file across folders and gives it the new spelling.
    EXPECT_TRUE(os::renameFile("\\tarvelon\\sis\\cont.sis7", "\\tarvelon\\sysdir\\Cont.Old"));
    EXPECT_EQ(readHost(host("TARVELON/SYSDIR/Cont.Old")), "cont");
    EXPECT_FALSE(fs::exists(host("TARVELON/SIS/CONT.SIS7")));

    // the same file in another case takes the new spelling
    EXPECT_TRUE(os::renameFile("\\tarvelon\\sis\\NOMI.SIS7", "\\tarvelon\\sis\\Nomi.sis7"));
    EXPECT_EQ(os::listFiles("\\tarvelon\\sis\\*"), std::vector<std::string>{"Nomi.sis7"});
}

TEST_F(OsTest, ReplacesAFileInOneStepWhateverTheCaseOfItsName)
{
    struct Case { const char* existing; const char* to; const char* result; };
    // Each case is a prior file (or none), the target name, and the single name expected
    // afterward; an existing file in another case keeps its own spelling, so "tabla.dbf" survives.
    for (const Case c : {Case{"", "\\tarvelon\\sis\\TABLA.DBF", "TABLA.DBF"},
                         Case{"TABLA.DBF", "\\tarvelon\\sis\\TABLA.DBF", "TABLA.DBF"},
                         Case{"tabla.dbf", "\\tarvelon\\sis\\TABLA.DBF", "tabla.dbf"}}) {
        // SIS is emptied so each case starts with only its own files.
        for (const auto& e : fs::directory_iterator(host("TARVELON/SIS"))) fs::remove(e.path());
        if (*c.existing) put(std::string("TARVELON/SIS/") + c.existing, "vieja");
        put("TARVELON/SIS/TEMP.DBF", "nueva");
        EXPECT_TRUE(os::replaceFile("\\tarvelon\\sis\\temp.dbf", c.to)) << c.existing;
        EXPECT_EQ(os::listFiles("\\tarvelon\\sis\\*"), std::vector<std::string>{c.result}) << c.existing;
        EXPECT_EQ(readHost(host(std::string("TARVELON/SIS/") + c.result)), "nueva") << c.existing;
    }
    // Nothing to rename, or a folder in the way: nothing changes.
    EXPECT_FALSE(os::replaceFile("\\tarvelon\\sis\\nada", "\\tarvelon\\sis\\TABLA.DBF"));
    // A folder as the source is refused.
    EXPECT_FALSE(os::replaceFile("\\tarvelon\\sis", "\\tarvelon\\sis\\TABLA.DBF"));
    put("TARVELON/SIS/TEMP.DBF", "nueva");
    // A folder as the target is refused; both files from before keep their bytes.
    EXPECT_FALSE(os::replaceFile("\\tarvelon\\sis\\TEMP.DBF", "\\tarvelon\\sysdir"));
    EXPECT_EQ(readHost(host("TARVELON/SIS/tabla.dbf")), "nueva");
    EXPECT_EQ(readHost(host("TARVELON/SIS/TEMP.DBF")), "nueva");
}

TEST_F(OsTest, CopiesTheWholeFileKeepingItsDate)
{
    std::string bytes;
    // The 300000 bytes cycle through all 256 values, so a copy that dropped or changed any byte
    // value would differ.
    for (int i = 0; i < 300000; ++i) bytes += static_cast<char>(i * 7 % 256);
    put("TARVELON/SIS/CONT.SIS7", bytes);
    put("TARVELON/SYSDIR/COPIA.SIS7", "old");
    // Access and modification times are set to one fixed instant so the copy's date can be
    // compared with it.
    const timespec times[2] = {{946728000, 0}, {946728000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, host("TARVELON/SIS/CONT.SIS7").c_str(), times, 0), 0);

    EXPECT_TRUE(os::copyFile("\\tarvelon\\sis\\cont.sis7", "\\tarvelon\\sysdir\\copia.sis7"));
    EXPECT_EQ(readHost(host("TARVELON/SYSDIR/COPIA.SIS7")), bytes);
    EXPECT_EQ(os::listFiles("\\tarvelon\\sysdir\\*"), std::vector<std::string>{"COPIA.SIS7"});
    EXPECT_EQ(os::fileDate("\\tarvelon\\sysdir\\copia.sis7"), os::fileDate("\\tarvelon\\sis\\cont.sis7"));
    EXPECT_EQ(os::fileSeconds("\\tarvelon\\sysdir\\copia.sis7"),
              os::fileSeconds("\\tarvelon\\sis\\cont.sis7"));

    // A missing source, a missing target folder, and a folder as the source each fail, and the
    // earlier copy stays as it was.
    EXPECT_FALSE(os::copyFile("\\tarvelon\\sis\\nada", "\\tarvelon\\sysdir\\copia.sis7"));
    EXPECT_FALSE(os::copyFile("\\tarvelon\\sis\\cont.sis7", "\\tarvelon\\nada\\copia.sis7"));
    EXPECT_FALSE(os::copyFile("\\tarvelon\\sis", "\\tarvelon\\sysdir\\sis"));
    EXPECT_EQ(readHost(host("TARVELON/SYSDIR/COPIA.SIS7")), bytes);
    EXPECT_EQ(os::listFiles("\\tarvelon\\sysdir\\*").size(), 1u);
}

// ---- processes ---------------------------------------------------------------

TEST(OsCommandLine, SplitsOnBlanksAndGroupsDoubleQuotes)
{
    using V = std::vector<std::string>;
    struct Case { const char* line; V words; };
    for (const auto& c : {
             // Blanks and tabs split words; quotes group words and can join parts, so a"b c"d
             // gives "ab cd"; an unclosed quote runs to the end of the line.
             Case{"PROG.EXE", V{"PROG.EXE"}},
             Case{"  C:\\TARVELON\\X.EXE  uno\tdos ", V{"C:\\TARVELON\\X.EXE", "uno", "dos"}},
             Case{"\"C:\\Archivos de programa\\X.EXE\" \"a b\" c", V{"C:\\Archivos de programa\\X.EXE", "a b", "c"}},
             Case{"X a\"b c\"d", V{"X", "ab cd"}},
             Case{"X \"\" y", V{"X", "", "y"}},
             Case{"X \\\"a b\\\"", V{"X", "\\a b\\"}},   // backslashes are literal
             Case{"X \"sin cerrar", V{"X", "sin cerrar"}},
             Case{"", V{}},
             Case{"   ", V{}},
         })
        EXPECT_EQ(os::splitCommandLine(c.line), c.words) << c.line;
}

class OsExec : public OsTest {
protected:
    void SetUp() override
    {
        OsTest::SetUp();
        fs::create_directories(root + "/TARVELON/BIN");
        // The recorder helper replaces any earlier copy; the expected lines in the tests show it
        // writing RAN.TXT with its working folder, then each argument, then the contents of GO
        // once that file appears.
        fs::copy_file(OS_RECORDER, root + "/TARVELON/BIN/RECORDER.EXE");
        // owner_all gives the copy its execute bit; fs::copy_file alone need not keep it.
        fs::permissions(root + "/TARVELON/BIN/RECORDER.EXE", fs::perms::owner_all);
        ASSERT_TRUE(os::setCurrentFolder("\\TARVELON\\SIS"));
    }
    // Lets the started program go on and returns what it recorded.
    std::vector<std::string> recorded()
    {
        // Writing GO lets the waiting recorder finish and write RAN.TXT.
        std::ofstream(host("TARVELON/SIS/GO")) << "go";
        const std::string ran = host("TARVELON/SIS/RAN.TXT");
        // The loop polls every 50 ms, 400 times, so it waits at most 20 seconds for RAN.TXT.
        for (int i = 0; i < 400 && !fs::exists(ran); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::vector<std::string> lines;
        std::ifstream in(ran);
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
};

TEST_F(OsExec, StartsTheProgramInTheCurrentFolderWithoutWaiting)
{
    // The program waits for GO, which is only written after WinExec returned.
    EXPECT_EQ(os::WinExec("\\tarvelon\\bin\\recorder.exe \"dos palabras\" C:\\X\\Y a\xF1o", os::SW_HIDE), 33u);
    // The working folder is compared in canonical form because /tmp may be reached through a
    // symbolic link.
    const std::vector<std::string> expected{fs::canonical(host("TARVELON/SIS")).string(), "dos palabras",
                                            "C:\\X\\Y", "a\xC3\xB1o", "go"};
    EXPECT_EQ(recorded(), expected);
}

TEST_F(OsExec, ANameWithoutExtensionFindsTheExe)
{
    // The name is relative to SIS and has no extension; RECORDER.EXE is found anyway.
    EXPECT_EQ(os::WinExec("..\\BIN\\Recorder uno", os::SW_SHOWNORMAL), 33u);
    const std::vector<std::string> expected{fs::canonical(host("TARVELON/SIS")).string(), "uno", "go"};
    EXPECT_EQ(recorded(), expected);
}

TEST_F(OsExec, AProgramThatCannotStartReturnsFileNotFound)
{
    put("TARVELON/BIN/TEXTO.EXE", "not a program");   // not executable
    fs::create_directories(root + "/TARVELON/BIN/CARPETA.EXE");
    // The lines cover a missing file, a file without execute permission, a folder, a name not
    // present in the current folder, an empty line and an empty quoted program.
    for (const char* line : {"\\tarvelon\\bin\\nada.exe uno", "\\tarvelon\\bin\\texto.exe",
                             "\\tarvelon\\bin\\carpeta.exe", "recorder.exe", "", "\"\" x"})
        EXPECT_EQ(os::WinExec(line, os::SW_SHOWNORMAL), 2u) << line;
    EXPECT_FALSE(fs::exists(host("TARVELON/SIS/RAN.TXT")));
}

TEST_F(OsExec, HiddenStartWaitsForTheProgramWhileMessagesRun)
{
    int ticks = 0;
    // The program goes on only once the waiting side has written GO.
    EXPECT_TRUE(os::runHiddenAndWait("\\tarvelon\\bin\\recorder.exe uno", [&] {
        // GO appears only on the third tick, so the recorder cannot end before the callback has
        // run three times during the wait.
        if (++ticks == 3) std::ofstream(host("TARVELON/SIS/GO")) << "go";
    }));
    ASSERT_TRUE(fs::exists(host("TARVELON/SIS/RAN.TXT"))) << "it returned only after the program ended";
    std::vector<std::string> lines;
    std::ifstream in(host("TARVELON/SIS/RAN.TXT"));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    EXPECT_EQ(lines, (std::vector<std::string>{fs::canonical(host("TARVELON/SIS")).string(), "uno", "go"}));
    EXPECT_GE(ticks, 3);
    // A program that cannot start returns false, and an empty callback is accepted.
    EXPECT_FALSE(os::runHiddenAndWait("\\tarvelon\\bin\\nohay.exe uno", {}));
}

TEST_F(OsExec, AWatchedProgramEndsWithItsStatusOrRunsOnAfterTheWait)
{
    const std::string recorder = root + "/TARVELON/BIN/RECORDER.EXE";
    struct Case {
        std::vector<std::string> args;
        long waitMs;
        os::Watched::State state;
        int status;
    };
    // Exit code 3 comes back as 3, death by signal as -1, and "true" is found through PATH; a
    // missing file, an unknown name or an empty argument list never starts.
    for (const auto& c : {Case{{"sh", "-c", "exit 3"}, 20000, os::Watched::Ended, 3},
                          Case{{"sh", "-c", "kill -9 $$"}, 20000, os::Watched::Ended, -1},
                          Case{{"true"}, 20000, os::Watched::Ended, 0},
                          Case{{root + "/TARVELON/BIN/NADA.EXE"}, 20000, os::Watched::NotStarted, -1},
                          Case{{"tarvelon-no-hay-tal-programa"}, 20000, os::Watched::NotStarted, -1},
                          Case{{}, 20000, os::Watched::NotStarted, -1}}) {
        const os::Watched w = os::startAndWatch(c.args, c.waitMs, {});
        const std::string what = c.args.empty() ? "nothing" : c.args.back();
        EXPECT_EQ(w.state, c.state) << what;
        EXPECT_EQ(w.exitStatus, c.status) << what;
    }
    // The recorder waits for GO: the watch gives up on it and it runs on, its
    // arguments as they were given, blanks and shell characters included.
    int ticks = 0;
    // The recorder waits for GO, so the 200 ms wait ends with it still running; the test expects
    // more than ten callback ticks within that wait.
    const auto w = os::startAndWatch({recorder, "a b", "$(touch pwned)", ";"}, 200, [&] { ++ticks; });
    EXPECT_EQ(w.state, os::Watched::Running);
    EXPECT_GT(ticks, 10);
    EXPECT_FALSE(fs::exists(host("TARVELON/SIS/RAN.TXT")));
    EXPECT_EQ(recorded(), (std::vector<std::string>{fs::canonical(host("TARVELON/SIS")).string(), "a b",
                                                    "$(touch pwned)", ";", "go"}));
    // The "$(touch pwned)" argument reaches the program as plain text, so no shell ran it.
    EXPECT_FALSE(fs::exists(host("TARVELON/SIS/pwned")));
}

TEST_F(OsExec, NotepadIsTheDesktopsTextViewerGivenHostPaths)
{
    setenv("TARVELON_TEXT_VIEWER", (root + "/TARVELON/BIN/RECORDER.EXE").c_str(), 1);
    // Notepad is replaced by TARVELON_TEXT_VIEWER, and its argument becomes the host path even
    // though the file does not exist.
    EXPECT_EQ(os::WinExec("Notepad.exe \\Tarvelon\\Errores\\Conterror.txt", os::SW_SHOWNORMAL), 33u);
    EXPECT_EQ(recorded(), (std::vector<std::string>{fs::canonical(host("TARVELON/SIS")).string(),
                                                    host("TARVELON/Errores/Conterror.txt"), "go"}));
    setenv("TARVELON_TEXT_VIEWER", "", 1);
    // An empty viewer setting means Notepad cannot start, so WinExec returns 2.
    EXPECT_EQ(os::WinExec("NOTEPAD x.txt", os::SW_SHOWNORMAL), 2u);
    unsetenv("TARVELON_TEXT_VIEWER");
}

TEST_F(OsExec, AFileIsOpenedWithTheDesktopsHandlerAsOneArgument)
{
    put("TARVELON/TEMPORAL/LISTA DE A\xC3\xB1o.xlsx", "PK");
    setenv("TARVELON_FILE_OPENER", (root + "/TARVELON/BIN/RECORDER.EXE").c_str(), 1);
    // Found without regard to case, given as its host path, whatever its characters.
    EXPECT_TRUE(os::openWithDesktop("\\Tarvelon\\Temporal\\lista de a\xF1o.XLSX"));
    EXPECT_EQ(recorded(), (std::vector<std::string>{fs::canonical(host("TARVELON/SIS")).string(),
                                                    host("TARVELON/TEMPORAL/LISTA DE A\xC3\xB1o.xlsx"), "go"}));
    // A file that is not there, a folder, or no opener: nothing starts.
    EXPECT_FALSE(os::openWithDesktop("\\TARVELON\\TEMPORAL\\NOHAY.xlsx"));
    EXPECT_FALSE(os::openWithDesktop("\\TARVELON\\TEMPORAL"));
    setenv("TARVELON_FILE_OPENER", "", 1);
    EXPECT_FALSE(os::openWithDesktop("\\TARVELON\\TEMPORAL\\LISTA DE A\xF1o.xlsx"));
    unsetenv("TARVELON_FILE_OPENER");
}

TEST_F(OsExec, TheDesktopsHandlerIsThereWhenItsOpenerCanStart)
{
    const std::string recorder = root + "/TARVELON/BIN/RECORDER.EXE";
    const std::string plain = root + "/TARVELON/BIN/PLAIN.TXT", folder = root + "/TARVELON/BIN";
    std::ofstream(plain) << "no program";
    const char* path = std::getenv("PATH");
    const std::string savedPath = path ? path : "";
    // PATH is narrowed so a bare opener name can be found only in BIN; the saved value is put back
    // at the end.
    setenv("PATH", (root + "/TARVELON/BIN:/nowhere").c_str(), 1);
    struct Case { const char* opener; bool available; };
    const Case cases[] = {
        {recorder.c_str(), true},              // an executable file by its path
        {"RECORDER.EXE", true},                // a name found on PATH
        {"NOHAY.EXE", false},                  // a name on no folder of PATH
        {"PLAIN.TXT", false},                  // found, but not a program
        {plain.c_str(), false},
        {folder.c_str(), false},               // a folder
        {"", false},                           // no opener set
    };
    for (const Case& c : cases) {
        setenv("TARVELON_FILE_OPENER", c.opener, 1);
        EXPECT_EQ(os::desktopOpenerAvailable(), c.available) << c.opener;
    }
    // Without the setting the default opener is looked for: not on this PATH.
    unsetenv("TARVELON_FILE_OPENER");
    EXPECT_FALSE(os::desktopOpenerAvailable());
    setenv("PATH", savedPath.c_str(), 1);
}

// ---- this machine ---------------------------------------------------------------

TEST(OsMachine, DescribesTheSystemTheProcessorAndThisProcess)
{
    const os::OsVersion v = os::osVersion();
    EXPECT_GT(v.major, 0);
    EXPECT_FALSE(v.build.empty());
    EXPECT_FALSE(v.servicePack.empty());
    EXPECT_FALSE(os::cpuName().empty());
    EXPECT_GT(os::totalMemoryMB(), 0);
    EXPECT_GE(os::availableMemoryPercent(), 0);
    EXPECT_LE(os::availableMemoryPercent(), 100);
    const long long now = os::memoryInUse();
    EXPECT_GT(now, 0);
    // Both figures of one reading, as /proc/self/status has them, the highest never below the other.
    for (int i = 0; i < 50; ++i) {
        // The buffer grows by 1 MiB each round, from 1 to 50 MiB, so each reading is taken under a
        // different load.
        std::vector<char> grow(std::size_t(1 + i) << 20, char(i));
        const os::MemoryUse m = os::memoryUse();
        EXPECT_GT(m.inUse, 0);
        EXPECT_GE(m.highest, m.inUse) << i;
        // The peak reading may not fall below half the earlier in-use figure.
        EXPECT_GE(m.highest, now / 2);
        // Reading the buffer keeps the allocation in use up to the memory reading.
        EXPECT_EQ(grow[grow.size() / 2], char(i));
    }
    EXPECT_EQ(fs::path(os::programFile()).filename(), "os_test");
    EXPECT_EQ(os::programFileSize(), (long long)fs::file_size(os::programFile()));
    EXPECT_GT(os::programFileDate(), 0);
}

// ---- downloads ---------------------------------------------------------------

class OsDownload : public OsTest {
protected:
    void SetUp() override
    {
        OsTest::SetUp();
        certs = std::make_unique<ostest::TestCertificates>(top + "/certs");
        ASSERT_TRUE(certs->ok) << "openssl could not make the test certificates";
        // The 200000-byte body mixes i and i/256, so shifted or repeated blocks would not match.
        for (int i = 0; i < 200000; ++i) body += static_cast<char>((i * 31 + i / 256) % 256);
        std::map<std::string, ostest::Reply> routes;
        // Each Reply is given as status, body, extra header lines and sendOnly; -1 sends the whole
        // body.
        routes["/pub/file.bin"] = {200, body, "", -1};
        routes["/moved"] = {302, "", "Location: /pub/file.bin\r\n", -1};
        // Only the first 1000 bytes go out before the connection breaks, while the length still
        // promises all of them.
        routes["/short"] = {200, body, "", 1000};
        routes["/server-error"] = {500, "fallo", "", -1};
        routes["/nowhere"] = {302, "", "", -1};   // a redirect without a place
        server = std::make_unique<ostest::HttpsServer>(*certs, routes);
        ASSERT_TRUE(server->ok());
        fs::create_directories(root + "/TARVELON/DOWN");
    }
    void TearDown() override
    {
        server.reset();   // stops the server thread
        OsTest::TearDown();
    }
    std::string url(const std::string& path, const std::string& hostName = "127.0.0.1") const
    {
        return "https://" + hostName + ":" + std::to_string(server->port()) + path;
    }
    void trustTestCa() { setenv("TARVELON_CA_FILE", certs->caFile.c_str(), 1); }

    std::unique_ptr<ostest::TestCertificates> certs;
    std::unique_ptr<ostest::HttpsServer> server;
    std::string body;
};

TEST_F(OsDownload, StoresTheWholeBodyReplacingTheTargetInPlace)
{
    trustTestCa();
    put("TARVELON/DOWN/FILE.BIN", "old");
    // /moved redirects to /pub/file.bin, so both paths must store the same body.
    for (const char* path : {"/pub/file.bin", "/moved"}) {
        EXPECT_EQ(os::downloadFile(url(path), "\\tarvelon\\down\\file.bin"), 0) << path;
        EXPECT_EQ(readHost(host("TARVELON/DOWN/FILE.BIN")), body) << path;
        // Exactly one file remains: the old FILE.BIN is replaced in place with no temporary file
        // left behind.
        EXPECT_EQ(os::listFiles("\\tarvelon\\down\\*"), std::vector<std::string>{"FILE.BIN"}) << path;
    }
    // A new target is created as spelled.
    EXPECT_EQ(os::downloadFile(url("/pub/file.bin"), "\\tarvelon\\down\\Nuevo.bin"), 0);
    EXPECT_EQ(readHost(host("TARVELON/DOWN/Nuevo.bin")), body);
}

TEST_F(OsDownload, AFailedDownloadLeavesTheTargetUntouched)
{
    struct Case { const char* what; std::string url; bool trusted; };
    for (const auto& c : {
             Case{"not found", url("/nada"), true},
             Case{"cut short", url("/short"), true},
             Case{"server error", url("/server-error"), true},
             Case{"not a success status", url("/nowhere"), true},
             Case{"untrusted certificate", url("/pub/file.bin"), false},
             Case{"wrong host name", url("/pub/file.bin", "localhost"), true},
             Case{"connection refused", "https://127.0.0.1:" + std::to_string(ostest::closedPort()) + "/x", true},
             Case{"not http", "file://" + host("TARVELON/DOWN/OTHER"), true},
         }) {
        put("TARVELON/DOWN/FILE.BIN", "old");
        put("TARVELON/DOWN/OTHER", "other");
        // Without TARVELON_CA_FILE the test CA is unknown, so the certificate is not trusted.
        if (c.trusted) trustTestCa();
        else unsetenv("TARVELON_CA_FILE");
        EXPECT_NE(os::downloadFile(c.url, "\\tarvelon\\down\\file.bin"), 0) << c.what;
        EXPECT_EQ(readHost(host("TARVELON/DOWN/FILE.BIN")), "old") << c.what;
        EXPECT_EQ(os::listFiles("\\tarvelon\\down\\*"), (std::vector<std::string>{"FILE.BIN", "OTHER"}))
            << c.what;
    }
    trustTestCa();
    // A download into a missing folder fails, and the folder is not created.
    EXPECT_NE(os::downloadFile(url("/pub/file.bin"), "\\tarvelon\\nada\\file.bin"), 0);
    EXPECT_FALSE(fs::exists(host("TARVELON/nada")));
}

// ---- the on-line test --------------------------------------------------------

TEST(OsOnline, OnLineOnlyWhenTheHostNameGivesARealAddress)
{
    struct Case { const char* host; bool online; };
    for (const auto& c : {Case{"localhost", true}, Case{"127.0.0.1", true}, Case{"0.0.0.0", false},
                          Case{"no-existe.invalid", false}, Case{"", false}}) {
        setenv("TARVELON_ONLINE_HOST", c.host, 1);
        EXPECT_EQ(os::IsInternet(), c.online) << c.host;
    }
    unsetenv("TARVELON_ONLINE_HOST");
}

// ---- settings ----------------------------------------------------------------

TEST(OsSettings, AnEnvironmentVariableOverridesTheDefault)
{
    unsetenv("TARVELON_WEB_SERVER");
    EXPECT_EQ(os::setting("WEB_SERVER", "www.example.com"), "www.example.com");
    setenv("TARVELON_WEB_SERVER", "127.0.0.1:8080", 1);
    EXPECT_EQ(os::setting("WEB_SERVER", "www.example.com"), "127.0.0.1:8080");
    // A variable that is set but empty still overrides, so the default is not used.
    setenv("TARVELON_WEB_SERVER", "", 1);
    EXPECT_EQ(os::setting("WEB_SERVER", "www.example.com"), "");
}

}  // namespace
