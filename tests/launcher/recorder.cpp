// Stands in for a suite program: records in its working folder that it ran,
// with its name and arguments, and ends.
#include <cstdio>

int main(int argc, char** argv)
{
    std::FILE* f = std::fopen("RAN.TXT", "a");
    if (!f) return 1;
    for (int i = 0; i < argc; ++i) std::fprintf(f, "%s%s", i ? " " : "", argv[i]);
    std::fprintf(f, "\n");
    std::fclose(f);
    return 0;
}
