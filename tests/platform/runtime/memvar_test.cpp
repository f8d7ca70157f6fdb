/*
 * Tests saving variables to memory files and restoring them. memSave writes matching variables as
 * 32-byte headers, each followed by its value, then a final end byte. decodeMemRecords reads such
 * bytes back, and memRestore or MRESTORE put the values into public variables or into privates of
 * the caller. Expected files are built by the helpers below rather than by the writer under test.
 * The fixture starts each test with all variables released and installs an error action that
 * records every error and returns what the replaceable answer function gives.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#include "platform/runtime/error.h"
#include "platform/runtime/files.h"
#include "platform/runtime/memvar.h"
#include "platform/runtime/vars.h"

#include "open_files.h"

using rt::Args;
using rt::Value;

namespace {

// Records written byte by byte from the file layout, independently of the writer.
std::string header(const std::string& name, unsigned char type, unsigned char b16, unsigned char b17)
{
    // A header is 32 bytes: the name in bytes 0 to 10, cut to 11 bytes and zero padded, the type
    // in byte 11, and two value-dependent bytes at 16 and 17; every other byte stays zero.
    std::string h(32, '\0');
    std::memcpy(h.data(), name.data(), std::min<std::size_t>(name.size(), 11));
    h[11] = static_cast<char>(type);
    h[16] = static_cast<char>(b16);
    h[17] = static_cast<char>(b17);
    return h;
}
std::string dbl(double d)
{
    std::string s(8, '\0');
    std::memcpy(s.data(), &d, 8);  // the machine is little-endian, as the file is
    return s;
}
std::string textRec(const std::string& name, const std::string& text, unsigned char type = 0xC3)
{
    // The length counts the terminating zero byte and is stored low byte first in bytes 16 and 17;
    // for "uno" these are 4 and 0.
    std::size_t len = text.size() + 1;
    return header(name, type, static_cast<unsigned char>(len & 0xFF), static_cast<unsigned char>(len >> 8)) + text +
           std::string(1, '\0');
}
std::string numRec(const std::string& name, double n, unsigned char b16, unsigned char b17)
{
    // A number record is its header followed by the eight-byte double.
    return header(name, 0xCE, b16, b17) + dbl(n);
}
// The end byte closes the record list; records placed after it are not read.
const std::string kEnd = "\x1A";

struct Memvar : ::testing::Test {
    std::string dir;
    std::vector<rt::ErrorObject> errors;
    // The error action's answer: false gives up, and true asks for another try, as the retry tests
    // use it.
    std::function<Value(rt::ErrorObject&)> answer = [](rt::ErrorObject&) { return Value(false); };

    void SetUp() override
    {
        char tmpl[] = "/tmp/rt-memvar-XXXXXX";
        dir = mkdtemp(tmpl);
        // Variables belong to the whole runtime, so each test starts with none left over from
        // another.
        rt::releaseAll();
        rt::setErrorAction([this](rt::ErrorObject& e) {
            errors.push_back(e);
            return answer(e);
        });
    }
    void TearDown() override
    {
        rt::setErrorAction(nullptr);
        rt::setPathResolver(nullptr);
        rt::releaseAll();
        std::filesystem::remove_all(dir);
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    // An ASSERT inside this helper returns only from the helper, not from the test.
    void put(const std::string& name, const std::string& bytes) const { ASSERT_TRUE(rt::writeWholeFile(path(name), bytes)); }
    std::string get(const std::string& name) const
    {
        std::string b;
        EXPECT_TRUE(rt::readWholeFile(path(name), b));
        return b;
    }
    std::vector<std::string> namesIn(const std::string& file) const
    {
        std::vector<std::string> out;
        // The record names, in the order the file holds them.
        for (const auto& r : rt::decodeMemRecords(get(file))) out.push_back(r.name);
        return out;
    }
};

}  // namespace

TEST_F(Memvar, TextRecordIsByteExact)
{
    // The name is set in lower case, but the file must hold it in upper case.
    rt::setPublic("sis_nombre", "Contabilidad 7.32");
    rt::memSave(path("D.SIS7"), "SIS_*", true);
    // Worked layout: "SIS_NOMBRE" is 10 bytes plus one zero to fill 11, type 0xC3 at byte 11,
    // bytes 12 to 15 zero, byte 16 is 0x12 = 18 (17 text bytes plus the terminator), bytes 17 to
    // 31 zero, then the 18 value bytes, so 32 + 18 = 50.
    std::string expected = std::string("SIS_NOMBRE") + std::string(1, '\0') + "\xC3" + std::string(4, '\0') + "\x12" +
                           std::string(15, '\0') + "Contabilidad 7.32" + std::string(1, '\0');
    ASSERT_EQ(expected.size(), 50u);
    EXPECT_EQ(get("D.SIS7"), expected + kEnd);
    EXPECT_TRUE(errors.empty());
}

TEST_F(Memvar, DescriptorInInstallerOrderRestoresLikeAscendingOrder)
{
    // A file written in a different order from the one memSave uses; restoring it must give the
    // same variables.
    put("INST.SIS7", textRec("SIS_NOMBRE", "Contabilidad 7.32") + textRec("SIS_ICONO", "CONT.ICO") +
                         textRec("SIS_EXE", "\\TARVELON\\CONT.EXE") + kEnd);
    rt::setPublic("SIS_NOMBRE", "Contabilidad 7.32");
    rt::setPublic("SIS_ICONO", "CONT.ICO");
    rt::setPublic("SIS_EXE", "\\TARVELON\\CONT.EXE");
    rt::memSave(path("ASC.SIS7"), "*", true);
    // memSave writes the records in ascending name order.
    EXPECT_EQ(namesIn("ASC.SIS7"), (std::vector<std::string>{"SIS_EXE", "SIS_ICONO", "SIS_NOMBRE"}));

    for (const char* file : {"INST.SIS7", "ASC.SIS7"}) {
        rt::releaseAll();
        // A frame gives the restore a caller in which it can create privates.
        rt::FrameGuard f("MAIN", "test", 1);
        rt::memRestore(path(file), true);
        EXPECT_EQ(rt::var("SIS_NOMBRE").text(), "Contabilidad 7.32") << file;
        EXPECT_EQ(rt::var("SIS_ICONO").text(), "CONT.ICO") << file;
        EXPECT_EQ(rt::var("SIS_EXE").text(), "\\TARVELON\\CONT.EXE") << file;
    }
}

TEST_F(Memvar, SaveTakesMatchingNamesInAscendingOrderAndSkipsOtherKinds)
{
    rt::setPublic("ICO_NPTO", 12);
    rt::setPublic("ICO_CDESC", "Desc");
    rt::setPublic("ico_ccomp", "Comp");
    rt::setPublic("ICO_AITEMS", Value::array(2));
    // Arrays, objects and nil are not written, so only the three text and number names under the
    // mask are saved.
    rt::setPublic("ICO_OBJ", Value::object(std::make_shared<rt::Object>()));
    rt::setPublic("ICO_NADA", Value());
    rt::setPublic("GENE_NCOP", 1);
    rt::memSave(path("R.CIC"), "ICO_*", true);
    EXPECT_EQ(namesIn("R.CIC"), (std::vector<std::string>{"ICO_CCOMP", "ICO_CDESC", "ICO_NPTO"}));
    // With false, the mask picks the names that do not match it, which leaves only GENE_NCOP.
    rt::memSave(path("R.OTROS"), "ICO_*", false);
    EXPECT_EQ(namesIn("R.OTROS"), (std::vector<std::string>{"GENE_NCOP"}));
}

TEST_F(Memvar, SaveWritesTheVisiblePrivateAndNamesCutToTen)
{
    rt::setPublic("X", "public");
    rt::FrameGuard f("R", "test", 1);
    // The private X hides the public X, and the save writes the value that is visible.
    rt::createPrivate("X", "private");
    rt::createPrivate("GENE_NCOPIASX", 2);
    rt::memSave(path("P.GEN"), "*", true);
    auto records = rt::decodeMemRecords(get("P.GEN"));
    ASSERT_EQ(records.size(), 2u);
    // GENE_NCOPIASX is cut to its first ten characters and sorts before X.
    EXPECT_EQ(records[0].name, "GENE_NCOPI");
    EXPECT_EQ(records[1].value.text(), "private");
}

TEST_F(Memvar, AdditiveRestoreChangesPublicAndCreatesPrivateOfTheCaller)
{
    put("S.SIS7", textRec("SIS_EXE", "NUEVO.EXE") + textRec("SIS_NUEVO", "x") + kEnd);
    rt::setPublic("SIS_EXE", "VIEJO.EXE");
    {
        rt::FrameGuard caller("LEERSIS", "test", 1);
        rt::memRestore(path("S.SIS7"), true);
        EXPECT_EQ(rt::var("SIS_NUEVO").text(), "x");
        // The new name became a private of the caller's frame and is gone once the guard ends,
        // while the existing public was changed in place.
        ASSERT_EQ(caller.frame.privates, (std::vector<std::string>{"SIS_NUEVO"}));
    }
    EXPECT_EQ(rt::var("SIS_EXE").text(), "NUEVO.EXE");
    EXPECT_FALSE(rt::varExists("SIS_NUEVO"));
}

TEST_F(Memvar, RestoreReplacesTheVisiblePrivateNotTheHiddenPublic)
{
    put("S.MEM", textRec("ABC", "restored") + kEnd);
    rt::setPublic("abc", "public");
    {
        rt::FrameGuard f("R", "test", 1);
        rt::createPrivate("Abc", "private");
        // The restore writes to the private that hides the public, and the public is back
        // unchanged once the frame ends.
        rt::memRestore(path("S.MEM"), true);
        EXPECT_EQ(rt::var("ABC").text(), "restored");
    }
    EXPECT_EQ(rt::var("ABC").text(), "public");
}

TEST_F(Memvar, NumberStoresDisplayWidthAndDecimals)
{
    struct Case { Value v; unsigned char b16, b17; };
    for (const auto& c : {Case{Value::number(1234.56, 10, 2), 13, 2}, Case{Value(42), 10, 0},
                          Case{Value(2.5), 13, 2}, Case{Value::number(7, 3, 0), 3, 0}}) {
        rt::releaseAll();
        rt::setPublic("N", c.v);
        rt::memSave(path("N.MEM"), "*", true);
        std::string b = get("N.MEM");
        // 32 header bytes, 8 bytes for the double and 1 end byte.
        ASSERT_EQ(b.size(), 32u + 8u + 1u);
        EXPECT_EQ(static_cast<unsigned char>(b[11]), 0xCE);
        EXPECT_EQ(static_cast<unsigned char>(b[16]), c.b16) << c.v.number();
        EXPECT_EQ(static_cast<unsigned char>(b[17]), c.b17) << c.v.number();
        rt::releaseAll();
        // A non-additive restore returns the value of the last record read.
        Value back = rt::memRestore(path("N.MEM"), false);
        EXPECT_EQ(back.number(), c.v.number());
        EXPECT_EQ(back.width(), c.v.width());
        EXPECT_EQ(back.decimals(), c.v.decimals());
    }
}

TEST_F(Memvar, OtherKindsRoundTrip)
{
    rt::setPublic("D", Value::date(2451545));
    rt::setPublic("E", Value::date(0));
    rt::setPublic("L", true);
    rt::setPublic("M", false);
    rt::setPublic("T", Value::dateTime(2451545.25));
    rt::setPublic("V", "");
    rt::memSave(path("K.MEM"), "*", true);
    std::string b = get("K.MEM");
    // Date header: byte 16 = 1, byte 17 = 0; empty text: length 1, the zero byte alone.
    EXPECT_EQ(b.substr(0, 32), header("D", 0xC4, 1, 0));
    // V sorts last, so the file ends with its 32-byte header, the lone zero byte and the end byte:
    // 34 bytes in all.
    EXPECT_EQ(b.substr(b.size() - 1 - 33), header("V", 0xC3, 1, 0) + std::string(1, '\0') + kEnd);
    rt::releaseAll();
    // The restore returns the last record read, which is V's empty text.
    EXPECT_EQ(rt::memRestore(path("K.MEM"), false).text(), "");
    EXPECT_EQ(rt::var("D").date(), 2451545);
    // A zero date still comes back as a date, and false comes back as a logical.
    EXPECT_TRUE(rt::var("E").isDate());
    EXPECT_EQ(rt::var("E").date(), 0);
    EXPECT_TRUE(rt::var("L").logical());
    EXPECT_TRUE(rt::var("M").isLogical());
    EXPECT_FALSE(rt::var("M").logical());
    EXPECT_EQ(rt::var("T").dateTime(), 2451545.25);
    EXPECT_TRUE(rt::var("V").isText());
}

TEST_F(Memvar, LongTextsFollowTheSixtyFiveThousandRule)
{
    struct Case { std::size_t size; std::size_t kept; };
    // Texts of up to 65534 bytes are kept whole and longer ones are cut to 65534, so the stored
    // length with its terminator, at most 65535, fits in the two bytes.
    for (auto c : {Case{65533, 65533}, Case{65534, 65534}, Case{65535, 65534}, Case{70000, 65534}}) {
        rt::releaseAll();
        rt::setPublic("T", std::string(c.size, 'a'));
        rt::memSave(path("T.MEM"), "*", true);
        std::string b = get("T.MEM");
        // Bytes 16 and 17 together form the length, low byte first.
        const std::size_t field = static_cast<unsigned char>(b[16]) | (static_cast<unsigned char>(b[17]) << 8);
        EXPECT_EQ(field, c.kept + 1) << c.size;
        // The header, the kept text, its terminator and the end byte.
        EXPECT_EQ(b.size(), 32 + c.kept + 1 + 1) << c.size;
        EXPECT_EQ(rt::memRestore(path("T.MEM"), false).text(), std::string(c.kept, 'a')) << c.size;
    }
}

TEST_F(Memvar, FileOfOnlyTheEndByteRestoresNothing)
{
    put("E.MEM", kEnd);
    rt::FrameGuard f("R", "test", 1);
    // With no records, the restore returns nil, creates no variables and raises no error.
    Value r = rt::memRestore(path("E.MEM"), true);
    EXPECT_TRUE(r.isNil());
    EXPECT_TRUE(rt::visibleNames().empty());
    EXPECT_TRUE(errors.empty());
}

TEST_F(Memvar, NonAdditiveReleasesEverythingEvenWhenTheFileCannotBeOpened)
{
    rt::setPublic("A", 1);
    rt::FrameGuard f("R", "test", 1);
    rt::createPrivate("B", 2);
    // A non-additive restore releases every variable, so even a missing file leaves none visible,
    // and it returns false once the error action gives up.
    Value r = rt::memRestore(path("FALTA.MEM"), false);
    ASSERT_TRUE(r.isLogical());
    EXPECT_FALSE(r.logical());
    EXPECT_TRUE(rt::visibleNames().empty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].GENCODE, rt::EG_OPEN);
    // The error carries subcode 2005, the operating-system code, the file name as it was given,
    // and CANRETRY set.
    EXPECT_EQ(errors[0].SUBCODE, 2005);
    EXPECT_EQ(errors[0].OSCODE, 2);
    EXPECT_EQ(errors[0].OPERATION, path("FALTA.MEM"));
    EXPECT_TRUE(errors[0].CANRETRY);
}

TEST_F(Memvar, AdditiveRestoreOfMissingFileChangesNothing)
{
    rt::setPublic("A", 1);
    // An additive restore of a missing file returns false and leaves the variables as they were.
    EXPECT_FALSE(rt::memRestore(path("FALTA"), true).logical());
    EXPECT_EQ(rt::var("A").number(), 1);
    ASSERT_EQ(errors.size(), 1u);
    // FILENAME shows the name with ".mem" added, since the name given has no extension.
    EXPECT_EQ(errors[0].FILENAME, path("FALTA.mem"));
}

TEST_F(Memvar, RetryAnswerOpensAgain)
{
    int calls = 0;
    answer = [&](rt::ErrorObject& e) {
        // The first ask has TRIES equal to 1; creating the file here and answering true lets the
        // retry find it, so the action is asked only once.
        if (++calls == 1) {
            EXPECT_EQ(e.TRIES, 1);
            put("LUEGO.MEM", textRec("X", "ya") + kEnd);
            return Value(true);
        }
        return Value(false);
    };
    EXPECT_EQ(rt::memRestore(path("LUEGO.MEM"), true).text(), "ya");
    EXPECT_EQ(calls, 1);
}

TEST_F(Memvar, LockedFilesAreSharingViolations)
{
    put("L.MEM", textRec("X", "antes") + kEnd);
    const std::string before = get("L.MEM");
    auto holdLock = [&](short type) {
        // Takes an open-file-description lock over the whole file, since l_start and l_len are
        // zero, and holds it until the descriptor is closed.
        int fd = ::open(path("L.MEM").c_str(), type == F_WRLCK ? O_RDWR : O_RDONLY);
        struct flock fl {};
        fl.l_type = type;
        fl.l_whence = SEEK_SET;
        EXPECT_EQ(fcntl(fd, F_OFD_SETLK, &fl), 0);
        return fd;
    };

    // A file being saved elsewhere cannot be restored; a retry after it is closed succeeds.
    int writer = holdLock(F_WRLCK);
    // Closing the writer's descriptor releases its lock, so the retry that the true answer asks
    // for can open the file.
    answer = [&](rt::ErrorObject&) {
        ::close(writer);
        return Value(true);
    };
    EXPECT_EQ(rt::memRestore(path("L.MEM"), true).text(), "antes");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].GENCODE, rt::EG_OPEN);
    EXPECT_EQ(errors[0].SUBCODE, 2005);
    EXPECT_EQ(errors[0].OSCODE, 32);
    EXPECT_TRUE(errors[0].CANRETRY);

    // A file being read elsewhere cannot be created; giving up leaves it as it was.
    int reader = holdLock(F_RDLCK);
    // Giving up on the save must leave the old file bytes in place.
    answer = [](rt::ErrorObject&) { return Value(false); };
    rt::setPublic("X", "despues");
    rt::memSave(path("L.MEM"), "*", true);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[1].GENCODE, rt::EG_CREATE);
    EXPECT_EQ(errors[1].SUBCODE, 2006);
    EXPECT_EQ(errors[1].OSCODE, 32);
    EXPECT_TRUE(errors[1].CANRETRY);
    EXPECT_EQ(get("L.MEM"), before);
    // Two readers share the file.
    EXPECT_EQ(rt::memRestore(path("L.MEM"), true).text(), "antes");
    // The read lock does not block a restore, so no new error is added.
    EXPECT_EQ(errors.size(), 2u);
    ::close(reader);
}

// A file the error action is asked about is closed before it is asked (the
// retries open it anew), and no save or restore leaves it open.
TEST_F(Memvar, NoDescriptorStaysOpenOnTheFileAcrossRetriesOrAfterwards)
{
    put("D.MEM", textRec("X", "antes") + kEnd);
    const std::string file = path("D.MEM");
    struct Case {
        short heldLock;
        bool save;
    };
    // First a held write lock makes a restore fail, then a held read lock makes a save fail.
    for (const auto& c : {Case{F_WRLCK, false}, Case{F_RDLCK, true}}) {
        const int holder = ::open(file.c_str(), c.heldLock == F_WRLCK ? O_RDWR : O_RDONLY);
        struct flock fl {};
        fl.l_type = c.heldLock;
        fl.l_whence = SEEK_SET;
        ASSERT_EQ(fcntl(holder, F_OFD_SETLK, &fl), 0);
        std::vector<int> open;
        answer = [&](rt::ErrorObject& e) {
            open.push_back(testfiles::descriptorsOn(file));
            // Answers true on the first two asks and false on the third, so three tries are made
            // in all.
            return Value(e.TRIES < 3);
        };
        errors.clear();
        if (c.save) rt::memSave(file, "*", true);
        else EXPECT_FALSE(rt::memRestore(file, true).isText());
        EXPECT_EQ(open, (std::vector<int>{1, 1, 1})) << "only the holder's, at each of the three tries";
        EXPECT_EQ(testfiles::descriptorsOn(file), 1);
        ::close(holder);
    }
    rt::setPublic("X", "despues");
    rt::memSave(file, "*", true);
    EXPECT_EQ(testfiles::descriptorsOn(file), 0);
    EXPECT_EQ(rt::memRestore(file, true).text(), "despues");
    EXPECT_EQ(testfiles::descriptorsOn(file), 0);
}

TEST_F(Memvar, SaveToAFolderThatDoesNotExistIsACreationError)
{
    rt::setPublic("X", 1);
    // A missing folder is reported as a creation failure with subcode 2006, naming the path as it
    // was given.
    rt::memSave(path("NO/EXISTE.MEM"), "*", true);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].GENCODE, rt::EG_CREATE);
    EXPECT_EQ(errors[0].SUBCODE, 2006);
    EXPECT_EQ(errors[0].OPERATION, path("NO/EXISTE.MEM"));
}

TEST_F(Memvar, SaveEmptiesAnExistingLongerFile)
{
    put("C.MEM", std::string(500, 'z'));
    rt::setPublic("X", true);
    rt::memSave(path("C.MEM"), "*", true);
    // The 500-byte file is replaced by 34 bytes: the header, the logical's single byte 0x01 for
    // true, and the end byte.
    EXPECT_EQ(get("C.MEM"), header("X", 0xCC, 1, 0) + "\x01" + kEnd);
}

TEST_F(Memvar, ProgramFileNamesGoThroughTheResolver)
{
    rt::setPathResolver([this](const std::string& p) {
        std::string s = p;
        for (auto& c : s)
            if (c == '\\') c = '/';
        return dir + s;
    });
    rt::setPublic("UDS_NOMBRE", "Ana");
    // The name gets ".mem" and then goes through the resolver, which turns the backslash into a
    // slash under the test directory.
    rt::memSave("\\DATOUSUA", "UDS_*", true);
    EXPECT_TRUE(std::filesystem::exists(path("DATOUSUA.mem")));
    rt::releaseAll();
    EXPECT_EQ(rt::memRestore("\\DATOUSUA.mem", false).text(), "Ana");
}

TEST_F(Memvar, FileNamesGetMemOnlyWithoutExtension)
{
    struct Case { const char* in; const char* out; };
    // An extension counts only in the last path part, after either kind of separator, so the dots
    // in DIR.X and a.b don't stop ".mem" from being added.
    for (auto c : {Case{"DATOUSUA", "DATOUSUA.mem"}, Case{"R.GEN", "R.GEN"}, Case{"\\TARVELON\\SIS\\CONT.SIS7", "\\TARVELON\\SIS\\CONT.SIS7"},
                   Case{"\\DIR.X\\ARCH", "\\DIR.X\\ARCH.mem"}, Case{"a.b/c", "a.b/c.mem"}})
        EXPECT_EQ(rt::memFileName(c.in), c.out) << c.in;
}

TEST_F(Memvar, MasksMatchWholeNamesWithoutCase)
{
    struct Case { const char* name; const char* mask; bool match; };
    // Matching covers the whole name and ignores case; "*" matches any run of characters,
    // including an empty one, and "?" matches exactly one character.
    for (auto c : {Case{"GENE_NCOPIAS", "GENE_n*", true}, Case{"GENE_CTITULO", "GENE_n*", false}, Case{"ICO_X", "ICO_*", true},
                   Case{"ICO_", "ICO_*", true}, Case{"XICO_A", "ICO_*", false}, Case{"AB", "A?", true}, Case{"A", "A?", false},
                   Case{"ABC", "A?", false}, Case{"ABC", "*", true}, Case{"ABC", "*C", true}, Case{"ABCB", "*B*B", true},
                   Case{"ABC", "abc", true}, Case{"ABC", "AB", false}, Case{"AXBXC", "A*B*C", true}, Case{"AXBX", "A*B*C", false}})
        EXPECT_EQ(rt::maskMatch(c.name, c.mask), c.match) << c.name << " ~ " << c.mask;
}

TEST_F(Memvar, RestoreMaskAndIncludeFlag)
{
    put("G.GEN", textRec("GENE_NCOP", "1") + textRec("GENE_CTIT", "2") + textRec("OTRO", "3") + kEnd);
    struct Case { Args args; std::vector<std::string> restored; };
    const Value file(path("G.GEN"));
    // MRESTORE takes the file, the additive flag, a mask and an include flag; false as the fourth
    // argument restores the names the mask does not match, and a mask that is not text, given with
    // true, restores all.
    for (const auto& c : {Case{{file, Value(false), Value("GENE_n*")}, {"GENE_NCOP"}},
                          Case{{file, Value(false), Value("GENE_n*"), Value(false)}, {"GENE_CTIT", "OTRO"}},
                          Case{{file, Value(false), Value("*X")}, {"GENE_CTIT", "GENE_NCOP", "OTRO"}},
                          Case{{file, Value(false), Value(5), Value(true)}, {"GENE_CTIT", "GENE_NCOP", "OTRO"}}}) {
        // Each case is a non-additive restore, so it first releases what the previous case
        // restored.
        rt::FrameGuard f("R", "test", 1);
        Value last = rt::MRESTORE(c.args);
        // The names are expected in ascending order, not in the order the file holds them.
        EXPECT_EQ(rt::visibleNames(), c.restored);
        EXPECT_EQ(last.text(), "3");  // the last record read, whether taken or not
    }
}

TEST_F(Memvar, ArgumentErrors)
{
    struct Case { Args args; bool save; };
    const Value f(path("A.MEM"));
    // MSAVE needs exactly a text file name, a text mask and a logical; MRESTORE needs a text file
    // name followed by a logical. Each malformed call raises one argument error that carries every
    // argument given.
    for (const auto& c : {Case{{}, true}, Case{{f, Value("*")}, true}, Case{{f, Value("*"), Value(true), Value(1)}, true},
                          Case{{Value(1), Value("*"), Value(true)}, true}, Case{{f, Value(3), Value(true)}, true},
                          Case{{f, Value("*"), Value("S")}, true}, Case{{}, false}, Case{{f}, false},
                          Case{{Value(1), Value(true)}, false}, Case{{f, Value("S")}, false}, Case{{f, Value()}, false}}) {
        errors.clear();
        if (c.save) rt::MSAVE(c.args);
        else EXPECT_TRUE(rt::MRESTORE(c.args).isNil());
        ASSERT_EQ(errors.size(), 1u) << c.args.size();
        EXPECT_EQ(errors[0].GENCODE, rt::EG_ARG);
        // Subcode 2008 is for a save and 2007 for a restore.
        EXPECT_EQ(errors[0].SUBCODE, c.save ? 2008 : 2007);
        EXPECT_EQ(errors[0].ARGS.size(), c.args.size());
    }
    // None of the failed saves created the file.
    EXPECT_FALSE(std::filesystem::exists(path("A.MEM")));
}

// Files cut short, garbled or carrying records of other kinds are read as far
// as they make sense and never bring the reader down.
TEST_F(Memvar, DamagedFilesAreReadAsFarAsTheyGo)
{
    const std::string a = textRec("A", "uno");
    const std::string n = numRec("N", 2.5, 13, 2);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Cut to 11 bytes, the name has no zero at byte 10, so the decoder keeps only its first ten
    // characters.
    std::string longName = header("ABCDEFGHIJKLM", 0xCC, 1, 0) + "\x01";  // byte 10 not zero
    struct Case { const char* what; std::string bytes; std::vector<std::string> names; };
    // The garbage case reads its text length as 0xC3C3 = 50115, far beyond the 68 bytes after its
    // header, so nothing is taken. A foreign-type record never appears, and five stray bytes
    // before the next header cost that record as well.
    const std::vector<Case> cases = {
        {"empty file", "", {}},
        {"cut inside the first header", a.substr(0, 20), {}},
        {"cut inside a text value", a + n.substr(0, 35), {"A"}},
        {"cut inside a number value", n.substr(0, 36), {}},
        {"no end byte", a + n, {"A", "N"}},
        {"end byte then more records", a + kEnd + n, {"A"}},
        {"text longer than the file", header("T", 0xC3, 0xFF, 0xFF) + "abc", {}},
        {"letter without the high bit", textRec("A", "uno", 'C') + kEnd, {"A"}},
        {"foreign type read out of step", header("X", 0xC1, 9, 0) + a + kEnd, {"A"}},
        {"foreign type swallows the next header's bytes", header("X", 0xC1, 0, 0) + std::string(5, 'q') + a + kEnd, {}},
        {"name fills the field", longName + kEnd, {"ABCDEFGHIJ"}},
        {"logical any non-zero byte", header("L", 0xCC, 1, 0) + "\x05" + kEnd, {"L"}},
        {"date that is no number", header("D", 0xC4, 1, 0) + dbl(nan) + kEnd, {"D"}},
        {"date that is out of range", header("D", 0xC4, 1, 0) + dbl(1e300) + kEnd, {"D"}},
        {"number with decimals above its width", numRec("N", 1, 1, 200) + kEnd, {"N"}},
        {"zero length text", header("Z", 0xC3, 0, 0) + kEnd, {"Z"}},
        {"unnamed record", textRec("", "x") + a + kEnd, {"", "A"}},
        {"only garbage, its text length beyond the end", std::string(100, '\xC3'), {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> names;
        auto records = rt::decodeMemRecords(c.bytes);
        for (const auto& r : records) names.push_back(r.name);
        EXPECT_EQ(names, c.names) << c.what;
        // Through the file as well: the restore takes what has a usable name.
        put("X.MEM", c.bytes);
        rt::FrameGuard f("R", "test", 1);
        // A non-additive restore returns nil exactly when no record was decoded.
        Value last = rt::memRestore(path("X.MEM"), false);
        EXPECT_EQ(last.isNil(), records.empty()) << c.what;
    }
}

TEST_F(Memvar, DamagedValuesBecomeUsableValues)
{
    const double inf = std::numeric_limits<double>::infinity();
    auto one = [](const std::string& bytes) {
        auto r = rt::decodeMemRecords(bytes);
        EXPECT_EQ(r.size(), 1u);
        // Returns nil when the decode found nothing, so a failed size check doesn't go on to index
        // an empty vector.
        return r.empty() ? Value() : r[0].value;
    };
    // A fractional date is truncated to its day, and infinity becomes date 0.
    EXPECT_EQ(one(header("D", 0xC4, 1, 0) + dbl(2451545.9)).date(), 2451545);
    EXPECT_EQ(one(header("D", 0xC4, 1, 0) + dbl(inf)).date(), 0);
    Value n = one(numRec("N", 1, 1, 200));
    // Here width 1 with 200 decimals comes back as width 0, with the decimals kept.
    EXPECT_EQ(n.width(), 0);
    EXPECT_EQ(n.decimals(), 200);
    EXPECT_EQ(one(header("Z", 0xC3, 0, 0)).text(), "");
    // A text may hold zero bytes; only the stored length decides where it ends.
    EXPECT_EQ(one(textRec("T", std::string("a\0b", 3))).text(), std::string("a\0b", 3));
}
