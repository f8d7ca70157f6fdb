// The user's mail program as xdg-email finds it, in private XDG folders of
// this process: a script registered as the handler of mailto: addresses (a
// desktop entry and mimeapps.list) that records the address it is given. The
// desktop's other roads (a desktop session, $MAILER, $BROWSER, the session
// bus) are closed, so xdg-email takes its generic road to that handler.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace mailtest {

namespace fs = std::filesystem;

// The query of a mailto: address, each field percent-decoded.
inline std::multimap<std::string, std::string> mailtoFields(const std::string& address)
{
    const auto decode = [](const std::string& s) {
        std::string out;
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (s[i] == '%' && i + 2 < s.size()) {
                out += char(std::stoi(s.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                out += s[i];
            }
        }
        return out;
    };
    std::multimap<std::string, std::string> fields;
    const std::size_t q = address.find('?');
    if (q == std::string::npos) return fields;
    std::istringstream in(address.substr(q + 1));
    for (std::string pair; std::getline(in, pair, '&');) {
        const std::size_t eq = pair.find('=');
        fields.emplace(pair.substr(0, eq), eq == std::string::npos ? "" : decode(pair.substr(eq + 1)));
    }
    return fields;
}

class MailProgram {
public:
    enum class Kind {
        Records,     // records its arguments and ends at once
        Fails,       // records them and ends with a failure
        StaysOpen,   // records them and runs until release()
        Missing,     // no mail program registered
    };

    explicit MailProgram(Kind kind)
    {
        char tmpl[] = "/tmp/tarvelon-correo-XXXXXX";
        top = ::mkdtemp(tmpl);
        const fs::path apps = top / "data/applications";
        fs::create_directories(apps);
        fs::create_directories(top / "config");
        fs::create_directories(top / "system");
        const fs::path script = top / "correo.sh";
        std::ofstream(script) << "#!/bin/sh\n"
                              << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << (top / "args.tmp").string()
                              << "'\nmv '" << (top / "args.tmp").string() << "' '" << recordFile().string() << "'\n"
                              << (kind == Kind::StaysOpen ? "i=0; while [ ! -f '" + (top / "release").string() +
                                                                "' ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done\n"
                                                          : "")
                              << (kind == Kind::Fails ? "exit 1\n" : "exit 0\n");
        fs::permissions(script, fs::perms::owner_all);
        if (kind != Kind::Missing) {
            std::ofstream(apps / "tarvelon-correo.desktop")
                << "[Desktop Entry]\nType=Application\nName=Correo de prueba\nExec=" << script.string()
                << " %u\nMimeType=x-scheme-handler/mailto;\n";
            std::ofstream(top / "config/mimeapps.list")
                << "[Default Applications]\nx-scheme-handler/mailto=tarvelon-correo.desktop\n";
        }
        set("XDG_DATA_HOME", (top / "data").string());
        set("XDG_CONFIG_HOME", (top / "config").string());
        set("XDG_DATA_DIRS", (top / "system").string());
        set("XDG_CONFIG_DIRS", (top / "system").string());
        set("XDG_RUNTIME_DIR", top.string());
        set("HOME", top.string());
        // A display for xdg-open's handler lookup; nothing connects to it.
        if (!std::getenv("DISPLAY")) set("DISPLAY", ":1999");
        set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (top / "no-bus").string());
        set("BROWSER", (top / "no-browser").string());
        for (const char* v : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "KDE_SESSION_VERSION",
                              "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID", "LXQT_SESSION_CONFIG", "DESKTOP",
                              "MAILER", "XDG_UTILS_DEBUG_LEVEL"})
            unset(v);
    }
    ~MailProgram()
    {
        release();
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second.first) setenv(it->first.c_str(), it->second.second.c_str(), 1);
            else unsetenv(it->first.c_str());
        }
        std::error_code ec;
        fs::remove_all(top, ec);
    }
    MailProgram(const MailProgram&) = delete;
    MailProgram& operator=(const MailProgram&) = delete;

    // The arguments the mail program was started with, one a line; empty
    // when it has not been started within a few seconds.
    std::vector<std::string> arguments(int waitMs = 15000) const
    {
        for (int i = 0; i < waitMs / 20 && !fs::exists(recordFile()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::vector<std::string> args;
        std::ifstream in(recordFile());
        for (std::string line; std::getline(in, line);) args.push_back(line);
        return args;
    }
    // A mail program that stays open ends now.
    void release() const { std::ofstream(top / "release").put('\n'); }
    // Changes a variable of the environment for the life of this object.
    void set(const std::string& name, const std::string& value)
    {
        remember(name);
        setenv(name.c_str(), value.c_str(), 1);
    }
    void unset(const std::string& name)
    {
        remember(name);
        unsetenv(name.c_str());
    }

    fs::path top;

private:
    fs::path recordFile() const { return top / "args.txt"; }
    void remember(const std::string& name)
    {
        const char* v = std::getenv(name.c_str());
        saved_.emplace_back(name, std::make_pair(v != nullptr, v ? std::string(v) : std::string()));
    }
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> saved_;
};

}  // namespace mailtest
