// Services of the older screens over DBF tables: a numbered temporary table
// and the wait for the current record's lock.
#pragma once

#include <string>

// How long BLOCK waits for a record another user holds, and the pause
// between two tries.
namespace tablas {
constexpr double kBlockSeconds = 30;
constexpr int kBlockPauseMs = 20;
}  // namespace tablas

// Locks the current record of the current work area, trying again every
// tablas::kBlockPauseMs milliseconds with the window messages running meanwhile.
// False when another user still holds it after that many seconds, and at
// once when the area is on no record (nothing there can be locked).
bool BLOCK(double seconds = tablas::kBlockSeconds);

// Makes \TARVELON\TEMPORAL current and creates there the first of
// TEMP0000.REG ... TEMP9999.REG that does not exist yet (in any case of its
// name), an empty table of four fields (REGISTRO N 6, TRANSFERIR C 1, LLAVE
// C 15, OBS C 5). An existing file is never taken. Opens it exclusively in
// the current work area (closing the table that was there) under the alias
// TEMP and closes it. Returns its name without the extension ("TEMP0000").
// With every name taken a create error is raised (a retry searches again);
// "" when the error action gives up.
std::string CREATEMP();
