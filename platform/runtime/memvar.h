// Memory-variable files: saving and restoring the variables whose names match a mask.
#pragma once

#include <string>

#include "value.h"

namespace rt {

// Whole-name match without regard to case: "*" any run, "?" exactly one.
bool maskMatch(const std::string& name, const std::string& mask);

// Save(file, mask, include). Anything but exactly these three (text, text,
// logical) is an argument error, sub-code 2008.
void MSAVE(const Args& args);
// Restore(file, additive [, mask [, include]]). A missing or wrongly typed file
// or additive flag is an argument error, sub-code 2007. Returns the value of
// the last record read, nil when none was read, false when the file cannot be opened.
Value MRESTORE(const Args& args);

// Typed conveniences over the two.
void memSave(const std::string& file, const std::string& mask, bool include);
Value memRestore(const std::string& file, bool additive);
Value memRestore(const std::string& file, bool additive, const std::string& mask, bool include);

// The file name as given: ".mem" is added when it has no extension.
std::string memFileName(const std::string& file);

}  // namespace rt
