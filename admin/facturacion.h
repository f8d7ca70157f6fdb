// The binding to the electronic-invoicing library the suite signs with
// ("VirtualXML.dll", a library of another party) and the company form's check
// that the certificate, the key and the key's password belong together.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/runtime/value.h"

namespace virtualxml {

// What a number binding answers when the library cannot be loaded or lacks
// the export (nothing is called then; a text binding answers "").
inline constexpr std::int32_t kNoLibrary = -900;

// The library's file name and where it is looked for: the running program's
// own folder, then \TARVELON\Dll (host paths, in that order).
inline constexpr const char* kFile = "VirtualXML.dll";
std::vector<std::string> folders();

}  // namespace virtualxml

// VirtualXML_New(version): a new library object's handle.
double VIRTUALXML_NEW(const std::string& version);
// VirtualXML_CerKeyMatch(handle, RFC, certificate path, key path, password):
// 0 when the three belong together and to the RFC, else a negative code.
double VIRTUALXML_CERKEYMATCH(double handle, const std::string& rfc, const std::string& cerPath,
                              const std::string& keyPath, const std::string& password);

// The library's further operations, bound by name but called by nothing of
// this program. Each row: the export's name, its arguments in order ('N' a
// 32-bit number, 'T' a text) and its result ('N' a number, 'T' a text, '-'
// none). call() passes the values one for one (a value that is not a text
// goes as a null text) and gives the result as a value (nil for none).
namespace virtualxml {

struct Binding {
    const char* name;
    std::string arguments;
    char result;
    rt::Value (*call)(const rt::Args& args);
};
const std::vector<Binding>& family();

}  // namespace virtualxml

// The company form's verify button.
void EMP1_VERIFICAR_CSDKEYPWD();
