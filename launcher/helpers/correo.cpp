#include "launcher/helpers/correo.h"

#include <exception>

#include "platform/guikit/guikit.h"
#include "platform/os/os.h"
#include "platform/runtime/error.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"

rt::Value ENVIAR_CORREO(const std::string& recipient, const std::string& subject, const std::string& body)
{
    ROUTINE(recipient, subject, body);
    // Off line nothing is attempted, and the caller gets no value at all.
    if (!os::IsInternet()) {
        gui::MsgInfo(rt::W("Compruebe la conexión a Internet."), rt::W("Atención"));
        return {};
    }
    const std::string to = rt::alltrim(recipient);
    // Setting up and sending are one protected step: whatever goes wrong in
    // it, a run-time error included, only marks the mail as not sent; the
    // user is told no more than that.
    bool failed = false;
    try {
        rt::protect(
            [&] {
                os::Mail mail{os::mailSender(), to, subject, body};
                failed = !os::sendMail(mail);
            },
            [&](const rt::ErrorObject&) { failed = true; });
    } catch (const std::exception&) {
        failed = true;
    }
    if (!failed)
        gui::MsgInfo("Datos del admistrador enviados correctamente a " + to, "Aviso");
    else
        gui::MsgInfo("El correo no se envio.", "Aviso");
    return rt::Value(true);
}
