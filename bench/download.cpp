// Downloads an address into a file as the update does: 0 on success.
#include <cstdio>

#include "platform/os/os.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_download address file\n");
        return 2;
    }
    os::init();
    const long rc = os::downloadFile(argv[1], argv[2]);
    if (rc != 0) std::fprintf(stderr, "download failed: %ld\n", rc);
    return rc == 0 ? 0 : 1;
}
