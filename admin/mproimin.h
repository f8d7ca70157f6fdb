// The import of the older company catalog "EMPRESAS.REG" into the table
// empresas. No menu or screen opens it; a host program calls it by name.
#pragma once

// Asks, and on yes imports every company of the catalog; all tables are
// closed when it returns, whatever the answer.
void MPROIMIN();
// The wait dialog of the import: the import runs once it is shown, and it
// closes only when the import has finished.
void IMPOINFO1();
// The import loop: one insert or update of empresas per company of the catalog.
void IMPOINFO2();
