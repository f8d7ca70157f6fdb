// The older users list "CAPTURA DE USUARIOS", over the work areas the host
// program opened: MNCATAUSUA (users) and MNCATAEMPR (companies); the list
// opens the users' access table "USUAEMPR" as CAUSEMUSUA.
#pragma once

#include <string>

#include "platform/guikit/guikit.h"
#include "platform/runtime/vars.h"

// The list's browse, which the user form shows again when it closes.
inline constexpr rt::Var<gui::BrowseP> USUA_OBRW{"USUA_OBRW"};

// Opens the list, non-modal, over the main window.
void CAPTUSUA();
// The list's close check: asks, and on yes closes CAUSEMUSUA.
bool USUASALIR();
// The list's keys: Enter opens the form on the user shown.
void USUAKEYS(int key);
// Deletes the current user after asking.
void USUAELIM();
// The list's column reader: 1 the user key, 2 the name.
std::string USULEE(int column);
