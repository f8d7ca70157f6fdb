// The installer's program image: the platform layers are set up, the error
// action is installed and MAIN runs; the run ends the process itself (exit
// code 3 after a complete installation).
#include "installer/instalar.h"
#include "platform/guikit/guikit.h"
#include "platform/os/os.h"
#include "platform/runtime/error.h"

int main(int argc, char** argv)
{
    os::init();
    gui::init(argc, argv);
    instalar::installErrorSys();
    instalar::MAIN();
    rt::quit(instalar::EXIT_INSTALLED);
}

#if defined(__SANITIZE_ADDRESS__)
// The system's font configuration library keeps its caches until the process
// ends; a sanitizer build does not count them as our leaks.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif
