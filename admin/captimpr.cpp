#include "admin/captimpr.h"

#include "admin/captimp1.h"
#include "admin/catadbf.h"
#include "launcher/helpers/utileria.h"
#include "platform/guikit/guikit.h"
#include "platform/runtime/routines.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"
#include "platform/runtime/workarea.h"

using catadbf::DbfListDialog;
using catadbf::dbfDeleteCurrent;
using catadbf::dbfListScreen;

namespace {

// The suite's other programs open the catalog screen, and reach its parts, by name.
const rt::RoutineRegistrar kCaptimpr("CAPTIMPR", rt::routineOf(CAPTIMPR));
const rt::RoutineRegistrar kImplee("IMPLEE", rt::routineOf(IMPLEE));
const rt::RoutineRegistrar kImprkeys("IMPRKEYS", rt::routineOf(IMPRKEYS));
const rt::RoutineRegistrar kImprelim("IMPRELIM", rt::routineOf(IMPRELIM));

}  // namespace

void CAPTIMPR()
{
    ROUTINE();
    // 1. The catalog, shared, from the installation root.
    DIRSIS("TARVELON");
    if (!rt::dbUseArea(true, "IMPRESOR.REG", "MNCATAIMPR", true, {{"IMPRESOR.IND", "CLAVE"}})) return;
    const int area = rt::dbSelect();

    // 2-4. The screen: the list of printers and the buttons.
    const DbfListDialog screen = dbfListScreen(
        {"Captura de impresoras convencionales", utileria::MENU_OFONT.get(), area,
         {{"Clave", 80}, {rt::W("Descripción de la impresora"), 150}}, IMPLEE, IMPRKEYS, CAPTIMP1, IMPRELIM, 10});
    IMPR_OCAPT.declare(screen.dialog);
    IMPR_OBRW.declare(screen.list);

    // 5. Modal; then every table is closed and area 1 selected.
    screen.dialog->Activate(true, true);
    IMPR_OBRW.release();
    IMPR_OCAPT.release();
    rt::dbCloseAll();
}

std::string IMPLEE(int column)
{
    ROUTINE(column);
    rt::dbSelectArea("MNCATAIMPR");
    switch (column) {
    case 1: return rt::dbField("CLAVE").text();
    case 2: return rt::dbField("DESCRIPCIO").text();
    default: return "";
    }
}

void IMPRKEYS(int key)
{
    ROUTINE(key);
    if (key == gui::K_ENTER) CAPTIMP1("CAMBIOS");
}

void IMPRELIM()
{
    ROUTINE();
    dbfDeleteCurrent("MNCATAIMPR",
                     {rt::W("¨ Desea eliminar este registro ?"), "Seleccione", "Registro eliminado.", "AVISO",
                      "El registro no pudo ser eliminado", "A v i s o"},
                     IMPR_OBRW.get());
}
