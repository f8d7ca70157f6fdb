#include "admin/captemp1.h"

#include "platform/runtime/vars.h"

// The form's fields, pages and checks are laid out in the next step of the
// catalog; until then the list's "&Agregar", "&Modificar" and Enter open nothing.
void CAPTEMP1(const std::string& mode, const std::shared_ptr<gui::TDialog>& owner)
{
    ROUTINE();
    (void)mode;
    (void)owner;
}
