#include "admin/acceadmi.h"

#include "launcher/helpers/correo.h"
#include "launcher/helpers/descarga.h"
#include "launcher/helpers/utileria.h"
#include "platform/guikit/guikit.h"
#include "platform/os/os.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"

namespace {

// The login's dialog and fields while it is shown.
struct Login {
    gui::DialogP dialog;
    gui::GetP key, password;
};

Login& login()
{
    static Login l;
    return l;
}

// A text column's value as the program holds it (NULL: blanks of its width).
std::string column(const std::shared_ptr<db::TDbQuery>& q, const char* name, std::size_t width)
{
    const rt::Value v = q->FieldGet(name);
    return rt::padr(v.isText() ? v.text() : std::string(), width);
}


}  // namespace

bool ACCEADMI_LEER(bool withMail)
{
    ROUTINE(withMail);
    auto q = MENU_OSERVER()->Query("SELECT * FROM administrador");
    if (!q) return false;
    const bool found = q->LastRec() > 0;
    if (found) {
        q->GetRow(1);
        rt::setPublic("ADMI_CLV", column(q, "CLVADM", 20));
        rt::setPublic("ADMI_NOM", column(q, "NOMADM", 40));
        rt::setPublic("ADMI_PWD", column(q, "PWDADM", 20));
        if (withMail) rt::setPublic("ADMI_CEL", column(q, "CELADM", 90));
    }
    q->End();
    return found;
}

bool ACCEADMI()
{
    ROUTINE();
    // 1.
    rt::setPublic("ADMI_CLV", rt::space(20));
    rt::setPublic("ADMI_PWD", rt::space(20));
    rt::setPublic("ADMI_NOM", rt::space(40));
    rt::setPublic("ADMI_CEL", rt::space(90));
    rt::setPublic("USUA_CCLV", rt::space(20));
    rt::setPublic("USUA_CPWD", rt::space(20));
    rt::setPublic("USUA_ACCE", false);

    // 2.
    DIRSIS("TARVELON");
    UTILERIA_ACTUALIZAR_DB(MENU_OSERVER());
    ACCEADMI_LEER(true);

    // 3-4.
    auto font = gui::TFont::New("Lucida Console", 0, -12, true);
    gui::TDialog::Options o;
    o.title = "Administrador de sistemas";
    o.pixels = true;
    o.bottom = 180;
    o.right = 315;
    o.fore = 0;
    o.back = 16777215;
    o.font = font;
    auto dlg = gui::TDialog::New(o);

    // 5. The picture.
    DIRSIS("BITMAP");
    gui::TBitmap::Options pic;
    pic.row = 5;
    pic.col = 5;
    pic.w = 34;
    pic.h = 55;
    gui::TBitmap::New(dlg, os::resolve("ADMINISTRADOR.BMP"), pic);
    DIRSIS("TARVELON");

    // 6. Controls in tab order.
    gui::TSay::Options label;
    label.row = 7;
    label.col = 50;
    label.back = 16777215;
    gui::TSay::New(dlg, "Clave", label);
    gui::TGet::Options field;
    field.row = 6;
    field.col = 100;
    field.w = 50;
    field.h = 10;
    field.coloured = true;
    field.fore = 16777215;
    field.back = 0;
    auto key = gui::TGet::New(dlg, rt::textVar("USUA_CCLV"), field);
    label.row = 22;
    gui::TSay::New(dlg, rt::W("Contraseña"), label);
    field.row = 21;
    field.password = true;
    auto password = gui::TGet::New(dlg, rt::textVar("USUA_CPWD"), field);
    key->keyDown = [](int k) { ACCEADMILOCA(k); };
    password->keyDown = [](int k) { ACCEADMILOCA(k); };

    gui::TRBtn::Options b;
    b.row = 50;
    b.col = 54;
    b.w = 55;
    b.h = 13;
    b.radius = 20;
    b.centred = true;
    auto enter = gui::TRBtn::New(dlg, "&Ingresar", [] { ACCEADMILOCA(0); }, b);
    BOTON_CONFIG(enter, "VERDE", true);
    b.col = 115;
    b.w = 34;
    std::weak_ptr<gui::TDialog> weak = dlg;
    auto leave = gui::TRBtn::New(dlg, "&Salir", [weak] { if (auto d = weak.lock()) d->End(); }, b);
    BOTON_CONFIG(leave, "SALIR", true);
    dlg->valid = [] { return ACCEADMIFIN(); };

    // 7.
    login() = Login{dlg, key, password};
    dlg->Activate(true, true);
    // What was typed as the password goes with the login.
    password->SetText("");
    rt::setPublic("USUA_CPWD", rt::space(20));
    login() = Login{};
    const rt::Value* result = rt::findVar("USUA_ACCE");
    return result && result->logical();
}

void ACCEADMILOCA(int key)
{
    ROUTINE(key);
    Login& l = login();
    if (!l.dialog) return;
    // 1. The edit texts become the variables' values.
    rt::setPublic("USUA_CCLV", l.key->text());
    rt::setPublic("USUA_CPWD", l.password->text());
    // 2-3. Esc leaves; any other key has its usual effect; only "&Ingresar" checks.
    if (key == gui::K_ESC) {
        l.dialog->End();
        return;
    }
    if (key != 0) return;
    const std::string typedKey = rt::textVar("USUA_CCLV");
    const std::string typedPassword = rt::textVar("USUA_CPWD");
    // 4.
    if (rt::alltrim(typedKey).empty()) {
        gui::MsgInfo(rt::W("La clave esta vac¡a"), "Aviso");   // shown as stored
        l.key->SetFocus();
        return;
    }
    // 5-6. The whole key and password, both padded to their 20 characters.
    if (rt::padr(typedKey, 20) != rt::padr(rt::textVar("ADMI_CLV"), 20)) {
        rt::setPublic("USUA_ACCE", false);
        gui::MsgInfo(rt::cp850ToCp1252("\xA1 Clave incorrecta !"), "Aviso");
        l.key->SetFocus();
        l.password->SelectAll();
        return;
    }
    if (rt::padr(typedPassword, 20) != rt::padr(rt::textVar("ADMI_PWD"), 20)) {
        rt::setPublic("USUA_ACCE", false);
        gui::MsgInfo(rt::cp850ToCp1252("! Contrase\xA4" "a invalida !"), "Aviso");
        l.password->SetFocus();
        l.password->SelectAll();
        return;
    }
    // 7.
    rt::setPublic("USUA_ACCE", true);
    l.dialog->End();
}

bool ACCEADMIFIN() { return true; }

void ACCEADMI_ENVIARCORREO()
{
    ROUTINE();
    const std::string logo = MAKER_URL(os::setting("LOGO_PATH", "/IMAGENES/LOGO.PNG"));
    const std::string body =
        "<html><head><style>table, th, td { border: none; }</style></head><body>"
        "<table border=\"0\" bgcolor=\"#FFFFFF\"><tr><th><font color=\"black\" face=\"arial black\">"
        "Recuperci&oacute;n de Clave y contrase&ntilde;a del Administrador</font></th></tr></table><br>"
        "<table cellspacing=\"1\">"
        "<tr><td bgcolor=\"yellow\"><font face=\"arial black\">Clave del administrador</font></td>"
        "<td bgcolor=\"white\"><font face=\"arial black\">" +
        rt::htmlText(rt::textVar("ADMI_CLV")) +
        "</font></td></tr>"
        "<tr><td bgcolor=\"yellow\"><font face=\"arial black\">Contrase&ntilde;a</font></td>"
        "<td><font face=\"arial black\">" +
        rt::htmlText(rt::textVar("ADMI_PWD")) +
        "</font></td></tr></table><p></p>"
        "<p><img src=\"" +
        rt::htmlText(logo) + "\" width=\"200\"></p></body></html>";
    ENVIAR_CORREO(rt::alltrim(rt::textVar("ADMI_CEL")), "RECUERACION DE CLAVES DEL ADMINISTRADOR", body);
}
