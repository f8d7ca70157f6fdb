// The form of the older printer catalog: a new printer ("ALTAS") or the
// current one of MNCATAIMPR ("CAMBIOS"), over the open catalog screen.
#pragma once

#include <string>

void CAPTIMP1(const std::string& cMode);
// The form's start: the focus hooks of the fields, the first focus.
void IMP1NUEVO();
// A field entered and a field left (1 to 5); both then check the key.
void IMP1GOTFOCUS(int field);
void IMP1LOSFOCUS(int field);
// The key check when the key field is left for another one.
void IMP1CTRLFOCUS();
// "&Aceptar": the printer written into the catalog.
void IMP1GRAB();
// The form's close: the catalog screen's list shown again with the focus.
bool IMP1SALIR();
