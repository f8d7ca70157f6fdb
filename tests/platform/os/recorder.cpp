// Started by the process tests. Waits (a bounded time) for a file GO in its
// working directory, then writes RAN.TXT there: its working directory, each
// argument on its own line, and "go" or "no-go". A caller that waited for the
// program to end would only ever see "no-go".
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    bool go = false;
    for (int i = 0; i < 200 && !go; ++i) {
        go = fs::exists("GO");
        if (!go) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    {
        std::ofstream out("RAN.TMP", std::ios::binary);
        out << fs::current_path().string() << "\n";
        for (int i = 1; i < argc; ++i) out << argv[i] << "\n";
        out << (go ? "go" : "no-go") << "\n";
    }
    std::rename("RAN.TMP", "RAN.TXT");
    return 0;
}
