#include "launcher/mproclie.h"

#include "launcher/mproserv.h"
#include "platform/guikit/guikit.h"
#include "platform/runtime/routines.h"
#include "platform/runtime/vars.h"

namespace {

// Nothing of the launcher opens the form: the suite's programs call it by name.
const rt::RoutineRegistrar kMproclie("MPROCLIE", [](rt::Args&) {
    MPROCLIE();
    return rt::Value();
});

// The form's variables: it has no entry fields, so its field table, entries,
// controls and labels stay empty.
constexpr rt::Var<rt::Value> CLIE_ACMPS{"CLIE_ACMPS"};
constexpr rt::Var<rt::Value> CLIE_V{"CLIE_V"};
constexpr rt::Var<rt::Value> CLIE_O{"CLIE_O"};
constexpr rt::Var<rt::Value> CLIE_OTXT{"CLIE_OTXT"};
constexpr rt::Var<gui::DialogP> CLIE_OPROC{"CLIE_OPROC"};
constexpr rt::Var<rt::Value> CLIE_OBTN{"CLIE_OBTN"};
constexpr rt::Var<bool> CLIE_LEND{"CLIE_LEND"};

}  // namespace

void MPROCLIE()
{
    ROUTINE();
    for (const auto& v : {CLIE_ACMPS, CLIE_V, CLIE_O, CLIE_OTXT, CLIE_OBTN}) v.declare(rt::Value::array(0));
    CLIE_OPROC.declare();
    CLIE_LEND.declare(false);

    // The dialog, with the title as the suite has always written it.
    const gui::FontP font = gui::TFont::New("Lucida Console", 0, -14, true);
    const gui::FontP buttonFont = gui::TFont::New("Arial Black", 0, -13, true);
    auto dlg = gui::TDialog::New({.title = "Configurar este equipo como CLIEidor remoto",
                                  .bottom = 190,
                                  .right = 640,
                                  .back = 16777215,
                                  .font = font});
    CLIE_OPROC.declare(dlg);

    const auto buttons = mproserv::remoteFormButtons(dlg, 40, "&Conectar este equipo al servidor remoto",
                                                     [] { mproclie::RECUSALIR(); }, buttonFont);
    CLIE_OBTN.declare(rt::Value::array({rt::Value::object(buttons[0]), rt::Value::object(buttons[1])}));

    // Only "&Salir" lets the dialog close.
    dlg->valid = [] { return mproserv::remoteFormMayClose(CLIE_LEND); };
    dlg->Activate(true, true);
    font->End();
    buttonFont->End();
}

namespace mproclie {

void RECUSALIR()
{
    ROUTINE();
    mproserv::remoteFormLeave(CLIE_LEND, CLIE_OPROC);
}

}  // namespace mproclie
