// The older DBF catalog screens driven as a user drives them, with this
// test acting as the host program (it opens the work areas those screens
// expect), other programs at work on the same tables (a helper process),
// and the tables read back by python3-dbfread.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "screens.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/files.h"
#include "platform/runtime/workarea.h"

extern char** environ;

namespace legacytest {

// Another program on the same drive: the helper program with its
// arguments, its standard input and output through pipes.
class Peer {
public:
    explicit Peer(std::vector<std::string> args)
    {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        for (int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&fa, fd);
        const std::string program = (testing_drive::buildDir() / "tests/admin/legacy_peer").string();
        args.insert(args.begin(), program);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, program.c_str(), &fa, nullptr, argv.data(), environ) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&fa);
        ::close(in[0]);
        ::close(out[1]);
        in_ = in[1];
        out_ = fdopen(out[0], "r");
    }
    ~Peer() { finish(); }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    // The next line the program printed ("" at its end).
    std::string line()
    {
        char buf[512];
        if (!out_ || !std::fgets(buf, sizeof buf, out_)) return "";
        std::string l = buf;
        if (!l.empty() && l.back() == '\n') l.pop_back();
        return l;
    }
    // Closes its input (the go, or the end of a hold) and waits for its exit code.
    int finish()
    {
        if (in_ >= 0) ::close(in_);
        in_ = -1;
        if (pid_ <= 0) return -1;
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = 0;
        if (out_) std::fclose(out_);
        out_ = nullptr;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void go()
    {
        if (in_ >= 0) ::close(in_);
        in_ = -1;
    }

private:
    pid_t pid_ = 0;
    int in_ = -1;
    FILE* out_ = nullptr;
};

// python3-dbfread's reading of a table: "H version count header record",
// "F name type length decimals", then "R v1|v2|..." per record and "X ..."
// per deleted record, in record order.
inline std::vector<std::string> dbfread(const std::filesystem::path& table)
{
    const std::string command = "/usr/bin/python3 -W ignore " + std::string(READ_DBF) + " '" + table.string() + "'";
    std::vector<std::string> lines;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return {"popen failed"};
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) {
        std::string l = buf;
        if (!l.empty() && l.back() == '\n') l.pop_back();
        lines.push_back(l);
    }
    if (::pclose(p) != 0) lines.push_back("exit status");
    return lines;
}

// The lines of a reading that begin with the prefix ("R ", "X ", "H ").
inline std::vector<std::string> linesOf(const std::vector<std::string>& lines, const std::string& prefix)
{
    std::vector<std::string> out;
    for (const auto& l : lines)
        if (l.rfind(prefix, 0) == 0) out.push_back(l.substr(prefix.size()));
    return out;
}

inline std::string bytesOf(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Makes a table in a folder of the drive, with its records (texts as
// Windows-1252 bytes, numbers, logicals), and an empty index file beside it
// when one is named.
inline void makeTable(const std::string& file, const std::vector<rt::DbField>& fields,
                      const std::vector<std::vector<rt::Value>>& records, const std::string& index = "")
{
    ASSERT_TRUE(rt::dbCreate(file, fields));
    if (!index.empty()) std::ofstream(rt::hostPath(index), std::ios::binary).flush();
    if (records.empty()) return;
    const int before = rt::dbSelect();
    ASSERT_TRUE(rt::dbUseArea(true, file, "MAKING", false));
    for (const auto& r : records) {
        ASSERT_TRUE(rt::dbAppend());
        for (std::size_t i = 0; i < r.size(); ++i) rt::dbFieldPut(int(i + 1), r[i]);
    }
    rt::dbCloseArea();
    rt::dbSelectArea(before);
}

// The screens under test, with the boxes they show answered by title: a
// non-modal dialog is kept (as it was shown) for the test to go on with.
class Legacy : public admintest::Screens {
protected:
    void SetUp() override
    {
        admintest::Screens::SetUp();
        rt::runSettings().deletedHidden = true;
        rt::setSoftSeek(false);
        rt::setNetErr(false);
    }
    void TearDown() override
    {
        kept.clear();
        rt::dbCloseAll();
        gui::idle();
        admintest::Screens::TearDown();
    }
    // A dialog that stays open: its description is kept when it is shown.
    void keep(const std::string& title)
    {
        answers[title] = [this](gui::Shown& s) { kept[s.title] = s; };
    }
    // The message boxes shown, as "title|text".
    std::vector<std::string> boxes() const
    {
        std::vector<std::string> out;
        for (const auto& s : seen)
            if (s.kind == gui::Shown::MessageBox) out.push_back(s.title + "|" + s.text);
        return out;
    }
    bool isShown(const std::string& title) const
    {
        const auto titles = gui::shownTitles();
        return std::find(titles.begin(), titles.end(), title) != titles.end();
    }
    std::map<std::string, gui::Shown> kept;
};

}  // namespace legacytest
