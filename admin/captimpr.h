// The older catalog of dot-matrix printers, "IMPRESOR.REG": the screen that
// lists them with the buttons to change, add and delete one.
#pragma once

#include <string>

// Opens the catalog from the installation root (work area MNCATAIMPR) and
// shows the screen, modal; all tables are closed when it closes.
void CAPTIMPR();
// The list's column reader: 1 CLAVE, 2 DESCRIPCIO of the current record.
std::string IMPLEE(int column);
// The list's keys: Enter opens the form on the printer shown.
void IMPRKEYS(int key);
// Deletes the current printer after asking.
void IMPRELIM();
