// The companies catalog's list screen ("&Capturas" > "&Empresas").
#pragma once

#include <memory>
#include <string>

#include "platform/guikit/guikit.h"
#include "platform/runtime/vars.h"

// The screen's program-wide variables: the rows shown (pairs {NUMERO,
// NOMBRE}), the dialog, the list, the order in use and its two buttons (the
// screen makes none) and the screen's font.
inline constexpr rt::Var<rt::Value> EMPR_AREGI{"EMPR_AREGI"};
inline constexpr rt::Var<gui::DialogP> EMPR_OCAPT{"EMPR_OCAPT"};
inline constexpr rt::Var<gui::BrowseP> EMPR_OBRW{"EMPR_OBRW"};
inline constexpr rt::Var<int> EMPR_ORDEN{"EMPR_ORDEN"};
inline constexpr rt::Var<rt::Value> EMPR_OBTN1{"EMPR_OBTN1"};
inline constexpr rt::Var<rt::Value> EMPR_OBTN2{"EMPR_OBTN2"};
inline constexpr rt::Var<gui::FontP> EMPR_OFONT{"EMPR_OFONT"};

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

namespace empr {

// True when the list's current row is a company of the table (not the
// placeholder of an empty table, nor an empty list).
bool hasCompany();
// EMPR_AREGI read afresh: one pair {NUMERO, NOMBRE} per row in number order.
void readList();

}  // namespace empr
