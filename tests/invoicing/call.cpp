// One check in a process of its own, the library found and called by name as
// the launcher does: call DLL RFC CER KEY PASSWORD prints the code.
#include <cstdio>

#include <dlfcn.h>

#include "invoicing/virtualxml.h"

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s DLL RFC CER KEY PASSWORD\n", argv[0]);
        return 2;
    }
    void* lib = dlopen(argv[1], RTLD_NOW);
    if (!lib) return 3;
    auto make = reinterpret_cast<VirtualXML_New_t>(dlsym(lib, "VirtualXML_New"));
    auto match = reinterpret_cast<VirtualXML_CerKeyMatch_t>(dlsym(lib, "VirtualXML_CerKeyMatch"));
    if (!make || !match) return 4;
    std::printf("%d\n", match(make("4.0"), argv[2], argv[3], argv[4], argv[5]));
    return 0;
}
