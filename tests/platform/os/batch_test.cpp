// The batch runner: what a batch's lines carry out, copies to files and to
// mapped printer ports, the text viewer, and never a shell.
#include "platform/os/os.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Reads a whole file as raw bytes. A file that cannot be opened yields an empty string.
std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Creates any missing parent folders first. The ofstream truncates, so earlier content is
// replaced.
void spit(const fs::path& p, const std::string& bytes)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// A dry run described in one line: "COPY a|b>LPT2; NOTEPAD c", host paths marked "host:".
std::string describe(const std::vector<os::BatchCommand>& commands)
{
    // Operands are joined by "|" and each is marked "host:" when flagged. ">port" is added only
    // when the reader recognised a port.
    std::string out;
    for (const auto& c : commands) {
        if (!out.empty()) out += "; ";
        out += c.kind == os::BatchCommand::Copy ? "COPY " : "NOTEPAD ";
        for (std::size_t i = 0; i < c.operands.size(); ++i) {
            if (i) out += "|";
            out += (c.operands[i].host ? "host:" : "") + c.operands[i].path;
        }
        if (!c.port.empty()) out += ">" + c.port;
    }
    return out;
}

// Only COPY with two operands and NOTEPAD with one are kept, in any letter case, after leading
// blanks and "@"; notepad.exe counts as NOTEPAD, and COPYX, XCOPY and every other command are
// dropped.
TEST(BatchReader, CarriesOutOnlyCopyAndNotepadLinesUpToTheEndByte)
{
    using A = std::vector<std::string>;
    const A file{"C:\\TARVELON\\TEMPORAL\\REPOEMPR.TXT"};
    struct Case { const char* text; A args; const char* does; };
    for (const auto& c : {
             // LPT1–LPT3 and COM1–COM2, in any case and with or without a colon, stay as the
             // second operand and are also named upper-cased in port. LPT4, or a path ending in
             // LPT1, is a file. %n takes the nth argument: an unquoted missing one vanishes and
             // leaves too few operands, a quoted one leaves an empty word, %% is one percent sign
             // and %0 stays as written.
             Case{"COPY %1 LPT2\r\n\x1a", file, "COPY C:\\TARVELON\\TEMPORAL\\REPOEMPR.TXT|LPT2>LPT2"},
             Case{"NOTEPAD %1\r\n\x1a", file, "NOTEPAD C:\\TARVELON\\TEMPORAL\\REPOEMPR.TXT"},
             Case{"COPY %1 %2\x1a", A{"a", "b"}, "COPY a|b"},
             Case{"copy %1 lpt3:\r\n", A{"a"}, "COPY a|lpt3:>LPT3"},
             Case{"  @Copy %1 com2", A{"a"}, "COPY a|com2>COM2"},
             Case{"COPY %1 COM1\r\nCOPY %1 LPT1", A{"a"}, "COPY a|COM1>COM1; COPY a|LPT1>LPT1"},
             Case{"COPY %1 LPT4", A{"a"}, "COPY a|LPT4"},                      // no port of ours: a file
             Case{"COPY %1 \\X\\LPT1", A{"a"}, "COPY a|\\X\\LPT1"},
             Case{"notepad.exe %1", A{"a"}, "NOTEPAD a"},
             Case{"COPY a b\nNOTEPAD c\n", A{}, "COPY a|b; NOTEPAD c"},           // lone LF ends a line too
             Case{"COPY a b\x1aNOTEPAD c\r\n", A{}, "COPY a|b"},                  // 0x1A ends the batch
             Case{"\x1a" "COPY a b", A{}, ""},
             Case{"REM COPY a b\r\nECHO x\r\nDEL %1\r\nSTART %1\r\nCMD /C %1\r\n", A{"a"}, ""},
             Case{"COPY a\r\nCOPY a b c\r\nNOTEPAD\r\nNOTEPAD a b\r\n", A{}, ""},  // wrong operands: not run
             Case{"COPY %1 %2", A{"a"}, ""},                                     // a missing argument is no word
             Case{"COPY \"%2\" b", A{"a"}, "COPY |b"},                           // unless it was quoted
             Case{"COPY %1 100%%.TXT", A{"a"}, "COPY a|100%.TXT"},
             Case{"COPY %1 %0%3", A{"a"}, "COPY a|%0"},
             Case{"COPY \"mi archivo.txt\" \"C:\\Mis Documentos\\x.txt\"", A{}, "COPY mi archivo.txt|C:\\Mis Documentos\\x.txt"},
             Case{"COPYX a b\r\nXCOPY a b\r\n", A{}, ""},
             Case{"", A{}, ""},
         })
        EXPECT_EQ(describe(os::readBatch(c.text, c.args)), c.does) << c.text;
}

// An argument is put in as one whole word: it is never split at blanks or quotes and never scanned
// again for %n, so shell characters reach the command as plain text.
TEST(BatchReader, AnArgumentStaysOneWordWhateverItHolds)
{
    struct Case { std::string arg; std::string word; bool host; };
    for (const auto& c : {
             Case{"con blancos y \"comillas\".txt", "con blancos y \"comillas\".txt", false},
             Case{"x.txt; rm -rf ~", "x.txt; rm -rf ~", false},
             Case{"$(touch PWNED)`id`|tee>x&", "$(touch PWNED)`id`|tee>x&", false},
             Case{"a\" \"b", "a\" \"b", false},
             Case{"%2", "%2", false},                              // not read again
             Case{"/home/u/Escritorio/Tarvelon.desktop", "/home/u/Escritorio/Tarvelon.desktop", true},
         }) {
        // The same argument is used both bare and quoted, and both operands must come out
        // identical.
        const auto commands = os::readBatch("COPY %1 \"%1\"\r\n", {c.arg, "otro"});
        ASSERT_EQ(commands.size(), 1u) << c.arg;
        for (const auto& o : commands[0].operands) {
            EXPECT_EQ(o.path, c.word);
            EXPECT_EQ(o.host, c.host) << c.arg;
        }
    }
    // The batch's own text names program paths only: "/" there is the drive's root.
    const auto own = os::readBatch("COPY /etc/passwd x%1\r\n", {"/tmp/y"});
    // A word is flagged host only when an argument starting with "/" is the whole word. Here the
    // batch text "x" begins the word, so "x/tmp/y" stays a program path, as does /etc/passwd
    // written in the batch itself.
    ASSERT_EQ(own.size(), 1u);
    EXPECT_FALSE(own[0].operands[0].host);
    EXPECT_FALSE(own[0].operands[1].host);
    EXPECT_EQ(own[0].operands[1].path, "x/tmp/y");
}

// A drive root of its own, the port settings cleared.
class Batch : public ::testing::Test {
protected:
    // Each test gets a fresh mkdtemp folder whose "c" becomes the drive root, and starts in
    // \TARVELON\TEMPORAL, so a batch's relative names land there.
    void SetUp() override
    {
        char tmpl[] = "/tmp/batch_test_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        top = tmpl;
        root = top / "c";
        fs::create_directories(root / "TARVELON/TEMPORAL");
        os::setDriveRoot(root.string());
        os::init();
        ASSERT_TRUE(os::setCurrentFolder("\\TARVELON\\TEMPORAL"));
        // The five port settings are cleared in case the environment or an earlier test set them.
        // PATH is saved because one test puts its own bin folder first.
        for (const char* p : {"LPT1", "LPT2", "LPT3", "COM1", "COM2"}) unsetenv((std::string("TARVELON_PORT_") + p).c_str());
        savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        // TMPDIR under top puts the viewer's temporary copies where the tests check for them and
        // where TearDown removes them.
        setenv("TMPDIR", top.c_str(), 1);
    }
    // Undoes the environment changes and deletes the whole folder. The error_code form of
    // remove_all keeps a removal failure from throwing here.
    void TearDown() override
    {
        for (const char* p : {"LPT1", "LPT2", "LPT3", "COM1", "COM2"}) unsetenv((std::string("TARVELON_PORT_") + p).c_str());
        unsetenv("TARVELON_TEXT_VIEWER");
        setenv("PATH", savedPath.c_str(), 1);
        std::error_code ec;
        fs::remove_all(top, ec);
    }
    // A batch file in the root and its program path.
    std::string batch(const std::string& bytes)
    {
        // Every call overwrites the same PRUEBA.BAT, so one test can run several batches in turn.
        spit(root / "TARVELON/PRUEBA.BAT", bytes);
        return "C:\\TARVELON\\PRUEBA.BAT";
    }
    // A program of this machine written as a script (the test's, not the runner's).
    fs::path script(const std::string& name, const std::string& body)
    {
        // The #!/bin/sh line and owner mode 0700 let the script be run directly.
        const fs::path p = top / "bin" / name;
        spit(p, "#!/bin/sh\n" + body);
        fs::permissions(p, fs::perms::owner_all);
        return p;
    }
    // Waits (bounded) for a file a started program writes.
    static bool appears(const fs::path& p)
    {
        // Polls every 25 ms up to 400 times, about 10 seconds, because a started viewer runs apart
        // from the test.
        for (int i = 0; i < 400 && !fs::exists(p); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        return fs::exists(p);
    }
    fs::path top, root;
    std::string savedPath;
    const std::string text = "CA\xA5" "ADA \x90" "L\r\n\x0C";   // "CAÑADA ÉL" in code page 850, then a form feed
};

TEST_F(Batch, CopiesAFileToAFileOnlyAsNamedNeverThroughAShell)
{
    // The source name holds shell syntax that would create PWNED files if a shell read it. The
    // loop below checks that none of them appear in the drive folders or in top.
    const std::string weird = "x; touch PWNED $(touch PWNED2) `touch PWNED3`.txt";
    spit(root / "TARVELON/TEMPORAL" / weird, text);
    // The bare source name is found in the current folder, TEMPORAL. The target's quote characters
    // become part of its file name.
    EXPECT_TRUE(os::runBatch(batch("COPY %1 %2\r\n\x1a"), {weird, "C:\\TARVELON\\COPIA \"DE\" REPORTE.TXT"}));
    EXPECT_EQ(slurp(root / "TARVELON/COPIA \"DE\" REPORTE.TXT"), text);
    for (const fs::path& dir : {root / "TARVELON", root / "TARVELON/TEMPORAL", top})
        for (const char* f : {"PWNED", "PWNED2", "PWNED3"}) EXPECT_FALSE(fs::exists(dir / f)) << dir / f;

    // A host path given as an argument is taken as it is (a desktop outside the drive).
    EXPECT_TRUE(os::runBatch(batch("COPY %1 %2\x1a"), {weird, (top / "Escritorio.desktop").string()}));
    EXPECT_EQ(slurp(top / "Escritorio.desktop"), text);

    // Failures are only the result: a missing source, a folder as the target,
    // a missing batch; the other lines still run.
    fs::create_directories(root / "TARVELON/CARPETA");
    // The batch fails because one of its lines fails, yet the third line still runs: the missing
    // source and the folder target leave nothing behind, and Y.TXT lands in the current folder.
    EXPECT_FALSE(os::runBatch(batch("COPY NOHAY.TXT X.TXT\r\nCOPY %1 C:\\TARVELON\\CARPETA\r\nCOPY %1 Y.TXT\r\n"), {weird}));
    EXPECT_FALSE(fs::exists(root / "TARVELON/TEMPORAL/X.TXT"));
    EXPECT_TRUE(fs::is_directory(root / "TARVELON/CARPETA"));
    EXPECT_EQ(slurp(root / "TARVELON/TEMPORAL/Y.TXT"), text);
    // A batch file that does not exist is a failure, not an exception.
    EXPECT_FALSE(os::runBatch("C:\\TARVELON\\NOHAY.BAT", {weird}));
}

TEST_F(Batch, APortGoesWhereItsSettingMapsItAndAnUnmappedPortGetsNothing)
{
    spit(root / "TARVELON/TEMPORAL/REPOEMPR.TXT", text);
    const std::string file = "C:\\TARVELON\\TEMPORAL\\REPOEMPR.TXT";
    const fs::path paper = top / "lpt2.out";
    // The old content is longer than the new, so an equal result shows the target was emptied
    // before it was written.
    spit(paper, "previous job, longer than the new one............");
    setenv("TARVELON_PORT_LPT2", paper.c_str(), 1);
    EXPECT_TRUE(os::runBatch(batch("COPY %1 LPT2\r\n\x1a"), {file}));
    EXPECT_EQ(slurp(paper), text) << "written from its start, emptied first";

    // Unmapped, or mapped to something that is neither a queue nor an absolute path.
    struct Case { const char* port; const char* setting; };
    // Each setting here must be refused: unset, empty, relative, "cups:" with no queue, or a queue
    // starting with a dash.
    for (const auto& c : {Case{"LPT1", nullptr}, Case{"LPT3", ""}, Case{"COM1", "relativo.out"},
                          Case{"COM2", "cups:"}, Case{"LPT1", "cups:-oraw"}}) {
        if (c.setting) setenv((std::string("TARVELON_PORT_") + c.port).c_str(), c.setting, 1);
        EXPECT_FALSE(os::runBatch(batch(std::string("COPY %1 ") + c.port + "\r\n"), {file})) << c.port;
        if (c.setting) unsetenv((std::string("TARVELON_PORT_") + c.port).c_str());
    }
    // A refused port must not turn into a file of that name in the current folder, nor the
    // relative setting into a file anywhere.
    EXPECT_FALSE(fs::exists(root / "TARVELON/TEMPORAL/LPT1"));
    EXPECT_FALSE(fs::exists(root / "TARVELON/TEMPORAL/relativo.out"));
    EXPECT_FALSE(fs::exists(top / "relativo.out"));
}

TEST_F(Batch, APortMappedToACupsQueueSendsTheFileRawThroughLp)
{
    // lp as a stand-in on PATH records its arguments, one to a line.
    script("lp", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + (top / "lp.args").string() + "\"\n"
                 "exit ${LP_EXIT:-0}\n");
    // Putting the test's bin folder first makes the name lp resolve to its script.
    setenv("PATH", ((top / "bin").string() + ":" + savedPath).c_str(), 1);
    const std::string name = "REPO EMPR;$(id).TXT";
    spit(root / "TARVELON/TEMPORAL" / name, text);
    setenv("TARVELON_PORT_LPT2", "cups:Matriz_2", 1);
    EXPECT_TRUE(os::runBatch(batch("COPY %1 LPT2\r\n\x1a"), {name}));
    const std::string file = (root / "TARVELON/TEMPORAL" / name).string();
    // lp must get -d and the queue, -o raw, then "--", then the file's full host path as a single
    // argument, so the blanks and $(id) in the name arrive untouched.
    EXPECT_EQ(slurp(top / "lp.args"), "-d\nMatriz_2\n-o\nraw\n--\n" + file + "\n");
    // With LP_EXIT set the script exits 1, which runBatch must report as a failure.
    setenv("LP_EXIT", "1", 1);
    EXPECT_FALSE(os::runBatch(batch("COPY %1 LPT2\r\n\x1a"), {name})) << "a refused job is a failure";
    unsetenv("LP_EXIT");
}

TEST_F(Batch, NotepadShowsACopyDecodedFromCodePage850)
{
    const fs::path seen = top / "visto";
    // The script copies its file to a .tmp name, records its argument in .arg and only then
    // renames the copy to the watched name, so appears() succeeds only once both are complete.
    script("visor", "cp \"$1\" \"" + seen.string() + ".tmp\" && printf '%s' \"$1\" > \"" + seen.string() +
                        ".arg\" && mv \"" + seen.string() + ".tmp\" \"" + seen.string() + "\"\n");
    setenv("TARVELON_TEXT_VIEWER", (top / "bin/visor").c_str(), 1);
    spit(root / "TARVELON/TEMPORAL/REPOEMPR.TXT", text);
    EXPECT_TRUE(os::runBatch(batch("NOTEPAD %1\r\n\x1a"), {"C:\\TARVELON\\TEMPORAL\\REPOEMPR.TXT"}));
    ASSERT_TRUE(appears(seen));
    // The decoded copy keeps the CR LF and the form feed byte as they were.
    EXPECT_EQ(slurp(seen), "CAÑADA ÉL\r\n\x0C");
    const fs::path shown = slurp(seen.string() + ".arg");
    EXPECT_EQ(shown.filename(), "REPOEMPR.TXT") << "the copy keeps the file's name";
    // The copy sits in a folder directly under top, which is the TMPDIR set in SetUp.
    EXPECT_EQ(shown.parent_path().parent_path(), top) << "in a temporary folder";
    EXPECT_EQ(slurp(root / "TARVELON/TEMPORAL/REPOEMPR.TXT"), text) << "the file itself is left as it is";

    // No file, or no viewer: nothing to show.
    EXPECT_FALSE(os::runBatch(batch("NOTEPAD NOHAY.TXT\r\n"), {}));
    // An empty viewer setting counts as no viewer.
    setenv("TARVELON_TEXT_VIEWER", "", 1);
    EXPECT_FALSE(os::runBatch(batch("NOTEPAD %1\r\n"), {"C:\\TARVELON\\TEMPORAL\\REPOEMPR.TXT"}));
}

TEST_F(Batch, EveryRoadToTheViewerShowsAUtf8CopyDecodedFromTheFilesCodePage)
{
    const fs::path seen = top / "visto";
    script("visor", "cp \"$1\" \"" + seen.string() + ".tmp\" && printf '%s' \"$1\" > \"" + seen.string() +
                        ".arg\" && mv \"" + seen.string() + ".tmp\" \"" + seen.string() + "\"\n");
    setenv("TARVELON_TEXT_VIEWER", (top / "bin/visor").c_str(), 1);
    const std::string file = "C:\\TARVELON\\TEMPORAL\\INFORME.TXT";
    // Files longer than the blocks the copy is made in (64 KiB), with 0x1A on
    // a block's edge, and how they read in UTF-8.
    const auto lines = [](std::size_t size) {
        // Repeats a short line holding the byte 0xF1 and cuts the result to exactly size bytes.
        std::string s;
        while (s.size() < size) s += "Tama\xF1o\r\n";
        s.resize(size);
        return s;
    };
    // Maps only 0xF1 to its two-byte UTF-8 form, which covers all text made by lines().
    const auto utf8 = [](const std::string& s) {
        std::string out;
        for (char c : s) out += c == '\xF1' ? std::string("\xC3\xB1") : std::string(1, c);
        return out;
    };
    std::string edges = lines(200000);
    // Bytes 65535 and 65536 sit on either side of the first 64 KiB block boundary. Being inside
    // the text, they must survive; only the final 0x1A appended in the case is dropped.
    edges[65535] = edges[65536] = '\x1A';
    // 65535 bytes plus the closing 0x1A fill exactly one 65536-byte block.
    const std::string block = lines(65535);
    struct Case { const char* road; std::string bytes; std::function<bool()> show; std::string shown; };
    // A WinExec result above 31 counts as success. NOTEPAD through WinExec reads Windows-1252 and
    // the batch's NOTEPAD reads code page 850; in both, a 0x1A is dropped only as the last byte.
    const Case cases[] = {
        {"Notepad.exe on a command line reads Windows-1252", "Aplicaci\xF3n Tama\xF1o descripci\xF3n\r\n\x1A",
         [&] { return os::WinExec("Notepad.exe " + file, os::SW_SHOWNORMAL) > 31; },
         "Aplicaci\xC3\xB3n Tama\xC3\xB1o descripci\xC3\xB3n\r\n"},
        {"NOTEPAD in any case", "\x80 \xBF\r\n", [&] { return os::WinExec("notepad " + file, os::SW_SHOWNORMAL) > 31; },
         "\xE2\x82\xAC \xC2\xBF\r\n"},
        {"the batch's NOTEPAD reads code page 850", "CA\xA5" "ADA \x90L\r\n\x1A",
         [&] { return os::runBatch(batch("NOTEPAD %1\r\n\x1a"), {file}); }, "CA\xC3\x91" "ADA \xC3\x89L\r\n"},
        {"a 0x1A inside the text stays", "a\x1A" "b", [&] { return os::WinExec("Notepad.exe " + file, 1) > 31; },
         "a\x1A" "b"},
        {"a long file whole, its 0x1A on the blocks' edges kept", edges + "\x1A",
         [&] { return os::WinExec("Notepad.exe " + file, 1) > 31; }, utf8(edges)},
        {"a file of one block ending in 0x1A", block + "\x1A", [&] { return os::WinExec("Notepad.exe " + file, 1) > 31; },
         utf8(block)},
    };
    for (const Case& c : cases) {
        // Removing the last result first keeps appears() from seeing the previous case's file.
        fs::remove(seen);
        spit(root / "TARVELON/TEMPORAL/INFORME.TXT", c.bytes);
        EXPECT_TRUE(c.show()) << c.road;
        ASSERT_TRUE(appears(seen)) << c.road;
        EXPECT_EQ(slurp(seen), c.shown) << c.road;
        const fs::path shown = slurp(seen.string() + ".arg");
        EXPECT_EQ(shown.filename(), "INFORME.TXT") << c.road;
        EXPECT_EQ(shown.parent_path().parent_path(), top) << c.road << ": in a temporary folder";
        // The temporary folder must have exactly the owner-only mode 0700.
        EXPECT_EQ(fs::status(shown.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all) << c.road;
        EXPECT_EQ(slurp(root / "TARVELON/TEMPORAL/INFORME.TXT"), c.bytes) << c.road << ": the file left as it is";
    }
}

}  // namespace
