// The older catalog of dot-matrix printers, "IMPRESOR.REG": the screen that
// lists them with the buttons to change, add and delete one.
#pragma once

#include "platform/guikit/guikit.h"
#include "platform/runtime/vars.h"

// The screen's dialog and its list of printers, which the form and the
// listing show again when they end.
inline constexpr rt::Var<gui::DialogP> IMPR_OCAPT{"IMPR_OCAPT"};
inline constexpr rt::Var<gui::BrowseP> IMPR_OBRW{"IMPR_OBRW"};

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
