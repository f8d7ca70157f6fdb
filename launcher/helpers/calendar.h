// The month calendar of a date field: one month of the host program's fiscal
// year (V_EJERCICIO, V_MESINICIO, V_MESFINAL) as a grid of days, from which
// the chosen date goes back into the field.
#pragma once

#include "platform/guikit/guikit.h"

// Opens the calendar over the get's dialog, modal, on the month of the date
// in the fiscal year. The result is the date chosen when the user leaves
// with "&Aceptar", else the date given; the get shows it either way, is
// refreshed and takes the focus. Leaves the company's accounting folder
// (folder key "CONTAB") current.
long CALENDAR(long date, const gui::GetP& get);
// Fills the grid for the month CALE_NMES (1 to 12, turning over at both
// ends) of V_EJERCICIO: the chosen day, kept within the month, marked.
void IMPRCALE();
// A day cell's day (when it shows one) becomes the chosen date, and the
// grid is filled again.
void CALEDIAS(const gui::SayP& cell);
// The calendar's close check: closes the work areas CALE_ATALI names, then
// allows the close.
bool CALEEXIT1();
