/*
 * Sends one mail from the configured sender to the given recipient and tells the user whether it
 * went out.
 */
#include "launcher/correo.h"

#include "platform/guikit/guikit.h"
#include "platform/os/os.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"

rt::Value ENVIAR_CORREO(const std::string& recipient, const std::string& subject, const std::string& body)
{
    ROUTINE();
    if (!os::IsInternet()) {
        gui::MsgInfo(rt::W("Compruebe la conexión a Internet."), rt::W("Atención"));
        return {};
    }
    os::Mail mail{os::mailSender(), recipient, subject, body};
    if (os::sendMail(mail))
        gui::MsgInfo("Datos del admistrador enviados correctamente a " + rt::alltrim(recipient), "Aviso");
    else
        gui::MsgInfo("El correo no se envio.", "Aviso");
    // Without a connection the result is an empty value; after any send attempt it is true,
    // whether the mail was sent or not.
    return rt::Value(true);
}
