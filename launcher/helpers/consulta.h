// The record lookup of the older screens: a dialog over the current work
// area, its navigation buttons, and the choice left in ESCAPAR.
#pragma once

#include <string>

#include "platform/runtime/value.h"

// Seeks the key (soft) in the current order of the current work area and
// shows its records, the first two columns headed by the first two
// headings. ESCAPAR (the caller's) becomes 13 when a record was chosen, the
// area left on it; 0 otherwise. An area without records shows "No existen
// registros disponibles" instead. OBRW and ODLG hold the list and the dialog.
void CONSULTA(const rt::Value& key, const rt::Value& headings, const std::string& title);
// A key typed in the lookup: Enter (13) chooses the current record and
// closes the dialog. Always true.
bool SELECCION(int key);
// "PRIMERO", "ANTERIOR", "SIGUIENTE" or "ULTIMO" in the lookup's area (never
// past its first or its last record); the list follows, with the focus.
void MOVER(const std::string& where);
