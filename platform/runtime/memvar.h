// Memory-variable files: saving and restoring the variables whose names match a mask.
#pragma once

#include <string>
#include <vector>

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

// The file format on its own, without files or variables.
struct MemRecord {
    std::string name;   // as stored: bytes 0..9 up to the first zero byte
    Value value;
};
// The records a restore takes from these bytes, in file order.
std::vector<MemRecord> decodeMemRecords(const std::string& bytes);
// The 32-byte header and value of one record; empty for a kind of value that is not stored.
std::string encodeMemRecord(const std::string& name, const Value& value);

}  // namespace rt
