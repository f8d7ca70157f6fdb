// The printer lookup of the destination dialog's dot-matrix page: the
// printer catalog "IMPRESOR.REG" (reports/impresoras.h) browsed by key and
// description, and the printer chosen there taken into the dialog.
#pragma once

#include <string>

#include "platform/guikit/guikit.h"
#include "platform/runtime/value.h"

// The destination dialog's action "IMPRESORAS": opens the catalog from the
// installation root in a new work area MNCATAIMPR, shared; seeks the current
// printer key ICO_CIMPR, and when the catalog lacks it clears the printer
// values (ICO_CIMPR, ICO_CDESC and the control strings ICO_CSAHO, ICO_CCOMP,
// ICO_CNORM, these through CARAASCI); shows the lookup over the dialog
// COIM_ODLG and takes the printer accepted there into the printer values;
// the dialog's printer field ICO_OIMPR shows the description. The catalog is
// closed again and the area that was current is current again.
namespace reports {
void lookUpPrinter();
}

// The lookup over the current work area (the catalog, on the record to
// start from), owned by oWnd: CLAVE of the printer accepted (ESCACONS, which
// the caller made, becomes 13), or nil when the user left with "&Salir".
// Before it is built the company's accounting folder is made current, when
// the host has a company number (UDS_EMNU).
rt::Value CONSIMPR(const gui::DialogP& oWnd);

namespace consimpr {
// The lookup's keys: Enter accepts the printer shown.
void IMPRKEYS(int key);
// The lookup's column reader: 1 CLAVE, 2 DESCRIPCIO of the current record.
std::string IMPRLEER(int column);
// Accepting: ESCACONS 13 and the lookup closed.
void IMPRACEP();
}  // namespace consimpr
