#include "launcher/errores.h"

#include "platform/guikit/guikit.h"
#include "platform/runtime/error.h"

void INSTALL_ERRORSYS()
{
    rt::setErrorAction([](rt::ErrorObject& e) -> rt::Value {
        gui::MsgStop(e.DESCRIPTION, "Error");
        rt::quit(1);
    });
}
