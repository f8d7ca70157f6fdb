// libcurl, loaded the first time a download needs it.
//
// The library and the two dozen libraries it brings (TLS, Kerberos, LDAP,
// SSH, HTTP/2, IDN, ...) would otherwise be mapped and bound at every start
// of every program, though most runs download nothing. These definitions
// stand in for the few libcurl functions the downloads and the mail call; the first call
// opens the library and each one passes its arguments on to the library's own
// function. Any other libcurl function the programs call still comes from the
// library linked as usual (the linker then keeps it among the start-up
// libraries). When the library cannot be opened, a download fails with
// CURLE_FAILED_INIT, as when libcurl cannot set itself up.
#define CURL_DISABLE_TYPECHECK   // the type-checking macros would hide the definitions below
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>

namespace {

// libcurl's binary interface has kept this name since 2006.
constexpr const char* kLibrary = "libcurl.so.4";

struct Curl {
    CURLcode (*globalInit)(long) = nullptr;
    CURL* (*easyInit)() = nullptr;
    CURLcode (*easySetopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easyPerform)(CURL*) = nullptr;
    CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...) = nullptr;
    void (*easyCleanup)(CURL*) = nullptr;
    const char* (*easyStrerror)(CURLcode) = nullptr;
    curl_slist* (*slistAppend)(curl_slist*, const char*) = nullptr;
    void (*slistFreeAll)(curl_slist*) = nullptr;
    bool loaded = false;
};

template <class F>
void bind(void* library, const char* name, F& f)
{
    f = reinterpret_cast<F>(dlsym(library, name));
}

const Curl& curl()
{
    static const Curl c = [] {
        Curl c;
        void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!library) return c;
        bind(library, "curl_global_init", c.globalInit);
        bind(library, "curl_easy_init", c.easyInit);
        bind(library, "curl_easy_setopt", c.easySetopt);
        bind(library, "curl_easy_perform", c.easyPerform);
        bind(library, "curl_easy_getinfo", c.easyGetinfo);
        bind(library, "curl_easy_cleanup", c.easyCleanup);
        bind(library, "curl_easy_strerror", c.easyStrerror);
        bind(library, "curl_slist_append", c.slistAppend);
        bind(library, "curl_slist_free_all", c.slistFreeAll);
        c.loaded = c.globalInit && c.easyInit && c.easySetopt && c.easyPerform && c.easyGetinfo && c.easyCleanup &&
                   c.easyStrerror && c.slistAppend && c.slistFreeAll;
        return c;
    }();
    return c;
}

}  // namespace

extern "C" {

CURLcode curl_global_init(long flags)
{
    return curl().loaded ? curl().globalInit(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init(void)
{
    return curl().loaded ? curl().easyInit() : nullptr;
}

// The option's number tells the type of its value (CURLOPTTYPE_*).
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...)
{
    if (!curl().loaded) return CURLE_FAILED_INIT;
    va_list ap;
    va_start(ap, option);
    CURLcode rc;
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        long value = va_arg(ap, long);
        rc = curl().easySetopt(handle, option, value);
    } else if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB) {
        curl_off_t value = va_arg(ap, curl_off_t);
        rc = curl().easySetopt(handle, option, value);
    } else {   // data, strings, lists, callbacks and blobs: pointers
        void* value = va_arg(ap, void*);
        rc = curl().easySetopt(handle, option, value);
    }
    va_end(ap);
    return rc;
}

CURLcode curl_easy_perform(CURL* handle)
{
    return curl().loaded ? curl().easyPerform(handle) : CURLE_FAILED_INIT;
}

// Every piece of information is given back through a pointer.
CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...)
{
    if (!curl().loaded) return CURLE_FAILED_INIT;
    va_list ap;
    va_start(ap, info);
    void* out = va_arg(ap, void*);
    va_end(ap);
    return curl().easyGetinfo(handle, info, out);
}

void curl_easy_cleanup(CURL* handle)
{
    if (curl().loaded && handle) curl().easyCleanup(handle);
}

const char* curl_easy_strerror(CURLcode code)
{
    return curl().loaded ? curl().easyStrerror(code) : "Failed initialization (libcurl could not be loaded)";
}

// The mail's lists of recipients.
curl_slist* curl_slist_append(curl_slist* list, const char* text)
{
    return curl().loaded ? curl().slistAppend(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list)
{
    if (curl().loaded && list) curl().slistFreeAll(list);
}

}  // extern "C"
