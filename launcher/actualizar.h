// Automatic updates of the suite's programs from the maker's web server, the
// switches that turn them off and on, and the plain file copies.
#pragma once

#include <string>
#include <vector>

// The download primitive the updates fetch with, declared for the
// launcher's other users of it too (its start-up, the error-report sender).
#include "launcher/helpers/descarga.h"

// The update check (the main window's init action): for each program, in
// the order accounting, payroll, sales, analytics, offers a newer version.
void ACTUALIZAR();
// Installs the package of one program ("CONT", "NOMI", "VENT" or "DESC").
void ACTUALIZAR1(const std::string& code);
// The switch of one program's automatic updates ("&Procesos" menu).
void ACTIDESC(const std::string& code);

// One program's switch as the "&Procesos" menu first shows it: its caption
// while the marker file exists in the root, and while it does not.
namespace actualizar {

struct UpdateSwitch {
    std::string code, marker, menuItem, whenMarker, withoutMarker;
};
std::vector<UpdateSwitch> updateSwitches();

}  // namespace actualizar

// True when the file exists and cannot be opened for reading and writing
// (a running program, a read-only file).
bool MENU_ARCHIVO_ABIERTO(const std::string& file);
// Copies a file; a copy that fails is a run-time error.
void COPYFILE(const std::string& source, const std::string& target);
// Copies several files at once; the first copy that failed is the run-time
// error. toDisk false does not wait for the copies to reach the disk (copies
// into a folder whose replacement puts the whole set there).
void COPYFILES(const std::vector<std::pair<std::string, std::string>>& sourceTarget, bool toDisk = true);
