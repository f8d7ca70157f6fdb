/*
 * Runs the users list. It refuses to open before the administrator's file ADMINIST.MEM exists,
 * then declares the list's program-wide variables and opens the access table USUAEMPR as
 * CAUSEMUSUA, indexed on NUMEMP. It builds the shared list screen, whose buttons and Enter open
 * CAPTUSU1 in "CAMBIOS" or "ALTAS". CAUSEMUSUA stays open as long as the list does, because the
 * user form reads and writes it, and USUASALIR closes it after a yes.
 */
#include "admin/captusua.h"

#include "admin/captusu1.h"
#include "admin/catadbf.h"
#include "launcher/helpers/utileria.h"
#include "platform/guikit/guikit.h"
#include "platform/os/os.h"
#include "platform/runtime/error.h"
#include "platform/runtime/routines.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"
#include "platform/runtime/workarea.h"

using catadbf::DbfListDialog;
using catadbf::dbfDeleteCurrent;
using catadbf::dbfListScreen;

namespace {

// The list's values and controls, its dialog, the controls last left and
// entered, the counts of additions and changes, the order.
constexpr rt::Var<rt::Value> USUA_V{"USUA_V"};
constexpr rt::Var<rt::Value> USUA_O{"USUA_O"};
constexpr rt::Var<gui::DialogP> USUA_OCAPT{"USUA_OCAPT"};
constexpr rt::Var<int> USUA_CMP1{"USUA_CMP1"};
constexpr rt::Var<int> USUA_CMP2{"USUA_CMP2"};
constexpr rt::Var<int> USUA_ALT{"USUA_ALT"};
constexpr rt::Var<int> USUA_CMB{"USUA_CMB"};
constexpr rt::Var<int> USUA_ORDEN{"USUA_ORDEN"};

// Every variable the list declares, USUA_OBRW included, so that a refused open and a close each
// release all of them.
const char* const kListVars[] = {USUA_V.name(),    USUA_O.name(),   USUA_OCAPT.name(), USUA_OBRW.name(),
                                 USUA_CMP1.name(), USUA_CMP2.name(), USUA_ALT.name(),  USUA_CMB.name(),
                                 USUA_ORDEN.name()};

void releaseListVars()
{
    for (const char* name : kListVars) rt::releasePublic(name);
}

// The suite's other programs open the users list, and reach its parts, by name.
const rt::RoutineRegistrar kCaptusua("CAPTUSUA", rt::routineOf(CAPTUSUA));
const rt::RoutineRegistrar kUsuasalir("USUASALIR", rt::routineOf(USUASALIR));
const rt::RoutineRegistrar kUsuakeys("USUAKEYS", rt::routineOf(USUAKEYS));
const rt::RoutineRegistrar kUsuaelim("USUAELIM", rt::routineOf(USUAELIM));
const rt::RoutineRegistrar kUsulee("USULEE", rt::routineOf(USULEE));

}  // namespace

void CAPTUSUA()
{
    ROUTINE();
    // 1.
    if (!os::fileExists("ADMINIST.MEM")) {
        gui::MsgInfo("Debe registrarse primero el administrador", "Aviso");
        return;
    }
    // 2.
    USUA_V.declare(rt::Value::array(2));
    USUA_O.declare(rt::Value::array(2));
    USUA_OCAPT.declare();
    USUA_OBRW.declare();
    USUA_ORDEN.declare(1);
    USUA_CMP1.declare(1);
    USUA_CMP2.declare(1);
    USUA_ALT.declare(0);
    USUA_CMB.declare(0);

    // 3. The access table, for this list alone; held by another program, no list.
    rt::dbSelectArea("MNCATAEMPR");
    // The companies' first order is set here because the user form seeks MNCATAEMPR by company
    // number.
    rt::dbSetOrder(1);
    if (!rt::dbUseArea(true, "USUAEMPR", "CAUSEMUSUA", false, {{"USUAEMPR.NTX", "NUMEMP"}})) {
        // netErr is read before anything else runs. Only a table held by another program shows a
        // message; any other failure returns silently.
        const bool held = rt::netErr();
        releaseListVars();
        rt::dbSelectArea("MNCATAUSUA");
        if (held) gui::MsgInfo("Acceso negado", "AVISO");
        return;
    }
    rt::dbSelectArea("MNCATAUSUA");
    const int users = rt::dbSelect();

    // 4. The dialog: the list of users and the buttons.
    const DbfListDialog screen =
        dbfListScreen({"CAPTURA DE USUARIOS", utileria::OFONT.get(), users, {{"Clave", 80}, {"Nombre del usuario", 150}},
                       USULEE, USUAKEYS, CAPTUSU1, USUAELIM, 12});
    // The shared screen's dialog and browse are kept by name; the user form refreshes this browse
    // when it closes.
    USUA_OCAPT.declare(screen.dialog);
    USUA_OBRW.declare(screen.list);

    // 5. Non-modal: the list stays beside the main window.
    screen.dialog->valid = USUASALIR;
    screen.dialog->Activate(true, false);
}

bool USUASALIR()
{
    ROUTINE();
    // A no keeps the list open.
    if (!gui::MsgYesNo(rt::W("¿ Desea salir ?"), "Seleccione")) return false;
    releaseListVars();
    const int before = rt::dbSelect();
    // CAUSEMUSUA is closed only when it is open, and then the area selected before is selected
    // again.
    if (rt::dbAreaOf("CAUSEMUSUA") != 0) {
        rt::dbSelectArea("CAUSEMUSUA");
        rt::dbCloseArea();
    }
    rt::dbSelectArea(before);
    return true;
}

void USUAKEYS(int key)
{
    ROUTINE(key);
    // Only Enter acts; every other key is ignored.
    if (key == gui::K_ENTER) CAPTUSU1("CAMBIOS");
}

void USUAELIM()
{
    ROUTINE();
    dbfDeleteCurrent("MNCATAUSUA",
                     {rt::W("¨ Desea eliminar este registro ?"), "Seleccione", "Registro eliminado.", "AVISO",
                      "El registro no pudo ser eliminado", "A v i s o"},
                     USUA_OBRW.get());
}

std::string USULEE(int column)
{
    ROUTINE(column);
    rt::dbSelectArea("MNCATAUSUA");
    const rt::Value v = rt::dbFieldGet(column);
    // Only columns 1 and 2 holding text are shown; any other column, or a field that is not text,
    // gives empty text.
    return column >= 1 && column <= 2 && v.isText() ? v.text() : "";
}
