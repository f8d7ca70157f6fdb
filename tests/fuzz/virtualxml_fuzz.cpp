// Fuzz target for VirtualXML.dll's check: the certificate file, the key file,
// the RFC and the password all come from the input. Built by
// scripts/fuzz-virtualxml.sh with clang's libFuzzer; not part of the CMake build.
//
// Input: a 2-byte little-endian length and that many bytes of certificate,
// the same for the key, then the RFC up to a zero byte and the password after
// it (a part cut short is empty). The certificate is passed as a program path
// in another case ("\CER.CER" for the file cer.cer of the drive), the key as
// a host path. Every answer must be one of the check's codes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "invoicing/virtualxml.h"

namespace {

const std::string& drive()
{
    static const std::string dir = [] {
        // Memory-backed when available: the target writes two files per input.
        char shm[] = "/dev/shm/virtualxml-fuzz-XXXXXX";
        char tmp[] = "/tmp/virtualxml-fuzz-XXXXXX";
        const char* d = mkdtemp(shm);
        if (!d) d = mkdtemp(tmp);
        if (!d) abort();
        static std::string made(d);
        setenv("TARVELON_DRIVE", made.c_str(), 1);
        atexit([] {
            unlink((made + "/cer.cer").c_str());
            unlink((made + "/sello.key").c_str());
            rmdir(made.c_str());
        });
        return made;
    }();
    return dir;
}

void writeFile(const std::string& path, const std::string& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) abort();
    if (!bytes.empty() && fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) abort();
    fclose(f);
}

// The next part of the input with a 2-byte length before it.
std::string part(const uint8_t*& p, const uint8_t* end)
{
    if (end - p < 2) {
        p = end;
        return {};
    }
    std::size_t n = p[0] | (std::size_t(p[1]) << 8);
    p += 2;
    if (n > std::size_t(end - p)) n = std::size_t(end - p);
    std::string s(reinterpret_cast<const char*>(p), n);
    p += n;
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& dir = drive();
    static const int32_t handle = VirtualXML_New("4.0");
    if (handle <= 0) abort();

    const uint8_t* p = data;
    const uint8_t* end = data + size;
    writeFile(dir + "/cer.cer", part(p, end));
    writeFile(dir + "/sello.key", part(p, end));
    const std::string rest(reinterpret_cast<const char*>(p), std::size_t(end - p));
    const std::size_t zero = rest.find('\0');
    // c_str() ends each text at its first zero byte, as the launcher's texts end.
    const std::string rfc = rest.substr(0, zero);
    const std::string password = zero == std::string::npos ? std::string() : rest.substr(zero + 1);

    const int32_t code = VirtualXML_CerKeyMatch(handle, rfc.c_str(), "\\CER.CER", (dir + "/sello.key").c_str(),
                                                password.c_str());
    if (code > 0 || code < -8) {
        fprintf(stderr, "undocumented answer %d\n", code);
        abort();
    }
    return 0;
}
