// The restructure of an older DBF table: its records copied into a work
// table of the new structure, which then takes the old one's place.
#pragma once

#include <functional>
#include <string>

#include "platform/runtime/value.h"

// structure: the new fields in the run-time layer's array form ({name, type,
// length, decimals} each); file: the table in the current folder; caption:
// the line shown above the progress meter.
//
// The table is opened for this program alone: held by another user it is
// left as it was, with "Acceso negado al archivo " + file + " . . ." (title
// "Error"). Its records that are not deleted go, converted field by field
// (same name), into "TEMP.DBF" of the current folder; once that file is whole
// on the disk it is renamed over the table (and its memo file over the
// table's): a cut at any moment leaves the old table or the new one, whole.
void APPEARCH(const rt::Value& structure, const std::string& file, const std::string& caption);

namespace appearch {
// For tests: called with the name of each step the restructure reaches
// ("registro 3" after each record written), so that a test can cut it there.
using AppearchProbe = std::function<void(const std::string& step)>;
AppearchProbe setAppearchProbe(AppearchProbe probe);
}  // namespace appearch
