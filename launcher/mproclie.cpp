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

}  // namespace

void MPROCLIE()
{
    ROUTINE();
    // The form's variables: it has no entry fields.
    for (const char* a : {"CLIE_ACMPS", "CLIE_V", "CLIE_O", "CLIE_OTXT", "CLIE_OBTN"})
        rt::setPublic(a, rt::Value::array(0));
    rt::setPublic("CLIE_OPROC");
    rt::setPublic("CLIE_LEND", rt::Value(false));

    // The dialog, with the title as the suite has always written it.
    const gui::FontP font = gui::TFont::New("Lucida Console", 0, -14, true);
    const gui::FontP buttonFont = gui::TFont::New("Arial Black", 0, -13, true);
    gui::TDialog::Options o;
    o.title = "Configurar este equipo como CLIEidor remoto";
    o.pixels = true;
    o.bottom = 190;
    o.right = 640;
    o.fore = 0;
    o.back = 16777215;
    o.font = font;
    auto dlg = gui::TDialog::New(o);
    rt::setPublic("CLIE_OPROC", rt::Value::object(dlg));

    const auto buttons = remoteFormButtons(dlg, 40, "&Conectar este equipo al servidor remoto",
                                           [] { mproclie::RECUSALIR(); }, buttonFont);
    rt::setPublic("CLIE_OBTN", rt::Value::array({rt::Value::object(buttons[0]), rt::Value::object(buttons[1])}));

    // Only "&Salir" lets the dialog close.
    dlg->valid = [] { return remoteFormMayClose("CLIE_LEND"); };
    dlg->Activate(true, true);
    font->End();
    buttonFont->End();
}

namespace mproclie {

void RECUSALIR()
{
    ROUTINE();
    remoteFormLeave("CLIE_LEND", "CLIE_OPROC");
}

}  // namespace mproclie
