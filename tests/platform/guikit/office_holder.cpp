// A program that reaches the office suite through the kit and ends while it
// still holds the suite's service manager: "quit" through the run-time
// layer's end, "killed" by SIGKILL. It says "held" once it holds it.
#include <signal.h>

#include <cstdio>
#include <cstring>

#include "platform/guikit/automation.h"
#include "platform/guikit/guikit.h"
#include "platform/runtime/error.h"

int main(int argc, char** argv)
{
    gui::init();
    const gui::OleObjectP manager = gui::GetOleObject(gui::kOfficeSuiteServer);
    if (!manager) return 3;
    const auto desktop = manager->Invoke("createInstance", {rt::Value("com.sun.star.frame.Desktop")});
    std::printf("%s\n", desktop.isObject() ? "held" : "no desktop");
    std::fflush(stdout);
    if (argc > 1 && std::strcmp(argv[1], "killed") == 0) ::raise(SIGKILL);
    rt::quit(0);
}
