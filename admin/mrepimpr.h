// The listing of the older printer catalog, run while the catalog screen is
// open: no destination dialog, the destination saved for "REPOIMPR".
#pragma once

// Defines the report "LISTA DE IMPRESORAS" over MNCATAIMPR and produces it
// through the report driver.
void MREPIMPR();
// The listing's body routine: two rows per printer in key order, until the
// progress window's "&Cancelar".
void BODYIMPR();
