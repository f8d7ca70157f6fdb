/*
 * Runs the administrator login dialog and loads the administrator's stored row into shared
 * variables. ACCEADMI blanks the ADMI_ and USUA_ variables, refreshes the database and reads the
 * first row of administrador with its mail address. It then builds the modal dialog through
 * placeControls and keeps the dialog's fields in the static Login while the dialog is active.
 * ACCEADMILOCA is called from both fields' key handlers and from "&Ingresar" with code 0; it
 * copies the typed texts into USUA_CCLV and USUA_CPWD, compares them with ADMI_CLV and ADMI_PWD,
 * and sets USUA_ACCE. ACCEADMI_ENVIARCORREO mails the loaded key and password to ADMI_CEL, so
 * readAdministrator(true) must have filled them first.
 */
#include "admin/acceadmi.h"

#include "launcher/helpers/correo.h"
#include "launcher/helpers/descarga.h"
#include "launcher/helpers/formas.h"
#include "launcher/helpers/utileria.h"
#include "platform/guikit/guikit.h"
#include "platform/os/os.h"
#include "platform/runtime/text.h"

namespace {

// The login's dialog and fields while it is shown.
struct Login {
    // Null between logins, so ACCEADMILOCA returns at once for a key handler that fires after
    // ACCEADMI has reset the Login.
    gui::DialogP dialog;
    gui::GetP key, password;
};

// A single static Login: the handlers receive only a key code, so they find the open dialog's
// fields here.
Login& login()
{
    static Login l;
    return l;
}

// A text column's value as the program holds it (NULL: blanks of its width).
std::string column(const std::shared_ptr<db::TDbQuery>& q, const char* name, std::size_t width)
{
    // FieldGet reads the current row, so GetRow must have positioned the query first; a value that
    // is not text, such as a NULL or a number, becomes blanks of the given width.
    const rt::Value v = q->FieldGet(name);
    return rt::padr(v.isText() ? v.text() : std::string(), width);
}

// 5-6. The picture, the key and the password, and the buttons, in tab order.
Login placeControls(const gui::DialogP& dlg)
{
    // os::resolve runs between the two DIRSIS calls, so the picture is looked up under "BITMAP"
    // and everything after it runs under "TARVELON".
    DIRSIS("BITMAP");
    const std::string picture = os::resolve("ADMINISTRADOR.BMP");
    DIRSIS("TARVELON");
    // The Salir lambda is stored inside the dialog, so it holds a weak pointer that does not keep
    // the dialog alive; End runs only while the dialog still exists.
    std::weak_ptr<gui::TDialog> weak = dlg;
    const gui::TGet::Options field{.row = 6, .col = 100, .w = 50, .h = 10, .coloured = true,
                                         .fore = 16777215, .back = 0};
    // The password field copies the key field's options, then moves 15 rows down and hides what is
    // typed.
    gui::TGet::Options password = field;
    password.row = 21;
    password.password = true;
    const auto made = formas::build(
        dlg, {formas::Bitmap{picture, {.row = 5, .col = 5, .w = 34, .h = 55}},
              formas::Say{"Clave", {.row = 7, .col = 50}},
              formas::Get{USUA_CCLV.get(), field},
              formas::Say{rt::W("Contraseña"), {.row = 22, .col = 50}},
              formas::Get{USUA_CPWD.get(), password},
              formas::RButton{"&Ingresar", [] { ACCEADMILOCA(0); },
                              {.row = 50, .col = 54, .w = 55, .h = 13, .radius = 20}, "VERDE"},
              formas::RButton{"&Salir", [weak] { if (auto d = weak.lock()) d->End(); },
                              {.row = 50, .col = 115, .w = 34, .h = 13, .radius = 20}, "SALIR"}});
    // Indexes 2 and 4 are the two Gets in the build list (Bitmap 0, Say 1, Get 2, Say 3, Get 4);
    // reordering that list means changing these indexes.
    Login l{dlg, formas::as<gui::TGet>(made, 2), formas::as<gui::TGet>(made, 4)};
    // Every key pressed in either field reaches ACCEADMILOCA, which always copies both texts but
    // acts only on Esc or on code 0.
    l.key->keyDown = [](int k) { ACCEADMILOCA(k); };
    l.password->keyDown = [](int k) { ACCEADMILOCA(k); };
    return l;
}

}  // namespace

// Only row 1 is read, even when the table holds more rows. With no row, or when the query fails,
// the result is false and the ADMI_ variables keep what they held, so callers blank them first.
// With withMail false, ADMI_CEL is left as it was.
bool acceadmi::readAdministrator(bool withMail)
{
    ROUTINE(withMail);
    auto q = MENU_OSERVER()->Query("SELECT * FROM administrador");
    if (!q) return false;
    const bool found = q->LastRec() > 0;
    if (found) {
        q->GetRow(1);
        ADMI_CLV.declare(column(q, "CLVADM", 20));
        ADMI_NOM.declare(column(q, "NOMADM", 40));
        ADMI_PWD.declare(column(q, "PWDADM", 20));
        if (withMail) ADMI_CEL.declare(column(q, "CELADM", 90));
    }
    // The query is ended on both paths, whether or not a row was found.
    q->End();
    return found;
}

void acceadmi::blankAdministrator()
{
    ADMI_CLV.declare(rt::space(20));
    ADMI_PWD.declare(rt::space(20));
    ADMI_NOM.declare(rt::space(40));
    ADMI_CEL.declare(rt::space(90));
}

// Returns USUA_ACCE, and only ACCEADMILOCA sets it true, so leaving by Salir, Esc or closing the
// window returns false.
bool ACCEADMI()
{
    ROUTINE();
    // 1.
    acceadmi::blankAdministrator();
    USUA_CCLV.declare(rt::space(20));
    USUA_CPWD.declare(rt::space(20));
    USUA_ACCE.declare(false);

    // 2.
    DIRSIS("TARVELON");
    UTILERIA_ACTUALIZAR_DB(MENU_OSERVER());
    acceadmi::readAdministrator(true);

    // 3-6.
    auto dlg = gui::TDialog::New({.title = "Administrador de sistemas", .bottom = 180, .right = 315,
                                  .back = 16777215, .font = gui::TFont::New("Lucida Console", 0, -12, true)});
    // The Login is set before Activate, so the handlers find the fields while the modal dialog
    // runs.
    login() = placeControls(dlg);
    dlg->valid = [] { return ACCEADMIFIN(); };

    // 7.
    dlg->Activate(true, true);
    // What was typed as the password goes with the login.
    login().password->SetText("");
    // Only the password is blanked; the typed key stays in USUA_CCLV. Resetting Login makes late
    // handlers find no dialog.
    USUA_CPWD.declare(rt::space(20));
    login() = Login{};
    return USUA_ACCE.get();
}

void ACCEADMILOCA(int key)
{
    ROUTINE(key);
    Login& l = login();
    // With no login open there is nothing to read or compare.
    if (!l.dialog) return;
    // 1. The edit texts become the variables' values.
    USUA_CCLV.declare(l.key->text());
    USUA_CPWD.declare(l.password->text());
    // 2-3. Esc leaves; any other key has its usual effect; only "&Ingresar" checks.
    if (key == gui::K_ESC) {
        l.dialog->End();
        return;
    }
    // Any other nonzero key is passed through untouched; code 0 is the "&Ingresar" button.
    if (key != 0) return;
    const std::string typedKey = USUA_CCLV.get();
    const std::string typedPassword = USUA_CPWD.get();
    // 4.
    if (rt::alltrim(typedKey).empty()) {
        gui::MsgInfo(rt::W("La clave esta vac¡a"), "Aviso");   // shown as stored
        l.key->SetFocus();
        return;
    }
    // 5-6. The whole key and password, both padded to their 20 characters.
    if (rt::padr(typedKey, 20) != rt::padr(ADMI_CLV.get(), 20)) {
        // After a wrong key the password text is also selected, ready to be retyped.
        USUA_ACCE.declare(false);
        gui::MsgInfo(rt::cp850ToCp1252("\xA1 Clave incorrecta !"), "Aviso");
        l.key->SetFocus();
        l.password->SelectAll();
        return;
    }
    if (rt::padr(typedPassword, 20) != rt::padr(ADMI_PWD.get(), 20)) {
        USUA_ACCE.declare(false);
        gui::MsgInfo(rt::cp850ToCp1252("! Contrase\xA4" "a invalida !"), "Aviso");
        l.password->SetFocus();
        l.password->SelectAll();
        return;
    }
    // 7.
    USUA_ACCE.declare(true);
    l.dialog->End();
}

bool ACCEADMIFIN() { return true; }

void ACCEADMI_ENVIARCORREO()
{
    ROUTINE();
    // The logo's URL comes from the LOGO_PATH setting, with "/IMAGENES/LOGO.PNG" passed as the
    // fallback.
    const std::string logo = descarga::makerUrl(os::setting("LOGO_PATH", "/IMAGENES/LOGO.PNG"));
    // The key, the password and the logo URL are HTML-escaped before they go into the body.
    const std::string body =
        "<html><head><style>table, th, td { border: none; }</style></head><body>"
        "<table border=\"0\" bgcolor=\"#FFFFFF\"><tr><th><font color=\"black\" face=\"arial black\">"
        "Recuperci&oacute;n de Clave y contrase&ntilde;a del Administrador</font></th></tr></table><br>"
        "<table cellspacing=\"1\">"
        "<tr><td bgcolor=\"yellow\"><font face=\"arial black\">Clave del administrador</font></td>"
        "<td bgcolor=\"white\"><font face=\"arial black\">" +
        rt::htmlText(ADMI_CLV.get()) +
        "</font></td></tr>"
        "<tr><td bgcolor=\"yellow\"><font face=\"arial black\">Contrase&ntilde;a</font></td>"
        "<td><font face=\"arial black\">" +
        rt::htmlText(ADMI_PWD.get()) +
        "</font></td></tr></table><p></p>"
        "<p><img src=\"" +
        rt::htmlText(logo) + "\" width=\"200\"></p></body></html>";
    // The address is sent trimmed. Only readAdministrator(true) fills ADMI_CEL, so a read made
    // without the mail leaves whatever it held before.
    ENVIAR_CORREO(rt::alltrim(ADMI_CEL.get()), "RECUERACION DE CLAVES DEL ADMINISTRADOR", body);
}
