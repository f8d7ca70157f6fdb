#include "admin/facturacion.h"

#include "platform/runtime/vars.h"

// The invoicing library is bound in its own step; until then the check says
// nothing and stores nothing.
void EMP1_VERIFICAR_CSDKEYPWD()
{
    ROUTINE();
}
