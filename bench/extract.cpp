// Extracts a package as the update does (into a folder that exists, with the
// update's rules) and exits: 0 when the extraction succeeded.
#include <cstdio>

#include "platform/runtime/zip.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_extract package.zip folder\n");
        return 2;
    }
    rt::zip::Options rules;
    rules.makeFolders = false;
    rules.stopAtUnreadable = true;
    return rt::zip::extract(argv[1], argv[2], {}, rules).ok() ? 0 : 1;
}
