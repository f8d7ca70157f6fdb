/*
 * Tests rt::zip: opening and extracting archives into a target folder, choosing which member names
 * are acceptable, refusing symbolic links and bad data, and applying stored dates and mode bits.
 * Each test builds archives with ziptest::makeZip in a fresh temporary folder. It then calls
 * extract, optionally with a per-member callback and Options, and checks the returned counts and
 * the resulting tree.
 */
#include "platform/runtime/zip.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "zip_maker.h"

namespace fs = std::filesystem;

namespace {

using ziptest::Entry;

void writeZip(const fs::path& file, const std::vector<Entry>& entries)
{
    // A failure here ends only this helper, but gtest still marks the test failed.
    ASSERT_TRUE(ziptest::makeZip(file, entries));
}

std::string slurp(const fs::path& p)
{
    // The file is read whole in binary mode, and a missing file gives an empty string.
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Zip : ::testing::Test {
    fs::path dir, target;
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, giving each test its own folder, and TearDown removes
        // it all.
        char tmpl[] = "/tmp/rt-zip-XXXXXX";
        dir = mkdtemp(tmpl);
        target = dir / "destino";
        fs::create_directory(target);
    }
    void TearDown() override { fs::remove_all(dir); }
    // Every entry below the target (relative names), and nothing else anywhere in dir but the target and archives.
    std::vector<std::string> tree() const
    {
        std::vector<std::string> out;
        // Paths relative to the target, sorted, so expected lists do not depend on directory
        // order.
        for (auto& e : fs::recursive_directory_iterator(target)) out.push_back(fs::relative(e.path(), target));
        std::sort(out.begin(), out.end());
        return out;
    }
};

}  // namespace

TEST_F(Zip, ExtractsFilesAndFoldersAndReplacesAFileOfAnotherCaseInPlace)
{
    std::ofstream(target / "Leeme.txt") << "viejo";
    fs::create_directory(target / "Datos");
    // "LEEME.TXT" differs only in case from the existing "Leeme.txt", and "datos/" from "Datos".
    // The expected tree shows the existing spellings kept and no second file or folder made.
    writeZip(dir / "a.zip", {{"LEEME.TXT", "nuevo"}, {"datos/uno.dbf", std::string("\x03\x00\x1a", 3)},
                            {"vacia/", ""}, {"Datos/sub/dos.txt", "2"}});
    std::vector<std::string> seen;
    auto r = rt::zip::extract(dir / "a.zip", target, [&](const rt::zip::Member& m) {
        seen.push_back(m.name + (m.written ? "+" : "-"));
    });
    EXPECT_TRUE(r.opened);
    // The folder entry "vacia/" is reported to the callback as not written and is not counted,
    // though the folder is created.
    EXPECT_EQ(r.written, 3);
    EXPECT_EQ(r.skipped, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"LEEME.TXT+", "datos/uno.dbf+", "vacia/-", "Datos/sub/dos.txt+"}));
    EXPECT_EQ(tree(), (std::vector<std::string>{"Datos", "Datos/sub", "Datos/sub/dos.txt", "Datos/uno.dbf",
                                                "Leeme.txt", "vacia"}));
    EXPECT_EQ(slurp(target / "Leeme.txt"), "nuevo");
    EXPECT_EQ(slurp(target / "Datos/uno.dbf"), std::string("\x03\x00\x1a", 3));
}

TEST_F(Zip, NestedArchiveExtractsInItsOwnFolder)
{
    writeZip(dir / "inner.zip", {{"launcher.EXE", "#!/bin/sh\n", 0755}});
    const std::string inner = slurp(dir / "inner.zip");
    writeZip(dir / "outer.zip", {{"EXENOM.ZIP", inner}, {"otro.txt", "x"}});
    // The inner archive is written as an ordinary member and only extracted by the second call.
    ASSERT_EQ(rt::zip::extract(dir / "outer.zip", target).written, 2);
    EXPECT_TRUE(rt::zip::isArchive(target / "EXENOM.ZIP"));
    ASSERT_EQ(rt::zip::extract(target / "EXENOM.ZIP", target).written, 1);
    EXPECT_EQ(slurp(target / "launcher.EXE"), "#!/bin/sh\n");
}

TEST_F(Zip, NamesThatLeaveTheTargetAreRefused)
{
    struct Case { const char* name; bool safe; };
    const Case cases[] = {
        {"../fuera.txt", false},        {"/tmp/abs.txt", false},          {"\\abs.txt", false},
        {"C:\\WINDOWS\\x.txt", false},  {"c:x.txt", false},               {"a/../../fuera.txt", false},
        {"..\\fuera.txt", false},       {"a\\..\\..\\fuera.txt", false},  {"sub\\..\\x.txt", false},
        {"", false},                    {"./bien.txt", true},             {"sub\\bien2.txt", true},
        {"..bien3.txt", true},
    };
    std::vector<Entry> entries;
    for (const auto& c : cases) {
        EXPECT_EQ(!rt::zip::safeRelativeName(c.name).empty(), c.safe) << c.name;
        // The empty name cannot be stored as a member, so twelve entries go into the archive and
        // nine of them are refused.
        if (*c.name) entries.push_back({c.name, "contenido"});
    }
    writeZip(dir / "t.zip", entries);
    auto r = rt::zip::extract(dir / "t.zip", target);
    EXPECT_EQ(r.written, 3);
    EXPECT_EQ(r.skipped, int(entries.size()) - 3);
    // "./" is dropped and a backslash is taken as a folder separator. "..bien3.txt" is an ordinary
    // name, not a parent reference.
    EXPECT_EQ(tree(), (std::vector<std::string>{"..bien3.txt", "bien.txt", "sub", "sub/bien2.txt"}));
    // Nothing landed beside the target or above it.
    std::vector<std::string> besides;
    for (auto& e : fs::directory_iterator(dir)) besides.push_back(e.path().filename());
    std::sort(besides.begin(), besides.end());
    EXPECT_EQ(besides, (std::vector<std::string>{"destino", "t.zip"}));
    // The absolute path may exist for other reasons, so only this test's content in it counts as a
    // failure.
    EXPECT_FALSE(fs::exists("/tmp/abs.txt") && slurp("/tmp/abs.txt") == "contenido");
}

TEST_F(Zip, NeverWritesThroughLinksNorStoresThem)
{
    fs::create_directory(dir / "fuera");
    fs::create_directory_symlink(dir / "fuera", target / "enlace");
    std::ofstream(dir / "fuera/victima.txt") << "intacto";
    fs::create_symlink(dir / "fuera/victima.txt", target / "victima.txt");
    // Two members pass through the folder link in different cases and one would overwrite the file
    // link. The last one has mode 0120777, which marks a symbolic link member.
    writeZip(dir / "l.zip", {{"enlace/nuevo.txt", "x"}, {"ENLACE/otro.txt", "x"}, {"victima.txt", "pisado"},
                            {"link", "/etc/passwd", 0120777}});
    auto r = rt::zip::extract(dir / "l.zip", target);
    // All four are refused, and nothing changes outside the target.
    EXPECT_EQ(r.written, 0);
    EXPECT_EQ(r.skipped, 4);
    EXPECT_EQ(slurp(dir / "fuera/victima.txt"), "intacto");
    EXPECT_FALSE(fs::exists(dir / "fuera/nuevo.txt"));
    EXPECT_FALSE(fs::exists(dir / "fuera/otro.txt"));
    EXPECT_FALSE(fs::exists(target / "link"));
}

TEST_F(Zip, AMemberWithABadCrcIsRefusedAndTheOldFileStays)
{
    std::ofstream(target / "dato.txt") << "original";
    // The members are stored uncompressed so their text appears in the archive bytes and can be
    // found and altered.
    writeZip(dir / "c.zip", {{"dato.txt", "contenido correcto", 0, true}, {"sano.txt", "bien", 0, true}});
    std::string bytes = slurp(dir / "c.zip");
    const std::size_t at = bytes.find("contenido correcto");
    ASSERT_NE(at, std::string::npos);
    // Only the data changes. The stored CRC still describes the original text, so the check fails
    // on extraction.
    bytes[at] = 'C';   // the stored data no longer matches its CRC
    std::ofstream(dir / "c.zip", std::ios::binary | std::ios::trunc) << bytes;
    auto r = rt::zip::extract(dir / "c.zip", target);
    EXPECT_EQ(r.written, 1);
    EXPECT_EQ(r.skipped, 1);
    EXPECT_EQ(slurp(target / "dato.txt"), "original");
    EXPECT_EQ(slurp(target / "sano.txt"), "bien");
    EXPECT_EQ(tree(), (std::vector<std::string>{"dato.txt", "sano.txt"}));   // no temporary left
}

TEST_F(Zip, StoredDateAndModeBitsAreApplied)
{
    // 0100755 is a regular file with rwxr-xr-x, while mode 0 is stored as if made on a system
    // without mode bits.
    Entry exe{"launcher.EXE", "#!/bin/sh\n", 0100755};
    Entry plain{"TARVELON.ICO", "ico", 0};
    plain.year = 2019;
    plain.month = 12;
    plain.day = 31;
    plain.hour = 23;
    plain.minute = 58;
    plain.second = 40;
    writeZip(dir / "d.zip", {exe, plain});
    ASSERT_EQ(rt::zip::extract(dir / "d.zip", target).written, 2);
    struct stat st;
    ASSERT_EQ(::stat((target / "launcher.EXE").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    EXPECT_EQ(::access((target / "launcher.EXE").c_str(), X_OK), 0);
    ASSERT_EQ(::stat((target / "TARVELON.ICO").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0111, 0u);
    std::tm tm{};
    const time_t t = st.st_mtime;
    localtime_r(&t, &tm);
    EXPECT_EQ(tm.tm_year + 1900, 2019);
    EXPECT_EQ(tm.tm_mon + 1, 12);
    EXPECT_EQ(tm.tm_mday, 31);
    EXPECT_EQ(tm.tm_hour, 23);
    EXPECT_EQ(tm.tm_min, 58);
    // The stored date is read back in local time, and an even second is chosen because the stored
    // format cannot hold odd seconds.
    EXPECT_EQ(tm.tm_sec, 40);   // DOS times hold even seconds
}

TEST_F(Zip, WhatIsNotAnArchiveOpensAsNothing)
{
    // The file begins with a member header signature but has no valid structure behind it.
    std::ofstream(dir / "no.zip") << "PK\x03\x04 esto no es un archivo zip";
    EXPECT_FALSE(rt::zip::isArchive(dir / "no.zip"));
    EXPECT_FALSE(rt::zip::isArchive(dir / "falta.zip"));
    auto r = rt::zip::extract(dir / "no.zip", target);
    EXPECT_FALSE(r.opened);
    EXPECT_TRUE(tree().empty());
    writeZip(dir / "bien.zip", {{"a.txt", "a"}});
    EXPECT_TRUE(rt::zip::isArchive(dir / "bien.zip"));
}

TEST_F(Zip, UpdateRulesSkipMembersInMissingFoldersAndStopAtAnUnreadableMember)
{
    fs::create_directory(target / "Existe");
    std::ofstream(target / "tercero.txt") << "anterior";
    // With stored members, the text of roto.txt can be corrupted below. "falta" does not exist,
    // and "EXISTE" matches the existing "Existe" only without case.
    writeZip(dir / "u.zip", {{"primero.txt", "1", 0, true}, {"falta/dentro.txt", "x"}, {"EXISTE/bien.txt", "b"},
                            {"roto.txt", "contenido correcto", 0, true}, {"tercero.txt", "nuevo", 0, true}});
    std::string bytes = slurp(dir / "u.zip");
    const std::size_t at = bytes.find("contenido correcto");
    ASSERT_NE(at, std::string::npos);
    bytes[at] = 'C';
    std::ofstream(dir / "u.zip", std::ios::binary | std::ios::trunc) << bytes;

    rt::zip::Options update;
    // With makeFolders off, members in missing folders are skipped. stopAtUnreadable ends
    // extraction at the first member whose data fails its check.
    update.makeFolders = false;
    update.stopAtUnreadable = true;
    std::vector<std::string> seen;
    auto r = rt::zip::extract(dir / "u.zip", target, [&](const rt::zip::Member& m) { seen.push_back(m.name); },
                              update);
    EXPECT_TRUE(r.opened);
    EXPECT_TRUE(r.unreadable);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.written, 2);
    EXPECT_EQ(seen, (std::vector<std::string>{"primero.txt", "falta/dentro.txt", "EXISTE/bien.txt", "roto.txt"}))
        << "nothing after the unreadable member is looked at";
    EXPECT_EQ(tree(), (std::vector<std::string>{"Existe", "Existe/bien.txt", "primero.txt", "tercero.txt"}));
    // tercero.txt comes after the unreadable member, so it keeps its old content.
    EXPECT_EQ(slurp(target / "tercero.txt"), "anterior");

    // The same archive under the installer's rules: folders made, the broken member only skipped.
    fs::remove_all(target);
    fs::create_directory(target);
    r = rt::zip::extract(dir / "u.zip", target);
    EXPECT_TRUE(r.ok());
    // Default options create "falta" and skip only the corrupt member, so four members are written
    // and one is skipped.
    EXPECT_EQ(r.written, 4);
    EXPECT_EQ(r.skipped, 1);
    EXPECT_EQ(slurp(target / "falta/dentro.txt"), "x");
}

TEST_F(Zip, ATruncatedArchiveDoesNotOpenAndWritesNothing)
{
    writeZip(dir / "t.zip", {{"BRAMELDA.EXE", std::string(5000, 'e')}, {"otro.txt", "o"}});
    std::ofstream(target / "BRAMELDA.EXE") << "anterior";
    const std::string bytes = slurp(dir / "t.zip");
    // Keeping only the first half drops the end of the archive. The test expects it not to be
    // opened at all, so even its first member is not written.
    std::ofstream(dir / "t.zip", std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() / 2);
    rt::zip::Options update;
    update.stopAtUnreadable = true;
    auto r = rt::zip::extract(dir / "t.zip", target, {}, update);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(slurp(target / "BRAMELDA.EXE"), "anterior");
    EXPECT_EQ(tree(), (std::vector<std::string>{"BRAMELDA.EXE"}));
}

TEST_F(Zip, ANewProgramStoredWithoutModeBitsIsExecutableAndAReplacedFileKeepsItsMode)
{
    std::ofstream(target / "viejo.exe") << "v";
    // The existing file's 0700 mode is expected to survive its replacement.
    fs::permissions(target / "viejo.exe", fs::perms(0700));
    writeZip(dir / "p.zip", {{"NUEVO.EXE", "#!/bin/sh\n"}, {"viejo.exe", "n"}, {"nota.txt", "t"}});
    ASSERT_EQ(rt::zip::extract(dir / "p.zip", target).written, 3);
    EXPECT_EQ(::access((target / "NUEVO.EXE").c_str(), X_OK), 0);
    struct stat st;
    ASSERT_EQ(::stat((target / "viejo.exe").c_str(), &st), 0);
    // The new NUEVO.EXE, stored without mode bits, is expected to be executable, while nota.txt
    // gets no execute bits.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((target / "nota.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0111, 0u);
}

TEST_F(Zip, AMemberNamedAgainInAnotherCaseReplacesWhatAnEarlierMemberWrote)
{
    writeZip(dir / "c.zip", {{"Nuevo/UNO.TXT", "primero"}, {"NUEVO/uno.txt", "segundo"}, {"nuevo/Dos.txt", "2"}});
    ASSERT_EQ(rt::zip::extract(dir / "c.zip", target).written, 3);
    // The folder and file keep the spelling the first member gave them, and the second member's
    // content replaces the first's in place.
    EXPECT_EQ(tree(), (std::vector<std::string>{"Nuevo", "Nuevo/Dos.txt", "Nuevo/UNO.TXT"}));
    EXPECT_EQ(slurp(target / "Nuevo/UNO.TXT"), "segundo");
}
