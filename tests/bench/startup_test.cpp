// The benchmark's floor program starts the embedded server with the
// launcher's own arguments and option group, on the folder it is given; the
// launcher starts without the libraries it needs only later or not at all.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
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

TEST_F(Floor, UsesTheLaunchersServerArgumentsAndGroups)
{
    Ran r = run(std::string(BARE_SERVER) + " --print-arguments '" + data() + "/'");
    ASSERT_EQ(r.status, 0);
    std::vector<std::string> expected = db::serverArguments(MENU_SERVER_ARGS());
    expected.push_back("");
    for (const auto& g : MENU_SERVER_GROUPS()) expected.push_back(g);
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

TEST_F(Floor, StartsTheServerAndUsesTheCompanyDatabase)
{
    EXPECT_NE(run(std::string(BARE_SERVER) + " '" + data() + "'").status, 0);   // no database yet
    fs::create_directories(root / "Tarvelon" / "empresas");
    EXPECT_EQ(run(std::string(BARE_SERVER) + " '" + data() + "'").status, 0);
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
