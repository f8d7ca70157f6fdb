// The benchmarks' floor programs start the embedded server with the
// launcher's own arguments and option group, on the folder they are given;
// the launcher starts without the libraries it needs only later or not at all.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "launcher/menu.h"
#include "platform/dbkit/dbkit.h"
#include "platform/os/os.h"

namespace fs = std::filesystem;

namespace {

struct Ran {
    int status = -1;
    std::string out;
};

Ran run(const std::string& command)
{
    Ran r;
    std::FILE* p = popen((command + " 2>/dev/null").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
    int s = pclose(p);
    r.status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    return r;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return out;
}

class Floor : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/floor-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        // The installer's spelling of the folders: the drive is matched without regard to case.
        fs::create_directories(root / "Tarvelon" / "sysdir" / "spanish");
        fs::copy_file("/usr/share/mysql/spanish/errmsg.sys", root / "Tarvelon" / "sysdir" / "spanish" / "errmsg.sys");
        os::setDriveRoot(root.string());
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    std::string data() const { return (root / "Tarvelon").string(); }
    fs::path root;
};

}  // namespace

// The start-up's floor and the companies catalog's floor.
const char* const kFloors[] = {BARE_SERVER, COMPANIES_FLOOR};

TEST_F(Floor, UsesTheLaunchersServerArgumentsAndGroups)
{
    for (const char* floor : kFloors) {
        SCOPED_TRACE(floor);
        Ran r = run(std::string(floor) + " --print-arguments '" + data() + "/'");
        ASSERT_EQ(r.status, 0);
        std::vector<std::string> expected = db::serverArguments(menu::serverArgs());
        expected.push_back("");
        for (const auto& g : menu::serverGroups()) expected.push_back(g);
        // Each process has a folder of its own for the server's logs: the same
        // arguments with another folder.
        auto own = [](std::vector<std::string> args) {
            for (auto& a : args)
                for (const char* option : {"--aria-log-dir-path=", "--log-ddl-recovery="})
                    if (a.rfind(option, 0) == 0) {
                        const std::size_t at = a.find("tarvelon-server-");
                        if (at != std::string::npos) a = option + a.substr(at + 22);
                    }
            return args;
        };
        EXPECT_EQ(own(lines(r.out)), own(expected));
    }
}

TEST_F(Floor, StartsTheServerAndUsesTheCompanyDatabase)
{
    EXPECT_NE(run(std::string(BARE_SERVER) + " '" + data() + "'").status, 0);   // no database yet
    fs::create_directories(root / "Tarvelon" / "empresas");
    EXPECT_EQ(run(std::string(BARE_SERVER) + " '" + data() + "'").status, 0);
}

TEST_F(Floor, CompaniesFloorRunsJobsAndKeepsTheCompaniesRows)
{
    fs::create_directories(root / "Tarvelon" / "empresas");
    // Each statement is sent with its length: the second job's literal holds a line break.
    auto job = [](std::initializer_list<std::string> statements) {
        std::string j = std::to_string(statements.size()) + "\n";
        for (const auto& sql : statements) j += std::to_string(sql.size()) + "\n" + sql;
        return j;
    };
    const std::string input =
        job({"CREATE TABLE empresas (NUMERO char(4), NOMBRE char(200))", "INSERT INTO empresas VALUES ('0001', 'A')"}) +
        job({"INSERT INTO empresas VALUES ('0002', 'B\nC')", "SELECT NUMERO,NOMBRE FROM empresas ORDER BY NUMERO"}) +
        job({"SELECT COUNT(*) FROM empresas"}) + "0\n";
    const fs::path jobs = root / "jobs.txt";
    std::FILE* f = std::fopen(jobs.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(input.c_str(), f);
    std::fclose(f);
    Ran r = run(std::string(COMPANIES_FLOOR) + " '" + data() + "' < '" + jobs.string() + "'");
    ASSERT_EQ(r.status, 0);
    // One answer a job: its microseconds and the rows kept, which only a
    // result with NUMERO and NOMBRE replaces.
    std::vector<std::string> answers = lines(r.out);
    ASSERT_EQ(answers.size(), 3u) << r.out;
    const char* const kept[] = {" 0", " 2", " 2"};
    for (std::size_t i = 0; i < answers.size(); ++i) {
        const std::size_t blank = answers[i].find(' ');
        ASSERT_NE(blank, std::string::npos) << answers[i];
        EXPECT_GE(std::stoll(answers[i].substr(0, blank)), 0);
        EXPECT_EQ(answers[i].substr(blank), kept[i]);
    }
    // A refused statement ends the program.
    f = std::fopen(jobs.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(job({"SELECT * FROM nothing_here"}).c_str(), f);
    std::fclose(f);
    EXPECT_EQ(run(std::string(COMPANIES_FLOOR) + " '" + data() + "' < '" + jobs.string() + "'").status, 1);
}

TEST(LauncherStart, LoadsNeitherLibcurlNorCupsNorTheSharedServer)
{
    // The dynamic loader lists what it would load for the program, as ldd does.
    Ran r = run(std::string("LD_TRACE_LOADED_OBJECTS=1 ") + LAUNCHER);
    ASSERT_EQ(r.status, 0);
    ASSERT_NE(r.out.find("libQt6Widgets"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("libcurl"), std::string::npos) << r.out;      // opened by the first download
    EXPECT_EQ(r.out.find("libcups"), std::string::npos) << r.out;      // opened by the first printer setting
    EXPECT_EQ(r.out.find("libgnutls"), std::string::npos) << r.out;    // which brings TLS
    EXPECT_EQ(r.out.find("libmariadbd"), std::string::npos) << r.out;  // the server is linked in
}
