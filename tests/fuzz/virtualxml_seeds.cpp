// Writes one seed of the VirtualXML fuzz target from a certificate file, a
// key file, an RFC and a password (the layout virtualxml_fuzz.cpp reads).
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

bool append(std::string& out, const char* file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::stringstream s;
    s << in.rdbuf();
    const std::string bytes = s.str();
    if (bytes.size() > 0xFFFF) return false;
    out += static_cast<char>(bytes.size() & 0xFF);
    out += static_cast<char>(bytes.size() >> 8);
    out += bytes;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s SEED CER KEY RFC PASSWORD\n", argv[0]);
        return 2;
    }
    std::string seed;
    if (!append(seed, argv[2]) || !append(seed, argv[3])) {
        std::fprintf(stderr, "%s: cannot read %s or %s\n", argv[0], argv[2], argv[3]);
        return 1;
    }
    seed += argv[4];
    seed += '\0';
    seed += argv[5];
    std::ofstream(argv[1], std::ios::binary) << seed;
    return 0;
}
