// VirtualXML.dll as the launcher uses it: opened with dlopen, its exports
// found by name. The certificates and keys are made by the openssl command.
#include "invoicing/virtualxml.h"
#include "platform/os/os.h"

#include "https_server.h"
#include "invoicing/certificates.h"

#include <gtest/gtest.h>

#include <openssl/provider.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

using namespace certfx;

namespace {

// Holds the two exports found by name; either stays null when the library or that symbol could not
// be found, and SetUp turns that into a failed assertion.
struct Library {
    VirtualXML_New_t make = nullptr;
    VirtualXML_CerKeyMatch_t match = nullptr;
};

// Opened once and never closed, as the launcher does.
const Library& library()
{
    // A function-local static is built once, on the first call, even if tests run on several
    // threads. The dlopen handle is dropped, so the library stays loaded for the life of the
    // process. RTLD_NOW resolves all of the library's symbols at load, so an unresolved dependency
    // fails here and not in a later call.
    static const Library lib = [] {
        Library l;
        if (void* h = dlopen(VIRTUALXML_DLL, RTLD_NOW)) {
            l.make = reinterpret_cast<VirtualXML_New_t>(dlsym(h, "VirtualXML_New"));
            l.match = reinterpret_cast<VirtualXML_CerKeyMatch_t>(dlsym(h, "VirtualXML_CerKeyMatch"));
        }
        return l;
    }();
    return lib;
}

// The library's checks see the fixtures' drive.
class VirtualXml : public ::testing::Test {
protected:
    void SetUp() override
    {
        // dlerror gives the text of the most recent failed dlopen or dlsym.
        ASSERT_TRUE(library().make && library().match) << "VirtualXML.dll or its exports not found: " << dlerror();
        ASSERT_TRUE(f.ok) << "openssl could not make the fixtures";
        // Set again in every test, because one test unsets it. The library reads it at each call,
        // as the test of HOME shows: program paths such as C:\TARVELON\... resolve below this
        // folder.
        setenv("TARVELON_DRIVE", f.drive.c_str(), 1);
        // Every match call takes this handle as its first argument; a value not above zero means
        // no handle was made.
        handle = library().make("4.0");
        ASSERT_GT(handle, 0);
    }
    std::string at(const std::string& name) const { return f.at(name); }
    // Wraps the export with this test's handle and passes the four texts as C strings, which live
    // until the call returns.
    int32_t match(const std::string& rfc, const std::string& cer, const std::string& key, const std::string& pw) const
    {
        return library().match(handle, rfc.c_str(), cer.c_str(), key.c_str(), pw.c_str());
    }

    // Shared fixtures built once by fixtures(). ok tells whether the openssl command made them,
    // and drive is the folder the library resolves program paths into. top is a folder outside the
    // drive, used for scratch files.
    const Fixtures& f = fixtures();
    // Stays 0 when SetUp fails, and 0 is one of the values match rejects as an unknown handle.
    int32_t handle = 0;
};

// Reads one field of the Linux /proc/self/status, such as VmRSS or VmHWM, whose values are in kB.
// The prefix includes the colon, so a longer field name that begins the same way does not match.
// atol skips the blanks after the colon and stops at " kB". The result is -1 when the field is
// absent.
long statusKb(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string want = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.compare(0, want.size(), want) == 0) return std::atol(line.c_str() + want.size());
    return -1;
}

// All calls run before any expectation so the standard streams can stay redirected for the whole
// batch. The cases that pair two faults fix the order of the checks. A broken key with an empty
// password gives -6, not -2. An empty password before a key of another kind gives -2, not -1. A
// wrong RFC before the dates gives -4, not -5. Traced through every pair, the order is -3
// (certificate), -6 (key file), -2, -7, -1, -8, -4, -5, and 0 when all pass.
TEST_F(VirtualXml, AnswersTheFirstCheckThatFails)
{
    struct Case {
        const char* what;
        std::string rfc, cer, key, password;
        int32_t code;
        std::string cwd = {};   // the process's current folder during the call, when given
    };
    // A and K are the matching RSA pair; W and P are the RFC and password that this pair passes
    // with.
    const std::string A = at("a.cer"), K = at("a.key"), W = kRfc, P = kPass;
    const std::string enie = "a\xF1&010101ab1";   // "añ&010101ab1" in Windows-1252
    // The fixtures' CerKey folder, where the program-path cases find the pair under names such as
    // AAA.CER and aaa.key in mixed case. It is also used as a current folder.
    const std::string cerKey = f.drive + "/Tarvelon/Empr0000/Nomina/CerKey";
    // By these cases, several path forms resolve below f.drive without regard to case: a drive
    // letter, a leading backslash, either slash, and ".." through a missing folder. Bare and
    // relative names resolve from the current folder, even one outside the drive, while an
    // absolute host path outside the drive gives -3.
    const std::vector<Case> cases = {
        {"an RSA certificate, its key, the password and the RFC", W, A, K, P, 0},
        {"an EC certificate and its key", "EEE010101EEE", at("ec.cer"), at("ec.key"), P, 0},
        {"the RFC in lower case with blanks around", "  aaa010101aaa ", A, K, P, 0},
        {"the certificate through a symbolic link", W, at("link.cer"), K, P, 0},

        {"no certificate file", W, at("nada.cer"), K, P, -3},
        {"an empty certificate file", W, at("empty.cer"), K, P, -3},
        {"half a certificate", W, at("cut.cer"), K, P, -3},
        {"a byte after the certificate", W, at("tail.cer"), K, P, -3},
        {"the certificate padded past 1 MiB", W, at("big.cer"), K, P, -3},
        {"a PEM certificate", W, at("a-cer.pem"), K, P, -3},
        {"a folder as certificate", W, at("folder.cer"), K, P, -3},
        {"a FIFO as certificate", W, at("fifo.cer"), K, P, -3},
        {"a device as certificate", W, at("zero.cer"), K, P, -3},
        {"the key as certificate", W, K, K, P, -3},
        {"neither file there", W, at("nada.cer"), at("nada.key"), "", -3},

        {"no key file", W, A, at("nada.key"), P, -6},
        {"an empty key file", W, A, at("empty.key"), P, -6},
        {"half a key", W, A, at("cut.key"), P, -6},
        {"a byte after the key", W, A, at("tail.key"), P, -6},
        {"the key padded past 1 MiB", W, A, at("big.key"), P, -6},
        {"an encrypted PEM key", W, A, at("a-key.pem"), P, -6},
        {"an unencrypted PKCS#8 key", W, A, at("a-plain.key"), P, -6},
        {"a folder as key", W, A, at("folder.key"), P, -6},
        {"a FIFO as key", W, A, at("fifo.key"), P, -6},
        {"the certificate as key", W, A, A, P, -6},
        {"a broken key before an empty password", W, A, at("cut.key"), "", -6},

        {"an empty password", W, A, K, "", -2},
        {"an empty password before a key of another kind", W, A, at("ec.key"), "", -2},

        {"a wrong password", W, A, K, "clave124", -7},
        {"the password with a leading blank", W, A, K, " clave123", -7},
        {"a wrong password before a key of another kind", W, A, at("ec.key"), "otra", -7},

        {"an old key: PBE-MD5-DES", W, A, at("a-md5des.key"), P, 0},
        {"an old key: PBE-SHA1-RC2-40", W, A, at("a-rc2.key"), P, 0},
        {"an old key: PBES2 des3 with hmacWithSHA1", W, A, at("a-des3.key"), P, 0},
        {"an old key with a wrong password", W, A, at("a-rc2.key"), "clave12", -7},

        {"a UTF-8 password given in Windows-1252", W, A, at("a-utf8pw.key"), kPass1252, 0},
        {"a UTF-8 password given as UTF-8", W, A, at("a-utf8pw.key"), kPassUtf8, 0},
        {"a Windows-1252 password given as such", W, A, at("a-1252pw.key"), kPass1252, 0},
        {"a non-ASCII password less its last letter", W, A, at("a-utf8pw.key"), "contrase\xF1", -7},

        {"an RSA certificate with an EC key", W, A, at("ec.key"), P, -1},
        {"an EC certificate with an RSA key", "EEE010101EEE", at("ec.cer"), K, P, -1},
        {"keys of other kinds before a wrong RFC", "XXX010101XXX", A, at("ec.key"), P, -1},

        {"another RSA key", W, A, at("b.key"), P, -8},
        {"another key before a wrong RFC", "XXX010101XXX", A, at("b.key"), P, -8},
        {"its key with the prime p altered", W, A, at("a-p.key"), P, -8},
        {"its key with the exponent d altered", W, A, at("a-d.key"), P, -8},
        {"its key with the CRT exponent dP altered", W, A, at("a-dp.key"), P, -8},
        {"its EC key with the private number altered", "EEE010101EEE", at("ec.cer"), at("ec-priv.key"), P, -8},
        {"an altered key before a wrong RFC", "XXX010101XXX", A, at("a-d.key"), P, -8},

        {"another RFC", "BBB010101BBB", A, K, P, -4},
        {"no RFC", "", A, K, P, -4},
        {"the RFC in a PrintableString", W, at("printable.cer"), K, P, 0},
        {"an RFC with Ñ and & (UTF8String)", enie, at("enie-utf8.cer"), K, P, 0},
        {"an RFC with Ñ and & (BMPString)", enie, at("enie-bmp.cer"), K, P, 0},
        {"an RFC with Ñ and & (T61String)", enie, at("enie-t61.cer"), K, P, 0},
        {"an RFC with Ñ given in upper case", "A\xD1&010101AB1", at("enie-utf8.cer"), K, P, 0},
        {"N in place of Ñ", "AN&010101AB1", at("enie-utf8.cer"), K, P, -4},
        {"the company's RFC of \"RFC / RFC\"", W, at("two.cer"), K, P, 0},
        {"the representative's RFC of \"RFC / RFC\"", "REPR010101AB1", at("two.cer"), K, P, -4},
        {"the whole \"RFC / RFC\"", "AAA010101AAA / REPR010101AB1", at("two.cer"), K, P, -4},
        {"the RFC only in serialNumber", W, at("norfc.cer"), K, P, -4},
        {"an RFC held in lower case", W, at("lower.cer"), K, P, 0},
        {"a certificate from a CA: its subject's RFC", W, at("byca.cer"), K, P, 0},
        {"a certificate from a CA: the issuer's RFC", "CCC010101CCC", at("byca.cer"), K, P, -4},

        {"an expired certificate", W, at("expired.cer"), K, P, -5},
        {"a certificate not valid yet", W, at("future.cer"), K, P, -5},
        {"a wrong RFC before the dates", "BBB010101BBB", at("expired.cer"), K, P, -4},

        {"program paths with drive letter, in another case", W, "C:\\TARVELON\\EMPR0000\\NOMINA\\CERKEY\\AAA.CER",
         "C:\\TARVELON\\EMPR0000\\NOMINA\\CERKEY\\AAA.KEY", P, 0},
        {"program paths from the root, lower case", W, "\\tarvelon\\empr0000\\nomina\\cerkey\\aaa.cer",
         "\\tarvelon\\empr0000\\nomina\\cerkey\\aaa.key", P, 0},
        {"program paths with slashes", W, "c:/Tarvelon/Empr0000/Nomina/CerKey/Aaa.Cer",
         "c:/Tarvelon/Empr0000/Nomina/CerKey/Aaa.Key", P, 0},
        {"a folder \"AÑO\" in Windows-1252 for the host's \"Año\"", W, "\\TARVELON\\A\xD1O\\AAA.CER",
         "C:\\Tarvelon\\a\xF1o\\aaa.key", P, 0},
        {"host paths below the drive", W, f.drive + "/Tarvelon/A\xC3\xB1o/aaa.cer", cerKey + "/Aaa.Key", P, 0},
        {"a path through a missing folder and back", W, "\\TARVELON\\NADA\\..\\EMPR0000\\NOMINA\\CERKEY\\AAA.CER",
         "\\TARVELON\\EMPR0000\\NOMINA\\CERKEY\\AAA.KEY", P, 0},
        {"relative paths from the current folder", W, "CerKey\\AAA.CER", "cerkey/aaa.key", P, 0,
         f.drive + "/Tarvelon/Empr0000/Nomina"},
        {"bare names in the current folder", W, "AAA.CER", "aaa.key", P, 0, cerKey},
        {"bare names in another folder", W, "AAA.CER", "aaa.key", P, -3, f.drive + "/Tarvelon"},
        {"a key path naming no file", W, "\\TARVELON\\EMPR0000\\NOMINA\\CERKEY\\AAA.CER", "C:\\TARVELON\\NADA.KEY",
         P, -6},
        {"a host path outside the drive", W, f.top + "/fuera.cer", K, P, -3},
        {"a bare name in a current folder outside the drive", W, "fuera.cer", K, P, 0, f.top},
    };

    // Every call with the process's standard output and error going into a
    // file, which stays empty.
    const fs::path here = fs::current_path();
    const std::string printed = f.top + "/printed";
    // O_TRUNC empties any earlier output, so an empty file afterwards means nothing was written
    // during these calls.
    const int sink = ::open(printed.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(sink, 0);
    // Flushing before the descriptors are swapped keeps text the test buffered earlier out of the
    // sink; dup keeps the real streams so they can be put back.
    fflush(stdout);
    fflush(stderr);
    const int savedOut = ::dup(1), savedErr = ::dup(2);
    ::dup2(sink, 1);
    ::dup2(sink, 2);
    // A call that waits for a writer of a FIFO is freed after 20 s, and told.
    std::atomic<bool> done{false}, freed{false};
    // The watchdog first waits up to 200 × 100 ms = 20 s, ending early once done is set. Then,
    // every 100 ms while calls still run, it opens each FIFO for writing without blocking. Such an
    // open succeeds only if a reader has the FIFO open, so success means a check is stuck on it.
    // Opening and closing gives that reader end-of-file and frees it, and freed records that this
    // happened.
    std::thread watchdog([&] {
        for (int i = 0; i < 200 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        while (!done) {
            for (const char* fifo : {"fifo.cer", "fifo.key"}) {
                const int fd = ::open(at(fifo).c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    freed = true;
                    ::close(fd);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    std::vector<int32_t> got;
    for (const auto& c : cases) {
        // The folder changes only for cases that name one and is restored after every call, since
        // bare and relative names in later cases resolve against it.
        if (!c.cwd.empty()) fs::current_path(c.cwd);
        got.push_back(match(c.rfc, c.cer, c.key, c.password));
        fs::current_path(here);
    }
    // Set before join, or the watchdog's loops would never end.
    done = true;
    watchdog.join();
    // Flushed into the sink before the streams are restored, so anything the library printed
    // through stdio is counted by the check on printed.
    fflush(stdout);
    fflush(stderr);
    ::dup2(savedOut, 1);
    ::dup2(savedErr, 2);
    ::close(savedOut);
    ::close(savedErr);
    ::close(sink);

    // Compared only after the streams are restored, so failure messages reach the real output.
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(got[i], cases[i].code) << cases[i].what;
    EXPECT_EQ(readFile(printed), "");
    EXPECT_FALSE(freed) << "a call waited for a FIFO's writer";
}

// Checks the fixtures with the openssl command instead of the library. This shows that the -8
// cases come from keys that decrypt and carry the right public key, yet fail openssl's key check.
TEST_F(VirtualXml, TheAlteredKeysOpenButOpensslRefusesThem)
{
    // The fixtures are what they claim, read by the openssl command: each key
    // opens with the password and shows its certificate's public key, and
    // only the unaltered ones pass openssl's key check.
    struct Case { const char* key; const char* cer; bool sound; };
    for (const Case c : {Case{"a.key", "a.cer", true}, Case{"ec.key", "ec.cer", true}, Case{"a-p.key", "a.cer", false},
                         Case{"a-d.key", "a.cer", false}, Case{"a-dp.key", "a.cer", false},
                         Case{"ec-priv.key", "ec.cer", false}}) {
        // Shared start of both commands: decrypts the DER PKCS#8 key with the password.
        const std::vector<std::string> open{"openssl", "pkey", "-inform", "DER", "-in", at(c.key), "-passin",
                                            std::string("pass:") + kPass};
        std::string keyPublic, cerPublicDer;
        std::vector<std::string> pub = open;
        // Prints the key's public half as DER, so it can be compared byte for byte with the
        // certificate's.
        pub.insert(pub.end(), {"-pubout", "-outform", "DER"});
        ASSERT_TRUE(spawn(pub, {}, &keyPublic)) << c.key;
        // The certificate's public key comes out as PEM, so a second pkey re-encodes it as DER in
        // the same form as keyPublic.
        ASSERT_TRUE(spawn({"sh", "-c", "openssl x509 -inform DER -in '" + at(c.cer) + "' -noout -pubkey | "
                                       "openssl pkey -pubin -pubout -outform DER"},
                          {}, &cerPublicDer));
        EXPECT_EQ(keyPublic, cerPublicDer) << c.key << ": the certificate's public key";
        std::vector<std::string> check = open;
        check.insert(check.end(), {"-check", "-noout"});
        // Expected to succeed only for the keys marked sound.
        EXPECT_EQ(spawn(check), c.sound) << c.key;
    }
}

// Each make gives a handle above the last one, and an empty version text is accepted while null is
// not. Handles never issued are refused as unknown: 0, negatives, the extremes, and one far past
// the last. The calls with all texts null also get VIRTUALXML_UNKNOWN_HANDLE, so the handle is
// checked before the texts.
TEST_F(VirtualXml, HandlesAndMissingTexts)
{
    const auto& lib = library();
    const int32_t second = lib.make("4.0"), third = lib.make("");
    EXPECT_GT(second, handle);
    EXPECT_GT(third, second);
    EXPECT_EQ(lib.make(nullptr), VIRTUALXML_NULL_ARGUMENT);

    const std::string A = at("a.cer"), K = at("a.key");
    for (const int32_t h : {handle, second, third}) EXPECT_EQ(lib.match(h, kRfc, A.c_str(), K.c_str(), kPass), 0) << h;
    for (const int32_t h : {0, -1, INT32_MIN, third + 1000, INT32_MAX}) {
        EXPECT_EQ(lib.match(h, kRfc, A.c_str(), K.c_str(), kPass), VIRTUALXML_UNKNOWN_HANDLE) << h;
        EXPECT_EQ(lib.match(h, nullptr, nullptr, nullptr, nullptr), VIRTUALXML_UNKNOWN_HANDLE) << h;
    }
    // With a valid handle, each null text alone gives VIRTUALXML_NULL_ARGUMENT.
    EXPECT_EQ(lib.match(handle, nullptr, A.c_str(), K.c_str(), kPass), VIRTUALXML_NULL_ARGUMENT);
    EXPECT_EQ(lib.match(handle, kRfc, nullptr, K.c_str(), kPass), VIRTUALXML_NULL_ARGUMENT);
    EXPECT_EQ(lib.match(handle, kRfc, A.c_str(), nullptr, kPass), VIRTUALXML_NULL_ARGUMENT);
    EXPECT_EQ(lib.match(handle, kRfc, A.c_str(), K.c_str(), nullptr), VIRTUALXML_NULL_ARGUMENT);
}

// With TARVELON_DRIVE unset, program paths resolve below $HOME/.local/share/tarvelon/c, so
// C:\TARVELON\SELLO.CER finds TARVELON/Sello.cer whatever the case. Back with the old HOME, the
// same paths name no file, so the check gives -3.
TEST_F(VirtualXml, WithoutTarvelonDriveTheDriveIsBelowHome)
{
    const std::string home = f.top + "/home";
    writeFile(home + "/.local/share/tarvelon/c/TARVELON/Sello.cer", readFile(at("a.cer")));
    writeFile(home + "/.local/share/tarvelon/c/TARVELON/Sello.key", readFile(at("a.key")));
    // getenv may return null; a missing HOME is then put back as an empty value.
    const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    unsetenv("TARVELON_DRIVE");
    setenv("HOME", home.c_str(), 1);
    EXPECT_EQ(match(kRfc, "C:\\TARVELON\\SELLO.CER", "\\TARVELON\\SELLO.KEY", kPass), 0);
    setenv("HOME", oldHome.c_str(), 1);
    EXPECT_EQ(match(kRfc, "C:\\TARVELON\\SELLO.CER", "\\TARVELON\\SELLO.KEY", kPass), -3);
}

// 256u << 20 is 256 MiB. resize_file extends the file without writing, so it is sparse and costs
// no disk. Both files must be refused by size (-3 and -6, as for the 1 MiB fixtures) without being
// read. VmHWM, the peak resident size, may grow by less than 32 × 1024 kB = 32 MiB.
TEST_F(VirtualXml, ALargeFileIsNeverRead)
{
    // Sparse files of 256 MiB that begin with the certificate and the key.
    for (const char* ext : {".cer", ".key"}) {
        writeFile(at(std::string("huge") + ext), readFile(at(std::string("a") + ext)));
        fs::resize_file(at(std::string("huge") + ext), 256u << 20);
    }
    const long before = statusKb("VmHWM");
    EXPECT_EQ(match(kRfc, at("huge.cer"), at("a.key"), kPass), -3);
    EXPECT_EQ(match(kRfc, at("a.cer"), at("huge.key"), kPass), -6);
    EXPECT_LT(statusKb("VmHWM") - before, 32 * 1024) << "peak resident memory grew, in kB";
}

// Old key encryptions need the legacy provider; without it (OPENSSL_MODULES
// naming an empty folder) they fail to open and the rest works. Each check in
// a process of its own, the library loaded fresh.
TEST_F(VirtualXml, OldKeysWithoutTheLegacyProvider)
{
    // OPENSSL_MODULES names this empty folder, so no provider module can be loaded from it.
    const std::string empty = f.top + "/no-modules";
    fs::create_directories(empty);
    struct Case { const char* what; std::string key, rfc; bool legacy; int32_t code; };
    // Without the legacy provider, the RC2 and single DES keys fail as if the password were wrong
    // (-7). Triple DES and AES keys still open, and the later RFC check still runs (-4).
    for (const auto& c : {
             Case{"RC2 with the legacy provider", "a-rc2.key", kRfc, true, 0},
             Case{"RC2 without it", "a-rc2.key", kRfc, false, -7},
             Case{"single DES without it", "a-md5des.key", kRfc, false, -7},
             Case{"triple DES without it", "a-des3.key", kRfc, false, 0},
             Case{"AES without it", "a.key", kRfc, false, 0},
             Case{"AES without it, another RFC", "a.key", "BBB010101BBB", false, -4},
         }) {
        std::vector<std::string> env{"TARVELON_DRIVE=" + f.drive};
        if (!c.legacy) env.push_back("OPENSSL_MODULES=" + empty);
        std::string out, err;
        // A fresh process loads the library anew, so each case gets its own provider set. Its
        // output must be the code and a line break, with nothing on standard error.
        EXPECT_TRUE(spawn({VIRTUALXML_CALL, VIRTUALXML_DLL, c.rfc, at("a.cer"), at(c.key), kPass}, env, &out, &err))
            << c.what;
        EXPECT_EQ(out, std::to_string(c.code) + "\n") << c.what;
        EXPECT_EQ(err, "") << c.what;
    }
}

// The library's providers stay in its own context: after a check of an old
// key, the process's default context still loads its default provider by
// itself, and the launcher's HTTPS downloads still check certificates.
TEST_F(VirtualXml, LeavesTheProcessDefaultContextAlone)
{
    // Reading the RC2 key needs the legacy provider, so the library has loaded it; nullptr asks
    // about the process's default context, where it must not be available.
    ASSERT_EQ(match(kRfc, at("a.cer"), at("a-rc2.key"), kPass), 0);
    EXPECT_FALSE(OSSL_PROVIDER_available(nullptr, "legacy"));

    os::setDriveRoot(f.top + "/downloads");
    os::init();
    // Certificates from a CA of the test's own, under top/https.
    ostest::TestCertificates certs(f.top + "/https");
    ASSERT_TRUE(certs.ok);
    ostest::HttpsServer server(certs, {{"/pub/file.bin", {200, "contenido", "", -1}}});
    ASSERT_TRUE(server.ok()) << "TLS fails in this process: its default context has no default provider";
    const std::string url = "https://127.0.0.1:" + std::to_string(server.port()) + "/pub/file.bin";
    setenv("TARVELON_CA_FILE", certs.caFile.c_str(), 1);
    // "\file.bin" is a program path under the drive root set above, so the file lands in
    // top/downloads.
    EXPECT_EQ(os::downloadFile(url, "\\file.bin"), 0);
    EXPECT_EQ(readFile(f.top + "/downloads/file.bin"), "contenido");
    unsetenv("TARVELON_CA_FILE");
    // Without TARVELON_CA_FILE the test CA is not trusted, so the download must fail; this shows
    // certificates are still being checked.
    EXPECT_NE(os::downloadFile(url, "\\other.bin"), 0) << "a server the system does not trust";
}

TEST_F(VirtualXml, ResidentMemoryStaysFlatOverManyChecks)
{
#if defined(__SANITIZE_ADDRESS__)
    // Skipped because the sanitizer keeps freed memory in quarantine and its leak check already
    // covers this build.
    GTEST_SKIP() << "the sanitizer keeps freed memory in quarantine; its leak check covers this build";
#endif
    const std::string A = at("a.cer");
    struct Call { std::string cer, key, password, rfc; };
    // The ten calls reach every result of the check, so a leak on any path adds up over the
    // rounds.
    const std::vector<Call> mix = {
        {A, at("a.key"), kPass, kRfc},               // 0
        {A, at("a-rc2.key"), kPass, kRfc},           // 0, the legacy provider
        {A, at("a-utf8pw.key"), kPass1252, kRfc},    // 0 at the second try
        {A, at("a.key"), "otra", kRfc},              // -7
        {A, at("b.key"), kPass, kRfc},               // -8
        {A, at("ec.key"), kPass, kRfc},              // -1
        {at("enie-bmp.cer"), at("a.key"), kPass, "BBB010101BBB"},   // -4
        {at("expired.cer"), at("a.key"), kPass, kRfc},              // -5
        {at("tail.cer"), at("a.key"), kPass, kRfc},                 // -3
        {A, at("a-plain.key"), kPass, kRfc},                        // -6
    };
    auto round = [&](int n) {
        for (int i = 0; i < n; ++i) {
            // Cycles through the mix: call i uses entry i % 10, so 1000 calls are 100 passes over
            // each entry.
            const Call& c = mix[std::size_t(i) % mix.size()];
            match(c.rfc, c.cer, c.key, c.password);
        }
    };
    // 100 warm-up calls let one-time allocations settle before the baseline is read.
    round(100);
    const long before = statusKb("VmRSS");
    round(1000);
    const long after = statusKb("VmRSS");
    ASSERT_GT(before, 0);
    // A certificate left behind by the checks that reach the key comes to
    // more than 1 MB; the same calls without a leak stay well below 100 kB.
    EXPECT_LT(after - before, 512) << "resident memory grew, in kB, over 1000 checks";
}

}  // namespace
