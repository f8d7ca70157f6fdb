#include "admin/captadmi.h"

#include <random>

#include "admin/acceadmi.h"
#include "launcher/helpers/descarga.h"
#include "launcher/helpers/utileria.h"
#include "platform/dbkit/dbkit.h"
#include "platform/guikit/guikit.h"
#include "platform/os/os.h"
#include "platform/runtime/error.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"

namespace {

// The screen's fields while it is shown.
struct Screen {
    gui::DialogP dialog;
    gui::GetP key, name, password;
};

Screen& screen()
{
    static Screen s;
    return s;
}

// The fields' edit texts become the variables' values.
void commit()
{
    const Screen& s = screen();
    if (!s.dialog) return;
    rt::setPublic("ADMI_CLV", s.key->text());
    rt::setPublic("ADMI_NOM", s.name->text());
    rt::setPublic("ADMI_PWD", s.password->text());
}

void auditBox(const rt::ErrorObject& e, const std::string& separator)
{
    gui::MsgInfo("Error Auditoria " + separator + "Error: " + std::to_string(e.GENCODE) + separator +
                     "SubC: " + std::to_string(e.SUBCODE) + separator + "OSCode: " + std::to_string(e.OSCODE) +
                     separator + "SubSystem: " + e.SUBSYSTEM + separator + "Message: " + e.DESCRIPTION,
                 "Aviso");
}

}  // namespace

void CAPTADMI()
{
    ROUTINE();
    // 1.
    rt::setPublic("ADMI_CLV", rt::space(20));
    rt::setPublic("ADMI_PWD", rt::space(20));
    rt::setPublic("ADMI_NOM", rt::space(40));
    rt::setPublic("ADMI_CEL", rt::space(90));
    rt::setPublic("ADMI_O", rt::Value::array(4));

    // 2. The login when an administrator exists.
    DIRSIS("TARVELON");
    UTILERIA_ACTUALIZAR_DB(MENU_OSERVER());
    if (ACCEADMI_LEER(false) && !ACCEADMI()) return;

    // 3. The stored administrator, read afresh.
    UTILERIA_ACTUALIZAR_DB(MENU_OSERVER());
    rt::setPublic("ADMI_CLV", rt::space(20));
    rt::setPublic("ADMI_PWD", rt::space(20));
    rt::setPublic("ADMI_NOM", rt::space(40));
    rt::setPublic("ADMI_CEL", rt::space(90));
    ACCEADMI_LEER(true);

    // 4-5.
    auto fieldFont = gui::TFont::New("Lucida Console", 0, -12, true);
    auto labelFont = gui::TFont::New("Lucida Console", 0, -12);
    gui::TDialog::Options o;
    o.title = "Administrador de los sistema";
    o.pixels = false;
    o.bottom = 15;
    o.right = 80;
    o.fore = 0;
    o.back = 16777215;
    o.owner = OWTARVE();
    if (const rt::Value* f = rt::findVar("MENU_OFONT")) o.font = f->as<gui::TFont>();
    auto dlg = gui::TDialog::New(o);
    rt::setPublic("ADMI_OCAPT", rt::Value::object(dlg));

    // 6. Controls in tab order.
    gui::TSay::Options label;
    label.col = 10;
    label.back = 16777215;
    label.font = labelFont;
    gui::TGet::Options field;
    field.col = 80;
    field.h = 10;
    field.font = fieldFont;
    label.row = 11;
    gui::TSay::New(dlg, "Clave       ", label);
    field.row = 10;
    field.w = 80;
    auto key = gui::TGet::New(dlg, rt::textVar("ADMI_CLV"), field);
    label.row = 26;
    gui::TSay::New(dlg, "Nombre      ", label);
    field.row = 25;
    field.w = 200;
    auto name = gui::TGet::New(dlg, rt::textVar("ADMI_NOM"), field);
    label.row = 41;
    gui::TSay::New(dlg, rt::W("Contraseña"), label);
    field.row = 40;
    field.w = 80;
    field.password = true;
    auto password = gui::TGet::New(dlg, rt::textVar("ADMI_PWD"), field);
    rt::Value& slots = rt::var("ADMI_O");
    slots.at(1) = rt::Value::object(key);
    slots.at(2) = rt::Value::object(name);
    slots.at(3) = rt::Value::object(password);

    DIRSIS("BITMAP");
    gui::TRBtn::Options b;
    b.row = 75;
    b.col = 10;
    b.w = 21;
    b.h = 13;
    b.radius = 20;
    b.centred = true;
    b.picture = os::resolve("YOUTUBE2.BMP");
    gui::TRBtn::New(dlg, "", nullptr, b);   // the help video's button does nothing here
    b.picture.clear();
    b.col = 80;
    b.w = 55;
    std::weak_ptr<gui::TDialog> weak = dlg;
    auto save = gui::TRBtn::New(dlg, "&Guardar", [] { GRABADMI(); }, b);
    BOTON_CONFIG(save, "AMBAR", true);
    b.col = 140;
    auto erase = gui::TRBtn::New(dlg, "&Eliminar", [] { CAPTADMI_ELIMADMI(); }, b);
    BOTON_CONFIG(erase, "ROJO", true);
    b.col = 200;
    auto leave = gui::TRBtn::New(dlg, "&Salir", [weak] { if (auto d = weak.lock()) d->End(); }, b);
    BOTON_CONFIG(leave, "SALIR", true);

    // 7. The picture folder stays current.
    screen() = Screen{dlg, key, name, password};
    dlg->Activate(true, true);
    screen() = Screen{};
}

rt::Value GRABADMI()
{
    ROUTINE();
    commit();
    const std::string key = rt::alltrim(rt::textVar("ADMI_CLV"));
    const std::string password = rt::alltrim(rt::textVar("ADMI_PWD"));
    if (key.empty()) {
        MSGINFOX(rt::W("Clave de administrador vacía"));
        return rt::Value(false);
    }
    if (password.empty()) {
        MSGINFOX(rt::W("Contrseña vacía."));
        return rt::Value(false);
    }
    auto server = MENU_OSERVER();
    // The new administrator is written first, then the others go: a refused
    // write leaves the administrator that was stored.
    const std::string k = db::quote(key), n = db::quote(rt::alltrim(rt::textVar("ADMI_NOM"))), p = db::quote(password),
                      c = db::quote(rt::alltrim(rt::textVar("ADMI_CEL")));
    server->SqlQuery("INSERT INTO administrador (CLVADM, NOMADM, PWDADM, CELADM) VALUES (" + k + ", " + n + ", " + p +
                     ", " + c + ") ON DUPLICATE KEY UPDATE CLVADM = VALUES(CLVADM), NOMADM = VALUES(NOMADM), " +
                     "PWDADM = VALUES(PWDADM), CELADM = VALUES(CELADM)");
    UTILERIA_ACTUALIZAR_DB(server);
    server->SqlQuery("DELETE FROM administrador WHERE CLVADM <> " + k);
    UTILERIA_ACTUALIZAR_DB(server);
    MSGINFOX("Datos guardados.");
    if (screen().dialog) screen().dialog->End();
    return {};
}

rt::Value CAPTADMI_ELIMADMI()
{
    ROUTINE();
    commit();
    if (rt::alltrim(rt::textVar("ADMI_NOM")).empty()) {
        MSGINFOX("Nombre de administrador vacio.");
        return rt::Value(false);
    }
    MENU_OSERVER()->SqlQuery("TRUNCATE TABLE administrador ");
    UTILERIA_ACTUALIZAR_DB(MENU_OSERVER());
    MSGINFOX("La cuenta de administrador ya fue borrada.");
    if (screen().dialog) screen().dialog->End();
    return {};
}

void MCAPADMI_ENVIAR()
{
    ROUTINE();
    // 1. The code from the system's random source.
    std::random_device random;
    const unsigned code = random() % 65536;
    rt::setPublic("ADMI_CODIGO", rt::padl(std::to_string(code), 5, '0'));
    // 2. The greeting: the name up to and including its first blank.
    const std::string name = rt::textVar("ADMI_NOM");
    const std::size_t blank = name.find(' ');
    const std::string greeting = blank == std::string::npos ? name : name.substr(0, blank + 1);

    // 3. The transport: the system's own account, whose sender address must be set.
    bool configured = false;
    rt::protect(
        [&] {
            if (os::mailSender().empty()) {
                rt::ErrorObject e;
                e.SUBSYSTEM = "MAIL";
                e.DESCRIPTION = "no sender address is configured";
                rt::raise(e);
            }
            configured = true;
        },
        [](const rt::ErrorObject& e) { auditBox(e, ";"); });
    // 4. The body.
    const std::string logo = MAKER_URL(os::setting("LOGO_PATH", "/IMAGENES/LOGO.PNG"));
    const std::string body =
        "<html><head><style>table, td { border: none; }</style></head><body>"
        "<table border=\"0\" bgcolor=\"#FFFFFF\"><tr><td><p><img src=\"" +
        rt::htmlText(logo) +
        "\" width=\"300\"></p></td></tr></table><br>"
        "<table cellspacing=\"1\">"
        "<tr><td><font face=\"arial black\">Hola " +
        rt::htmlText(greeting) +
        "</font></td></tr><tr><td></td></tr>"
        "<tr><td><font face=\"arial black\">Introduce el siguiente c&oacute;digo de confirmaci&oacute;n</font></td></tr>"
        "<tr><td><font face=\"arial black\">donde te lo solicita el sistema</font></td></tr>"
        "<tr><td aling=\"center\"><font face=\"arial black\" size=\"9\">" +
        rt::textVar("ADMI_CODIGO") + "</font></td></tr></table></body></html>";

    // 5. The message.
    os::Mail mail{os::mailSender(), rt::alltrim(rt::textVar("ADMI_CEL")), "Tarvelon CODIGO DE CONFIRMACION ", body};
    std::string reason;
    rt::protect(
        [&] {
            if (!configured || !os::sendMail(mail, &reason)) {
                rt::ErrorObject e;
                e.SUBSYSTEM = "MAIL";
                e.SEVERITY = rt::ES_ERROR;
                e.DESCRIPTION = reason;
                rt::raise(e);
            }
        },
        [](const rt::ErrorObject& e) { auditBox(e, ";\r\n"); });
}

bool CAPTADMI_INGRESAR_CODIGO()
{
    ROUTINE();
    gui::TDialog::Options o;
    o.title = rt::W("Código de confirmación");
    o.pixels = false;
    o.bottom = 15;
    o.right = 80;
    o.fore = 0;
    o.back = 16777215;
    o.owner = OWTARVE();
    if (const rt::Value* f = rt::findVar("MENU_OFONT")) o.font = f->as<gui::TFont>();
    auto dlg = gui::TDialog::New(o);
    gui::TSay::Options label;
    label.w = 300;
    label.h = 15;
    label.centred = true;
    label.back = 16777215;
    label.font = gui::TFont::New("Lucida Console", 0, -20);
    label.row = 11;
    label.col = 7;
    gui::TSay::New(dlg, rt::W("El sistema te envío un código de confirmación"), label);
    label.row = 26;
    label.col = 10;
    gui::TSay::New(dlg, rt::W("al correo electrónico."), label);
    label.row = 41;
    gui::TSay::New(dlg, rt::W("Por favor ingresa el código."), label);
    gui::TGet::Options field;
    field.row = 60;
    field.col = 132;
    field.w = 50;
    field.h = 15;
    field.picture = "99999";
    field.centred = true;
    field.coloured = true;
    field.fore = 16777215;
    field.back = 0;
    field.font = gui::TFont::New("Lucida Console", 0, -20, true);
    auto number = gui::TGet::New(dlg, "0", field);
    gui::TRBtn::Options b;
    b.row = 85;
    b.col = 107;
    b.w = 100;
    b.h = 15;
    b.radius = 10;
    std::weak_ptr<gui::TDialog> weak = dlg;
    auto next = gui::TRBtn::New(dlg, "&Continuar", [weak] { if (auto d = weak.lock()) d->End(); }, b);
    BOTON_CONFIG(next, "AMBAR", true);
    dlg->Activate(true, true);

    // A code is only right once one was sent.
    const rt::Value* sent = rt::findVar("ADMI_CODIGO");
    const std::string typed = rt::padl(std::to_string(long(number->value())), 5, '0');
    if (sent && sent->isText() && sent->text().size() == 5 && typed == sent->text()) return true;
    MSGINFOX(rt::W("El código ingresado no es el correcto."));
    return false;
}
