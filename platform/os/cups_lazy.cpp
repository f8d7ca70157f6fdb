// The CUPS client library, loaded the first time the printers' settings are
// read or written.
//
// Every start of every program would otherwise map and bind libcups and the
// twenty libraries it brings (TLS, Kerberos, service discovery, IDN, ...),
// some 3 MB of memory, though a start prints nothing: Qt's print support
// opens its own CUPS plug-in when it is first asked for printers. These
// definitions stand in for the few CUPS functions the printers' code calls;
// the first call opens the library and each one passes its arguments on to
// the library's own function. When the library cannot be opened, there is no
// destination and nothing can be stored, as with no CUPS server at all.
#include <cups/cups.h>
#include <dlfcn.h>

namespace {

// libcups's binary interface has kept this name since CUPS 1.2.
constexpr const char* kLibrary = "libcups.so.2";

// The library's own function of that name; nullptr when the library or the
// function is missing.
template <class F>
F cupsFunction(const char* name)
{
    static void* const library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    return library ? reinterpret_cast<F>(dlsym(library, name)) : nullptr;
}

}  // namespace

extern "C" {

cups_dest_t* cupsGetNamedDest(http_t* http, const char* name, const char* instance)
{
    static const auto f = cupsFunction<cups_dest_t* (*)(http_t*, const char*, const char*)>("cupsGetNamedDest");
    return f ? f(http, name, instance) : nullptr;
}

const char* cupsGetOption(const char* name, int count, cups_option_t* options)
{
    static const auto f = cupsFunction<const char* (*)(const char*, int, cups_option_t*)>("cupsGetOption");
    return f ? f(name, count, options) : nullptr;
}

void cupsFreeDests(int count, cups_dest_t* dests)
{
    static const auto f = cupsFunction<void (*)(int, cups_dest_t*)>("cupsFreeDests");
    if (f && dests) f(count, dests);
}

int cupsGetDests2(http_t* http, cups_dest_t** dests)
{
    static const auto f = cupsFunction<int (*)(http_t*, cups_dest_t**)>("cupsGetDests2");
    if (f) return f(http, dests);
    *dests = nullptr;
    return 0;
}

int cupsSetDests2(http_t* http, int count, cups_dest_t* dests)
{
    static const auto f = cupsFunction<int (*)(http_t*, int, cups_dest_t*)>("cupsSetDests2");
    return f ? f(http, count, dests) : -1;
}

cups_dinfo_t* cupsCopyDestInfo(http_t* http, cups_dest_t* dest)
{
    static const auto f = cupsFunction<cups_dinfo_t* (*)(http_t*, cups_dest_t*)>("cupsCopyDestInfo");
    return f ? f(http, dest) : nullptr;
}

void cupsFreeDestInfo(cups_dinfo_t* info)
{
    static const auto f = cupsFunction<void (*)(cups_dinfo_t*)>("cupsFreeDestInfo");
    if (f && info) f(info);
}

ipp_attribute_t* cupsFindDestSupported(http_t* http, cups_dest_t* dest, cups_dinfo_t* info, const char* option)
{
    static const auto f = cupsFunction<ipp_attribute_t* (*)(http_t*, cups_dest_t*, cups_dinfo_t*, const char*)>(
        "cupsFindDestSupported");
    return f ? f(http, dest, info, option) : nullptr;
}

int ippGetCount(ipp_attribute_t* attr)
{
    static const auto f = cupsFunction<int (*)(ipp_attribute_t*)>("ippGetCount");
    return f ? f(attr) : 0;
}

const char* ippGetString(ipp_attribute_t* attr, int element, const char** language)
{
    static const auto f = cupsFunction<const char* (*)(ipp_attribute_t*, int, const char**)>("ippGetString");
    return f ? f(attr, element, language) : nullptr;
}

}  // extern "C"
