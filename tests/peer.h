// Another program at work beside a test: a helper program started with its
// arguments, its standard input and output through pipes. By convention the
// helper prints a line once it holds what it was asked to hold, and lets go
// when its input closes.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fixture.h"

extern char** environ;

namespace testing_peer {

class Peer {
public:
    Peer(const std::string& program, std::vector<std::string> args)
    {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        for (int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&fa, fd);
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
    // Closes its input (the go, or the end of a hold) and waits for its exit
    // code; -1 when it did not end by itself (signal() tells which ended it).
    int finish()
    {
        if (in_ >= 0) ::close(in_);
        in_ = -1;
        if (pid_ <= 0) return status_;
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = 0;
        if (out_) std::fclose(out_);
        out_ = nullptr;
        signal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return status_;
    }
    int signal() const { return signal_; }
    // Sends the program a signal (kill -9 to cut it at once).
    void kill(int sig)
    {
        if (pid_ > 0) ::kill(pid_, sig);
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
    int status_ = -1, signal_ = 0;
};

// The helper program of the tests over the older DBF tables
// (tests/admin/legacy_peer.cpp, where its modes are listed).
class TablesPeer : public Peer {
public:
    explicit TablesPeer(std::vector<std::string> args)
        : Peer((testing_drive::buildDir() / "tests/admin/legacy_peer").string(), std::move(args))
    {
    }
};

}  // namespace testing_peer
