// The companies catalog's list screen ("&Capturas" > "&Empresas").
#pragma once

#include <memory>
#include <string>

#include "platform/runtime/value.h"

namespace gui { class TWindow; }

// Opens the screen modally over the owner; true when it was shown, false when
// the administrator login was refused.
bool CAPTEMPR(const std::shared_ptr<gui::TWindow>& owner);
// The list's key handler: Enter changes the selected company, Esc closes.
void EMPRKEYS(int key);
// Column 1 (number) or 2 (name) of the row at the list's current position.
std::string EMPLEE(int column);
// "&Eliminar": the selected company's row, after asking.
void EMPRELIM();
// The order buttons' state; the screen creates no order button.
void EMPRORDE(int order);

// True when the list's current row is a company of the table (not the
// placeholder of an empty table, nor an empty list).
bool EMPR_HAYEMPRESA();
// EMPR_AREGI read afresh: one pair {NUMERO, NOMBRE} per row in number order.
void EMPR_LEER();
