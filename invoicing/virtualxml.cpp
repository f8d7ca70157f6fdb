// VirtualXML.dll: the certificate-and-key check (virtualxml.h says what it
// answers). A library of its own, loaded by the launcher at run time: it
// links nothing of the launcher, only OpenSSL's libcrypto, and exports only
// the C functions of virtualxml.h.
//
// Every cryptographic step runs in a library context of its own, with the
// default and the legacy providers loaded into it (the legacy one opens keys
// enciphered the old ways: DES, RC2, ...). Loading a provider into the
// process's default context would stop that context from loading its default
// provider by itself, and the TLS of the launcher's downloads would fail.
#define VIRTUALXML_API __attribute__((visibility("default")))
#include "invoicing/virtualxml.h"

#include "platform/base/cp1252.h"
#include "platform/base/drive.h"
#include "platform/base/fd.h"

#include <openssl/asn1.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string trimBlanks(std::string_view s)
{
    const std::size_t a = s.find_first_not_of(' ');
    if (a == std::string_view::npos) return {};
    return std::string(s.substr(a, s.find_last_not_of(' ') - a + 1));
}

// ---- program paths ------------------------------------------------------------
//
// The launcher's drive mapping (platform/base/drive.h) from the drive root
// that TARVELON_DRIVE names: this library links nothing of the launcher and
// knows no current folder of its own, so a relative path starts at the
// process's current folder.

std::string hostPath(const std::string& path)
{
    std::string root = base::defaultDriveRoot();
    std::vector<std::string> rel;
    const base::PathStart start = base::startOf(path, root);
    if (start.relative) {
        std::vector<char> cwd(PATH_MAX + 1);
        if (!::getcwd(cwd.data(), cwd.size())) return {};
        const std::string here = base::stripTrailingSlashes(cwd.data());
        if (base::isBelow(here, root)) rel = base::relativeTo(root, here);
        else root = here;   // outside the drive: names below the current folder only
    }
    base::applyComponents(root, rel, path, start.from, start.hostComponents);
    return base::join(root, rel);
}

// ---- the two files --------------------------------------------------------------

constexpr off_t kLargestFile = 1 << 20;

// The whole of a regular file of at most 1 MiB. Opened without waiting (a
// FIFO or a device is refused by its kind, never read), its size known
// before a byte is read.
bool readSmallFile(const std::string& host, std::string& out)
{
    const base::Fd file(host, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    const int fd = file.fd();
    if (fd < 0) return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kLargestFile;
    if (ok) {
        // One byte more than its size: a file that grows meanwhile is refused.
        out.assign(static_cast<std::size_t>(st.st_size) + 1, '\0');
        std::size_t got = 0;
        while (got < out.size()) {
            const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ok = n == 0;
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        if (got > static_cast<std::size_t>(st.st_size)) ok = false;
        out.resize(got);
    }
    return ok;
}

// ---- the cryptographic library ------------------------------------------------------

struct Free {
    void operator()(X509* p) const { X509_free(p); }
    void operator()(X509_SIG* p) const { X509_SIG_free(p); }
    void operator()(PKCS8_PRIV_KEY_INFO* p) const { PKCS8_PRIV_KEY_INFO_free(p); }
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
    void operator()(unsigned char* p) const { OPENSSL_free(p); }
};
template <class T> using Owned = std::unique_ptr<T, Free>;

// The library's own context, made at the first check and kept for the
// process. Without the legacy provider (not installed) the old key
// encryptions fail to open and everything else works.
OSSL_LIB_CTX* context()
{
    static OSSL_LIB_CTX* const ctx = [] {
        OSSL_LIB_CTX* c = OSSL_LIB_CTX_new();
        if (c && !OSSL_PROVIDER_load(c, "default")) {
            OSSL_LIB_CTX_free(c);
            return static_cast<OSSL_LIB_CTX*>(nullptr);
        }
        if (c) OSSL_PROVIDER_load(c, "legacy");
        return c;
    }();
    return ctx;
}

// Exactly one certificate, nothing after it, with a public key that can be read.
Owned<X509> certificateOf(const std::string& der, OSSL_LIB_CTX* ctx)
{
    X509* x = X509_new_ex(ctx, nullptr);
    if (!x) return nullptr;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
    if (!d2i_X509(&x, &p, static_cast<long>(der.size()))) return nullptr;   // d2i frees x
    Owned<X509> cert(x);
    if (p != reinterpret_cast<const unsigned char*>(der.data()) + der.size()) return nullptr;
    if (!X509_get0_pubkey(cert.get())) return nullptr;
    return cert;
}

// Exactly one EncryptedPrivateKeyInfo, nothing after it.
Owned<X509_SIG> encryptedKeyOf(const std::string& der)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
    Owned<X509_SIG> sig(d2i_X509_SIG(nullptr, &p, static_cast<long>(der.size())));
    if (sig && p != reinterpret_cast<const unsigned char*>(der.data()) + der.size()) sig.reset();
    return sig;
}

Owned<PKCS8_PRIV_KEY_INFO> opened(const X509_SIG* sig, const std::string& password, OSSL_LIB_CTX* ctx)
{
    if (password.size() > INT_MAX) return nullptr;
    return Owned<PKCS8_PRIV_KEY_INFO>(
        PKCS8_decrypt_ex(sig, password.data(), static_cast<int>(password.size()), ctx, nullptr));
}

// The first x500UniqueIdentifier of the subject as Windows-1252, from any of
// the string types (UTF8String, PrintableString, BMPString, T61String, ...);
// false when there is none or its value is no text.
bool subjectRfc(X509* cert, std::string& out)
{
    const X509_NAME* subject = X509_get_subject_name(cert);
    const int at = X509_NAME_get_index_by_NID(subject, NID_x500UniqueIdentifier, -1);
    if (at < 0) return false;
    const ASN1_STRING* value = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, at));
    if (!value) return false;
    unsigned char* utf8 = nullptr;
    const int n = ASN1_STRING_to_UTF8(&utf8, value);
    if (n < 0) return false;
    Owned<unsigned char> hold(utf8);
    out = base::utf8ToCp1252(std::string_view(reinterpret_cast<const char*>(utf8), static_cast<std::size_t>(n)));
    return true;
}

bool rfcMatches(X509* cert, const std::string& rfc)
{
    std::string held;
    if (!subjectRfc(cert, held)) return false;
    const std::string own = base::upper1252(trimBlanks(std::string_view(held).substr(0, held.find('/'))));
    return !own.empty() && own == base::upper1252(trimBlanks(rfc));
}

bool withinDates(X509* cert)
{
    return X509_cmp_current_time(X509_get0_notBefore(cert)) < 0 &&
           X509_cmp_current_time(X509_get0_notAfter(cert)) > 0;
}

// The private key's own numbers agree with each other and with its public
// half (for RSA: the primes make the modulus, d inverts e, the CRT values
// follow), as openssl's key check has them.
bool sound(EVP_PKEY* key, OSSL_LIB_CTX* ctx)
{
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> c(EVP_PKEY_CTX_new_from_pkey(ctx, key, nullptr),
                                                                  EVP_PKEY_CTX_free);
    return c && EVP_PKEY_check(c.get()) == 1;
}

// A test message signed with the private key verifies with the
// certificate's public key: the pair works for sealing documents.
bool signsForCertificate(EVP_PKEY* key, X509* cert, OSSL_LIB_CTX* ctx)
{
    static const unsigned char message[] = "VirtualXML: prueba de firma del certificado y la llave";
    const int kind = EVP_PKEY_get_base_id(key);
    // Ed25519 and Ed448 sign the message itself, without a digest.
    const char* digest = kind == EVP_PKEY_ED25519 || kind == EVP_PKEY_ED448 ? nullptr : "SHA256";
    using MdCtx = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;
    MdCtx sign(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    std::size_t length = 0;
    if (!sign || EVP_DigestSignInit_ex(sign.get(), nullptr, digest, ctx, nullptr, key, nullptr) != 1 ||
        EVP_DigestSign(sign.get(), nullptr, &length, message, sizeof message) != 1)
        return false;
    std::vector<unsigned char> signature(length);
    if (EVP_DigestSign(sign.get(), signature.data(), &length, message, sizeof message) != 1) return false;
    MdCtx verify(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    return verify &&
           EVP_DigestVerifyInit_ex(verify.get(), nullptr, digest, ctx, nullptr, X509_get0_pubkey(cert), nullptr) == 1 &&
           EVP_DigestVerify(verify.get(), signature.data(), length, message, sizeof message) == 1;
}

int32_t check(const char* rfc, const char* cerPath, const char* keyPath, const char* password)
{
    OSSL_LIB_CTX* ctx = context();
    if (!ctx) return VIRTUALXML_CANNOT_RUN;

    std::string bytes;
    Owned<X509> cert;
    if (readSmallFile(hostPath(cerPath), bytes)) cert = certificateOf(bytes, ctx);
    if (!cert) return VIRTUALXML_BAD_CER;

    Owned<X509_SIG> sealed;
    if (readSmallFile(hostPath(keyPath), bytes)) sealed = encryptedKeyOf(bytes);
    if (!sealed) return VIRTUALXML_BAD_KEY;

    const std::string pass = password;
    if (pass.empty()) return VIRTUALXML_EMPTY_PASSWORD;
    Owned<PKCS8_PRIV_KEY_INFO> info = opened(sealed.get(), pass, ctx);
    const bool plainAscii = std::all_of(pass.begin(), pass.end(), [](char c) { return (c & 0x80) == 0; });
    if (!info && !plainAscii) info = opened(sealed.get(), base::cp1252ToUtf8(pass), ctx);
    if (!info) return VIRTUALXML_WRONG_PASSWORD;
    Owned<EVP_PKEY> key(EVP_PKCS82PKEY_ex(info.get(), ctx, nullptr));
    if (!key) return VIRTUALXML_BAD_KEY;

    const EVP_PKEY* pub = X509_get0_pubkey(cert.get());
    if (EVP_PKEY_get_base_id(pub) != EVP_PKEY_get_base_id(key.get())) return VIRTUALXML_KIND_DIFFERS;
    if (EVP_PKEY_eq(pub, key.get()) != 1) return VIRTUALXML_OTHER_KEY;
    if (!sound(key.get(), ctx) || !signsForCertificate(key.get(), cert.get(), ctx)) return VIRTUALXML_OTHER_KEY;

    if (!rfcMatches(cert.get(), rfc)) return VIRTUALXML_RFC_DIFFERS;
    if (!withinDates(cert.get())) return VIRTUALXML_OUT_OF_DATES;
    return VIRTUALXML_OK;
}

std::atomic<int32_t> lastHandle{0};

}  // namespace

extern "C" int32_t VirtualXML_New(const char* version)
{
    if (!version) return VIRTUALXML_NULL_ARGUMENT;
    int32_t h = lastHandle.load();
    do {
        if (h == INT32_MAX) return VIRTUALXML_NO_HANDLE_LEFT;
    } while (!lastHandle.compare_exchange_weak(h, h + 1));
    return h + 1;
}

extern "C" int32_t VirtualXML_CerKeyMatch(int32_t handle, const char* rfc, const char* cerPath,
                                          const char* keyPath, const char* password)
{
    if (handle <= 0 || handle > lastHandle.load()) return VIRTUALXML_UNKNOWN_HANDLE;
    if (!rfc || !cerPath || !keyPath || !password) return VIRTUALXML_NULL_ARGUMENT;
    // The caller's queue of OpenSSL errors is left as it was.
    ERR_set_mark();
    int32_t code;
    try {
        code = check(rfc, cerPath, keyPath, password);
    } catch (...) {
        code = VIRTUALXML_CANNOT_RUN;
    }
    ERR_pop_to_mark();
    return code;
}
