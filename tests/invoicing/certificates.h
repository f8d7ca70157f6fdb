// Certificates and keys made by the openssl command for the invoicing
// library's checks: made once for the process, below a drive root of their own.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/pem.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace certfx {

namespace fs = std::filesystem;

// Runs a program with extra environment entries ("NAME=value"); its standard
// output into *out when given, else thrown away with its errors. True when it
// exits with 0.
inline bool spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {},
           std::string* out = nullptr, std::string* err = nullptr)
{
    char outName[] = "/tmp/virtualxml_out_XXXXXX";
    char errName[] = "/tmp/virtualxml_err_XXXXXX";
    // The output and error files are made with mkstemp, and the child's descriptors 1 and 2 are
    // duplicated onto them.
    const int outFd = ::mkstemp(outName);
    const int errFd = ::mkstemp(errName);
    std::vector<char*> argv;
    // posix_spawnp takes char* arguments. The strings are not changed through these pointers.
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The extra entries are placed ahead of the whole inherited environment.
    std::vector<std::string> envText(extraEnv);
    for (char** e = environ; *e; ++e) envText.push_back(*e);
    std::vector<char*> envp;
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Standard input comes from /dev/null, so the program cannot wait for typed input.
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, outFd, 1);
    posix_spawn_file_actions_adddup2(&fa, errFd, 2);
    pid_t pid = 0;
    int status = -1;
    // posix_spawnp searches PATH for argv[0], such as "openssl".
    const bool started = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&fa);
    // When the spawn fails, status stays -1 and the function returns false.
    if (started) ::waitpid(pid, &status, 0);
    auto slurp = [](const char* name) {
        std::ifstream in(name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    // Both files are read before their descriptors are closed and the files unlinked.
    if (out) *out = slurp(outName);
    if (err) *err = slurp(errName);
    ::close(outFd);
    ::close(errFd);
    ::unlink(outName);
    ::unlink(errName);
    return started && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeFile(const std::string& path, const std::string& bytes)
{
    // Missing parent folders are created before the file is written.
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The password of the enciphered keys, except a-utf8pw.key and a-1252pw.key.
inline const char* const kPass = "clave123";
inline const char* const kPassUtf8 = "contrase\xC3\xB1" "a";   // "contraseña" as UTF-8
inline const char* const kPass1252 = "contrase\xF1" "a";       // the same in Windows-1252
// The RFC that the certificates' subjects carry.
inline const char* const kRfc = "AAA010101AAA";

// The fixture files, made once for the process below the drive root, whose
// host paths the cases pass as they are (a path below the drive root, as the
// launcher's file chooser gives).
struct Fixtures {
    // top is the mkdtemp folder, drive is top/c and dir is drive/fx, where the fixture files go.
    std::string top, drive, dir;
    // ok is true only when make produced every file.
    bool ok = false;

    std::string at(const std::string& name) const { return dir + "/" + name; }

    Fixtures()
    {
        char tmpl[] = "/tmp/virtualxml_test_XXXXXX";
        // When mkdtemp fails, the fixtures are left with ok false and no folders.
        if (!::mkdtemp(tmpl)) return;
        top = tmpl;
        drive = top + "/c";
        dir = drive + "/fx";
        fs::create_directories(dir);
        ok = make();
    }
    ~Fixtures()
    {
        std::error_code ec;
        fs::remove_all(top, ec);
    }

    bool openssl(std::vector<std::string> args)
    {
        // The program name is put in front, and the command succeeds only on exit code 0.
        args.insert(args.begin(), "openssl");
        return spawn(args);
    }
    bool key(const std::string& name, const std::vector<std::string>& how)
    {
        // genpkey writes the key as PEM without a password.
        std::vector<std::string> a{"genpkey", "-out", at(name)};
        a.insert(a.end(), how.begin(), how.end());
        return openssl(a);
    }
    // A self-signed DER certificate; conf picks the string types of the subject.
    bool cert(const std::string& name, const std::string& keyPem, const std::string& subject,
              const std::string& conf = "utf8.cnf")
    {
        // -utf8 reads the subject as UTF-8, and the string_mask in conf decides how it is encoded.
        // The certificate is valid for 30 days and written as DER.
        return openssl({"req", "-new", "-x509", "-key", at(keyPem), "-utf8", "-config", top + "/" + conf,
                        "-subj", subject, "-days", "30", "-outform", "DER", "-out", at(name)});
    }
    bool pkcs8(const std::string& name, const std::string& keyPem, std::vector<std::string> how)
    {
        std::vector<std::string> a{"pkcs8", "-topk8", "-in", at(keyPem), "-out", at(name)};
        a.insert(a.end(), how.begin(), how.end());
        return openssl(a);
    }
    // A certificate of the key a.pem valid between the two dates, by the CA command.
    bool dated(const std::string& name, const std::string& from, const std::string& to)
    {
        // A fresh CA database is set up for each call: an empty index, serial 01, and a policy in
        // which commonName is optional.
        const std::string ca = top + "/ca";
        fs::create_directories(ca);
        writeFile(ca + "/index.txt", "");
        writeFile(ca + "/serial", "01\n");
        writeFile(ca + "/ca.cnf", "[ca]\ndefault_ca=d\n[d]\ndatabase=" + ca + "/index.txt\nnew_certs_dir=" + ca +
                                      "\nserial=" + ca + "/serial\ndefault_md=sha256\npolicy=p\nunique_subject=no\n"
                                      "[p]\ncommonName=optional\n");
        // The request, the self-signed issue and the DER conversion are joined by &&, so the first
        // step that fails stops the rest. -preserveDN keeps the subject in the request's order.
        // The dates take the form 20000101000000Z.
        return openssl({"req", "-new", "-key", at("a.pem"), "-utf8", "-config", top + "/utf8.cnf", "-subj",
                        "/CN=EMPRESA PRUEBA/x500UniqueIdentifier=" + std::string(kRfc), "-out", ca + "/r.csr"}) &&
               openssl({"ca", "-batch", "-config", ca + "/ca.cnf", "-selfsign", "-keyfile", at("a.pem"), "-in",
                        ca + "/r.csr", "-startdate", from, "-enddate", to, "-preserveDN", "-notext", "-out",
                        ca + "/x.pem"}) &&
               openssl({"x509", "-in", ca + "/x.pem", "-outform", "DER", "-out", at(name)});
    }

    // The key of the PEM file with one of its numbers (an OSSL_PKEY_PARAM name)
    // two more, enciphered as the good keys are: a key that still opens with
    // the password and still shows the certificate's public key.
    bool damaged(const std::string& name, const std::string& keyPem, const char* number)
    {
        std::FILE* in = std::fopen(at(keyPem).c_str(), "r");
        if (!in) return false;
        // The PEM key is read without a password callback, since genpkey wrote it unenciphered.
        EVP_PKEY* key = PEM_read_PrivateKey(in, nullptr, nullptr, nullptr);
        std::fclose(in);
        OSSL_PARAM* params = nullptr;
        EVP_PKEY* altered = nullptr;
        // Every number of the key pair is exported into params.
        bool ok = key && EVP_PKEY_todata(key, EVP_PKEY_KEYPAIR, &params) == 1;
        // When the named number is not among them, the key is not made.
        if (OSSL_PARAM* p = ok ? OSSL_PARAM_locate(params, number) : nullptr) {
            BIGNUM* v = nullptr;
            // 2 is added to the number, so an RSA factor p, for example, becomes p + 2.
            ok = OSSL_PARAM_get_BN(p, &v) == 1 && BN_add_word(v, 2) == 1 && OSSL_PARAM_set_BN(p, v) == 1;
            BN_free(v);
        } else {
            ok = false;
        }
        EVP_PKEY_CTX* c = ok ? EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr) : nullptr;
        // The altered key is rebuilt from the changed numbers through a context made from the
        // original key.
        ok = c && EVP_PKEY_fromdata_init(c) == 1 && EVP_PKEY_fromdata(c, &altered, EVP_PKEY_KEYPAIR, params) == 1;
        if (BIO* out = ok ? BIO_new_file(at(name).c_str(), "wb") : nullptr) {
            // The key is written as PKCS#8 enciphered with AES-256-CBC and kPass, matching the
            // cipher of the aes option in make.
            ok = i2d_PKCS8PrivateKey_bio(out, altered, EVP_aes_256_cbc(), const_cast<char*>(kPass),
                                         int(std::strlen(kPass)), nullptr, nullptr) == 1;
            BIO_free(out);
        } else {
            ok = false;
        }
        // Everything is freed on every path. The OpenSSL free functions accept null pointers.
        EVP_PKEY_free(altered);
        EVP_PKEY_CTX_free(c);
        OSSL_PARAM_free(params);
        EVP_PKEY_free(key);
        return ok;
    }

    bool make()
    {
        // Three request configs are written: the utf8only mask into utf8.cnf, pkix into pkix.cnf
        // and nombstr into nombstr.cnf. The certificate names below, printable, bmp and t61,
        // follow the string types these masks lead openssl to use.
        for (const char* mask : {"utf8only", "pkix", "nombstr"})
            writeFile(top + "/" + (std::string(mask) == "utf8only" ? "utf8" : mask) + ".cnf",
                      std::string("[req]\ndistinguished_name=dn\nstring_mask=") + mask + "\n[dn]\n");
        // The 1252 password is written with a newline, because file: passwords are read as their
        // first line.
        writeFile(top + "/pw1252", std::string(kPass1252) + "\n");
        const std::vector<std::string> rsa{"-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:1024"};
        const std::vector<std::string> ec{"-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256"};
        // Good keys are DER PKCS#8 under PBES2 with AES-256 and kPass.
        const std::vector<std::string> aes{"-outform", "DER", "-v2", "aes256", "-passout", std::string("pass:") + kPass};
        // The old PBE schemes need the legacy provider. The default provider is kept alongside it.
        const std::vector<std::string> legacy{"-provider", "legacy", "-provider", "default"};
        // The RFC appears both as x500UniqueIdentifier and as serialNumber.
        const std::string rfcSubject = "/CN=EMPRESA PRUEBA/x500UniqueIdentifier=" + std::string(kRfc) +
                                       "/serialNumber=" + kRfc;
        const std::string enie = "/CN=EMPRESA PRUEBA/x500UniqueIdentifier=A\xC3\x91&010101AB1";   // "AÑ&010101AB1"
        // The steps are joined by &&, so the first one that fails stops the rest and make returns
        // false.
        bool good = key("a.pem", rsa) && key("b.pem", rsa) && key("ca.pem", rsa) && key("ec.pem", ec) &&
                    cert("a.cer", "a.pem", rfcSubject) &&
                    cert("ec.cer", "ec.pem", "/CN=EMPRESA EC/x500UniqueIdentifier=EEE010101EEE") &&
                    cert("printable.cer", "a.pem", rfcSubject, "pkix.cnf") &&
                    cert("enie-utf8.cer", "a.pem", enie) && cert("enie-bmp.cer", "a.pem", enie, "pkix.cnf") &&
                    cert("enie-t61.cer", "a.pem", enie, "nombstr.cnf") &&
                    cert("two.cer", "a.pem", "/CN=EMPRESA PRUEBA/x500UniqueIdentifier=AAA010101AAA \\/ REPR010101AB1") &&
                    cert("norfc.cer", "a.pem", "/CN=SIN RFC/serialNumber=AAA010101AAA") &&
                    cert("lower.cer", "a.pem", "/CN=EMPRESA PRUEBA/x500UniqueIdentifier=aaa010101aaa") &&
                    // A certificate of a.pem from a CA whose own x500UniqueIdentifier is another.
                    openssl({"req", "-new", "-x509", "-key", at("ca.pem"), "-config", top + "/utf8.cnf", "-subj",
                             "/CN=CA DE PRUEBA/x500UniqueIdentifier=CCC010101CCC", "-days", "30", "-out",
                             top + "/ca.crt"}) &&
                    openssl({"req", "-new", "-key", at("a.pem"), "-config", top + "/utf8.cnf", "-subj",
                             "/CN=EMPRESA PRUEBA/x500UniqueIdentifier=AAA010101AAA", "-out", top + "/byca.csr"}) &&
                    openssl({"x509", "-req", "-in", top + "/byca.csr", "-CA", top + "/ca.crt", "-CAkey", at("ca.pem"),
                             "-set_serial", "7", "-days", "30", "-outform", "DER", "-out", at("byca.cer")}) &&
                    dated("expired.cer", "20000101000000Z", "20010101000000Z") &&
                    dated("future.cer", "20990101000000Z", "21000101000000Z") &&
                    openssl({"x509", "-inform", "DER", "-in", at("a.cer"), "-out", at("a-cer.pem")}) &&
                    pkcs8("a.key", "a.pem", aes) && pkcs8("b.key", "b.pem", aes) && pkcs8("ec.key", "ec.pem", aes) &&
                    damaged("a-p.key", "a.pem", OSSL_PKEY_PARAM_RSA_FACTOR1) &&
                    damaged("a-d.key", "a.pem", OSSL_PKEY_PARAM_RSA_D) &&
                    damaged("a-dp.key", "a.pem", OSSL_PKEY_PARAM_RSA_EXPONENT1) &&
                    damaged("ec-priv.key", "ec.pem", OSSL_PKEY_PARAM_PRIV_KEY);
        if (!good) return false;
        // These two schemes take the legacy provider options as well.
        std::vector<std::string> md5des{"-outform", "DER", "-v1", "PBE-MD5-DES", "-passout", std::string("pass:") + kPass};
        md5des.insert(md5des.end(), legacy.begin(), legacy.end());
        std::vector<std::string> rc2{"-outform", "DER", "-v1", "PBE-SHA1-RC2-40", "-passout", std::string("pass:") + kPass};
        rc2.insert(rc2.end(), legacy.begin(), legacy.end());
        good = pkcs8("a-md5des.key", "a.pem", md5des) && pkcs8("a-rc2.key", "a.pem", rc2) &&
               pkcs8("a-des3.key", "a.pem",
                     {"-outform", "DER", "-v2", "des3", "-v2prf", "hmacWithSHA1", "-passout", std::string("pass:") + kPass}) &&
               pkcs8("a-utf8pw.key", "a.pem",
                     {"-outform", "DER", "-v2", "aes256", "-passout", std::string("pass:") + kPassUtf8}) &&
               pkcs8("a-1252pw.key", "a.pem", {"-outform", "DER", "-v2", "aes256", "-passout", "file:" + top + "/pw1252"}) &&
               pkcs8("a-plain.key", "a.pem", {"-outform", "DER", "-nocrypt"}) &&
               pkcs8("a-key.pem", "a.pem", {"-v2", "aes256", "-passout", std::string("pass:") + kPass});
        if (!good) return false;

        // Files that are not one DER object, or not a file.
        const std::string cer = readFile(at("a.cer")), k = readFile(at("a.key"));
        for (const auto& [ext, der] : {std::pair<std::string, std::string>{"cer", cer}, {"key", k}}) {
            writeFile(at("empty." + ext), "");
            // Half of the bytes, rounded down: a 1000-byte certificate, for example, is cut to
            // 500.
            writeFile(at("cut." + ext), der.substr(0, der.size() / 2));
            writeFile(at("tail." + ext), der + std::string(1, '\0'));
            // The padding brings the file to exactly (1 << 20) + 1 = 1048577 bytes, whatever the
            // size of the DER object.
            writeFile(at("big." + ext), der + std::string((1 << 20) + 1 - der.size(), '\0'));
            fs::create_directories(at("folder." + ext));
            // A named pipe that nothing writes to. Failing to make it fails the whole fixture.
            if (::mkfifo(at("fifo." + ext).c_str(), 0600) != 0) return false;
        }
        // zero.cer reads without end from /dev/zero, while link.cer is a symbolic link to a good
        // certificate.
        fs::create_symlink("/dev/zero", at("zero.cer"));
        fs::create_symlink(at("a.cer"), at("link.cer"));

        // The company folder as the launcher's save leaves it, a folder named
        // "Año" and a copy outside the drive.
        const std::string cerKey = drive + "/Tarvelon/Empr0000/Nomina/CerKey";
        // The names are mixed-case, as the launcher's save leaves them. "A\xC3\xB1o" is "Año" in
        // UTF-8. fuera.cer lies in top, outside the drive root.
        writeFile(cerKey + "/Aaa.Cer", cer);
        writeFile(cerKey + "/Aaa.Key", k);
        writeFile(drive + "/Tarvelon/A\xC3\xB1o/aaa.cer", cer);
        writeFile(drive + "/Tarvelon/A\xC3\xB1o/aaa.key", k);
        writeFile(top + "/fuera.cer", cer);
        return true;
    }
};

inline const Fixtures& fixtures()
{
    // The fixtures are built on the first call and then shared by every later one. They are
    // removed at process exit when the static is destroyed.
    static const Fixtures f;
    return f;
}

}  // namespace certfx
