/* VirtualXML.dll, the electronic-invoicing library the launcher loads by that
 * file name: this build carries the certificate-and-key check.
 *
 * Calls are plain C (the caller removes the arguments), numbers are 32-bit
 * signed integers, texts zero-terminated Windows-1252 bytes, used unchanged.
 *
 * VirtualXML_New(version)
 *   A new library object: a positive handle, a different one at every call.
 *   The object holds no memory and is never released. The version text is
 *   not looked at (the launcher passes "4.0").
 *
 * VirtualXML_CerKeyMatch(handle, rfc, cerPath, keyPath, password)
 *   Whether the certificate (.cer), the private key (.key) and the key's
 *   password belong together and to the RFC. The checks run in this order and
 *   the first that fails gives the answer:
 *     -3  the .cer is not a regular file of at most 1 MiB holding exactly one
 *         DER X.509 certificate with a readable public key
 *     -6  the .key is not a regular file of at most 1 MiB holding exactly one
 *         DER PKCS#8 EncryptedPrivateKeyInfo
 *     -2  the password is empty
 *     -7  the password does not open the key: tried as its bytes, then, when
 *         it has bytes above 127, as their UTF-8 form (from Windows-1252).
 *         (A key that opens but does not hold a readable private key is -6.)
 *     -1  the certificate's key and the private key are of different kinds
 *         (RSA against EC, ...)
 *     -8  the same kind, but another key; or a private key whose own
 *         numbers disagree (openssl's key check: for RSA the primes, the
 *         exponents and the CRT values), or that signs a test message in a
 *         way the certificate's key does not verify: no working pair
 *     -4  the RFC is not the certificate subject's x500UniqueIdentifier
 *         (2.5.4.45): its first such attribute, any string type, taken as
 *         Windows-1252, the part before a "/" (the form "RFC / RFC of the
 *         representative"), without surrounding blanks, against the RFC
 *         without surrounding blanks, both in upper case (Windows-1252: ñ is
 *         Ñ). No such attribute, or an empty one, is -4.
 *     -5  now lies outside the certificate's validity dates
 *      0  they belong together
 *   The certificate's chain is not checked.
 *
 * Codes outside that table, answered before any file is read:
 *   -100  the handle was never returned by VirtualXML_New (zero or negative too)
 *   -101  a text argument is NULL (also VirtualXML_New's version)
 *   -102  VirtualXML_New: every positive 32-bit handle has been given out
 *   -103  the check could not run: memory or the cryptographic library's
 *         context could not be had
 *
 * Paths are program paths as the launcher holds them ("C:\TARVELON\X.cer",
 * "\TARVELON\X.cer", a name relative to the process's current folder) and
 * open the file the launcher maps them to (virtualxml.cpp, "program paths").
 * Nothing is ever printed; the calls never end the process.
 */
#ifndef TARVELON_VIRTUALXML_H
#define TARVELON_VIRTUALXML_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VIRTUALXML_OK 0
#define VIRTUALXML_KIND_DIFFERS (-1)
#define VIRTUALXML_EMPTY_PASSWORD (-2)
#define VIRTUALXML_BAD_CER (-3)
#define VIRTUALXML_RFC_DIFFERS (-4)
#define VIRTUALXML_OUT_OF_DATES (-5)
#define VIRTUALXML_BAD_KEY (-6)
#define VIRTUALXML_WRONG_PASSWORD (-7)
#define VIRTUALXML_OTHER_KEY (-8)
#define VIRTUALXML_UNKNOWN_HANDLE (-100)
#define VIRTUALXML_NULL_ARGUMENT (-101)
#define VIRTUALXML_NO_HANDLE_LEFT (-102)
#define VIRTUALXML_CANNOT_RUN (-103)

#ifndef VIRTUALXML_API
#define VIRTUALXML_API
#endif

VIRTUALXML_API int32_t VirtualXML_New(const char* version);
VIRTUALXML_API int32_t VirtualXML_CerKeyMatch(int32_t handle, const char* rfc, const char* cerPath,
                                              const char* keyPath, const char* password);

/* The same, as the launcher finds them (dlsym by name). */
typedef int32_t (*VirtualXML_New_t)(const char* version);
typedef int32_t (*VirtualXML_CerKeyMatch_t)(int32_t handle, const char* rfc, const char* cerPath,
                                            const char* keyPath, const char* password);

#ifdef __cplusplus
}
#endif

#endif
