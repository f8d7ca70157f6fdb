#include "admin/mrepempr.h"

#include "platform/runtime/vars.h"

// The listing itself is laid out by the report driver; until it is, the
// button has nothing to print.
void MREPEMPR()
{
    ROUTINE();
}
