/*
 * Runs the administrator account screen, which writes or deletes the rows of the administrador
 * table, and handles the mailed confirmation code. CAPTADMI blanks the ADMI_ variables and goes
 * through the ACCEADMI login only when a row already exists. It then rereads the row with its mail
 * address and shows a modal dialog whose three fields start from ADMI_CLV, ADMI_NOM and ADMI_PWD.
 * The Guardar and Eliminar buttons call GRABADMI and CAPTADMI_ELIMADMI, which first copy the edit
 * texts back through commit, using the fields held in the static Screen while the dialog is open.
 * MCAPADMI_ENVIAR stores a five-digit code in ADMI_CODIGO and mails it; CAPTADMI_INGRESAR_CODIGO
 * then asks for the code and compares it.
 */
#include "admin/captadmi.h"

#include <random>

#include "admin/acceadmi.h"
#include "launcher/helpers/descarga.h"
#include "launcher/helpers/formas.h"
#include "launcher/helpers/utileria.h"
#include "platform/dbkit/dbkit.h"
#include "platform/guikit/guikit.h"
#include "platform/os/os.h"
#include "platform/runtime/error.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"

namespace {

// The screen's controls (key, name, password) and dialog, and the code sent
// by mail; the main window's font.
constexpr rt::Var<rt::Value> ADMI_O{"ADMI_O"};
constexpr rt::Var<gui::DialogP> ADMI_OCAPT{"ADMI_OCAPT"};
// Absent until MCAPADMI_ENVIAR runs; CAPTADMI_INGRESAR_CODIGO treats a missing value, or one that
// is not five characters of text, as no code sent.
constexpr rt::Var<std::string> ADMI_CODIGO{"ADMI_CODIGO"};

// The screen's fields while it is shown.
struct Screen {
    gui::DialogP dialog;
    gui::GetP key, name, password;
};

// Filled only while CAPTADMI's dialog is active and empty otherwise, so commit and the buttons'
// End calls do nothing outside the screen.
Screen& screen()
{
    static Screen s;
    return s;
}

// The fields' edit texts become the variables' values.
void commit()
{
    const Screen& s = screen();
    // With no screen open the variables keep their values, so GRABADMI and CAPTADMI_ELIMADMI check
    // whatever was read last.
    if (!s.dialog) return;
    // ADMI_CEL has no field, so it keeps the address read by readAdministrator(true), and GRABADMI
    // writes it back as read.
    ADMI_CLV.declare(s.key->text());
    ADMI_NOM.declare(s.name->text());
    ADMI_PWD.declare(s.password->text());
}

void auditBox(const rt::ErrorObject& e, const std::string& separator)
{
    // Shows one box with the error's codes, subsystem and description; MCAPADMI_ENVIAR passes ";"
    // or ";\r\n" as the separator, giving a single line or one line per item.
    gui::MsgInfo("Error Auditoria " + separator + "Error: " + std::to_string(e.GENCODE) + separator +
                     "SubC: " + std::to_string(e.SUBCODE) + separator + "OSCode: " + std::to_string(e.OSCODE) +
                     separator + "SubSystem: " + e.SUBSYSTEM + separator + "Message: " + e.DESCRIPTION,
                 "Aviso");
}

// The screens' dialog: 15 text rows by 80 columns over the main window, in its font.
gui::DialogP ownDialog(const std::string& title)
{
    return gui::TDialog::New({.title = title, .pixels = false, .bottom = 15, .right = 80, .back = 16777215,
                              .font = utileria::MENU_OFONT.get(), .owner = OWTARVE()});
}

// 6. The labels and fields in tab order, then the buttons; the help video's
// picture button does nothing here.
Screen placeControls(const gui::DialogP& dlg)
{
    auto fieldFont = gui::TFont::New("Lucida Console", 0, -12, true);
    auto labelFont = gui::TFont::New("Lucida Console", 0, -12);
    auto label = [&](int row, const std::string& text) {
        return formas::Say{text, {.row = row, .col = 10, .font = labelFont}};
    };
    auto field = [&](int row, int w, const std::string& text, bool masked = false) {
        return formas::Get{text, {.row = row, .col = 80, .w = w, .h = 10, .font = fieldFont, .password = masked}};
    };
    // Labels sit at indexes 0, 2 and 4 and fields at 1, 3 and 5; the Screen built below takes the
    // fields at 1, 3 and 5.
    std::vector<formas::Control> controls{label(11, "Clave       "), field(10, 80, ADMI_CLV.get()),
                                          label(26, "Nombre      "), field(25, 200, ADMI_NOM.get()),
                                          label(41, rt::W("Contraseña")), field(40, 80, ADMI_PWD.get(), true)};
    DIRSIS("BITMAP");
    std::weak_ptr<gui::TDialog> weak = dlg;
    auto button = [](int col, const char* caption, const char* style, std::function<void()> action) {
        return formas::RButton{caption, std::move(action),
                               {.row = 75, .col = col, .w = 55, .h = 13, .radius = 20}, style};
    };
    // A picture-only button with no action, added after the six labels and fields, so their
    // indexes stay 0 to 5.
    controls.push_back(formas::RButton{"", nullptr,
                                       {.row = 75, .col = 10, .w = 21, .h = 13, .radius = 20,
                                        .picture = os::resolve("YOUTUBE2.BMP")},
                                       ""});
    controls.push_back(button(80, "&Guardar", "AMBAR", [] { GRABADMI(); }));
    controls.push_back(button(140, "&Eliminar", "ROJO", [] { CAPTADMI_ELIMADMI(); }));
    controls.push_back(button(200, "&Salir", "SALIR", [weak] { if (auto d = weak.lock()) d->End(); }));
    const auto made = formas::build(dlg, controls);
    Screen s{dlg, formas::as<gui::TGet>(made, 1), formas::as<gui::TGet>(made, 3), formas::as<gui::TGet>(made, 5)};
    // ADMI_O must already be the array CAPTADMI declares; the key, name and password controls go
    // into its slots 1 to 3.
    rt::Value& slots = ADMI_O.value();
    slots.at(1) = rt::Value::object(s.key);
    slots.at(2) = rt::Value::object(s.name);
    slots.at(3) = rt::Value::object(s.password);
    return s;
}

}  // namespace

void CAPTADMI()
{
    ROUTINE();
    // 1.
    acceadmi::blankAdministrator();
    ADMI_O.declare(rt::Value::array(4));

    // 2. The login when an administrator exists.
    DIRSIS("TARVELON");
    UTILERIA_ACTUALIZAR_DB(MENU_OSERVER());
    // With no stored administrator, anyone reaches the screen and can create one; with one, a
    // failed or cancelled login ends here. ACCEADMI does its own read, so this read only decides
    // whether the login is needed.
    if (acceadmi::readAdministrator(false) && !ACCEADMI()) return;

    // 3. The stored administrator, read afresh.
    UTILERIA_ACTUALIZAR_DB(MENU_OSERVER());
    // Blanked before the read, so an empty table shows empty fields rather than values left by the
    // login.
    acceadmi::blankAdministrator();
    acceadmi::readAdministrator(true);

    // 4-6.
    auto dlg = ownDialog("Administrador de los sistema");
    ADMI_OCAPT.declare(dlg);
    const Screen s = placeControls(dlg);

    // 7. The picture folder stays current.
    screen() = s;
    // Screen is filled only for the modal Activate and cleared afterwards, so the buttons' commit
    // reads the live fields.
    dlg->Activate(true, true);
    screen() = Screen{};
}

// The key and the password must be non-blank after trimming, while the name may be empty. Returns
// false when a check fails and an empty value otherwise.
rt::Value GRABADMI()
{
    ROUTINE();
    commit();
    const std::string key = rt::alltrim(ADMI_CLV.get());
    const std::string password = rt::alltrim(ADMI_PWD.get());
    if (key.empty()) {
        MSGINFOX(rt::W("Clave de administrador vacía"));
        return rt::Value(false);
    }
    if (password.empty()) {
        MSGINFOX(rt::W("Contrseña vacía."));
        return rt::Value(false);
    }
    // Values are stored trimmed; readAdministrator pads them back to their widths, so the login's
    // padded comparison still matches.
    auto server = MENU_OSERVER();
    // The new administrator is written first, then the others go: a refused
    // write leaves the administrator that was stored.
    const std::string k = db::quote(key), n = db::quote(rt::alltrim(ADMI_NOM.get())), p = db::quote(password),
                      c = db::quote(rt::alltrim(ADMI_CEL.get()));
    // ON DUPLICATE KEY UPDATE is MySQL's upsert: a row that clashes on a unique key of the table
    // is updated instead of a second row being inserted.
    server->SqlQuery("INSERT INTO administrador (CLVADM, NOMADM, PWDADM, CELADM) VALUES (" + k + ", " + n + ", " + p +
                     ", " + c + ") ON DUPLICATE KEY UPDATE CLVADM = VALUES(CLVADM), NOMADM = VALUES(NOMADM), " +
                     "PWDADM = VALUES(PWDADM), CELADM = VALUES(CELADM)");
    UTILERIA_ACTUALIZAR_DB(server);
    // Every row whose key differs from the saved one is deleted, so the table is left with the
    // saved key's rows.
    server->SqlQuery("DELETE FROM administrador WHERE CLVADM <> " + k);
    UTILERIA_ACTUALIZAR_DB(server);
    MSGINFOX("Datos guardados.");
    // Closes the screen after saving; when called with no screen open, only the message appears.
    if (screen().dialog) screen().dialog->End();
    return {};
}

// Only the name is checked, not the key. TRUNCATE empties the whole table, so the next CAPTADMI
// opens without the login.
rt::Value CAPTADMI_ELIMADMI()
{
    ROUTINE();
    commit();
    if (rt::alltrim(ADMI_NOM.get()).empty()) {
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
    // The remainder is between 0 and 65535, so it has at most five digits; padl fills it to five,
    // turning 42 into "00042".
    const unsigned code = random() % 65536;
    ADMI_CODIGO.declare(rt::padl(std::to_string(code), 5, '0'));
    // 2. The greeting: the name up to and including its first blank.
    const std::string name = ADMI_NOM.get();
    const std::size_t blank = name.find(' ');
    // ADMI_NOM is read padded with blanks, so for "ABC DEF" the greeting is "ABC " (with its
    // blank), and a name with no blank is used whole.
    const std::string greeting = blank == std::string::npos ? name : name.substr(0, blank + 1);

    // 3. The transport: the system's own account, whose sender address must be set.
    bool configured = false;
    // When no sender is set, this first protect shows an audit box and configured stays false; the
    // second protect then raises again with an empty reason, so two boxes appear.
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
    const std::string logo = descarga::makerUrl(os::setting("LOGO_PATH", "/IMAGENES/LOGO.PNG"));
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
        ADMI_CODIGO.get() + "</font></td></tr></table></body></html>";

    // 5. The message.
    os::Mail mail{os::mailSender(), rt::alltrim(ADMI_CEL.get()), "Tarvelon CODIGO DE CONFIRMACION ", body};
    std::string reason;
    rt::protect(
        [&] {
            // sendMail fills reason when it fails; either failure becomes one audit box listing
            // each item on its own line.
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
    auto dlg = ownDialog(rt::W("Código de confirmación"));
    const gui::FontP labelFont = gui::TFont::New("Lucida Console", 0, -20);
    const auto line = [&labelFont](int row, int col) {
        return gui::TSay::Options{.row = row, .col = col, .w = 300, .h = 15, .centred = true, .font = labelFont};
    };
    std::weak_ptr<gui::TDialog> weak = dlg;
    const auto made = formas::build(
        dlg, {formas::Say{rt::W("El sistema te envío un código de confirmación"), line(11, 7)},
              formas::Say{rt::W("al correo electrónico."), line(26, 10)},
              formas::Say{rt::W("Por favor ingresa el código."), line(41, 10)},
              formas::Get{"0",
                          {.row = 60, .col = 132, .w = 50, .h = 15,
                           .font = gui::TFont::New("Lucida Console", 0, -20, true), .picture = "99999",
                           .centred = true, .coloured = true, .fore = 16777215, .back = 0}},
              formas::RButton{"&Continuar", [weak] { if (auto d = weak.lock()) d->End(); },
                              {.row = 85, .col = 107, .w = 100, .h = 15, .radius = 10},
                              "AMBAR"}});
    // Index 3 is the Get that follows the three Says.
    auto number = formas::as<gui::TGet>(made, 3);
    dlg->Activate(true, true);

    // A code is only right once one was sent.
    const rt::Value* sent = ADMI_CODIGO.find();
    // The typed number is padded the same way as the sent code, so typing 42 compares as "00042".
    const std::string typed = rt::padl(std::to_string(long(number->value())), 5, '0');
    // True only when a code was sent and it matches. The code stays in ADMI_CODIGO afterwards, so
    // the same code matches again on a later call.
    if (sent && sent->isText() && sent->text().size() == 5 && typed == sent->text()) return true;
    MSGINFOX(rt::W("El código ingresado no es el correcto."));
    return false;
}
