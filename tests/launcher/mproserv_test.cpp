// The remote server form: its administrator gate, its fields and buttons,
// and that it stores nothing.
#include "launcher/mproserv.h"

#include "remote_forms.h"
#include "platform/guikit/testing.h"
#include "platform/runtime/routines.h"

using namespace admintest;
using namespace remotetest;
using rt::W;
using Lines = std::vector<std::string>;

namespace {

// The title under which answers holds the action that drives the form.
const std::string kForm = "Configurar este equipo como servidor remoto";

class ServerForm : public Screens {
protected:
    // The form opened from the desktop; the body acts in it, then "&Salir"
    // when it is still open. Whether it was shown.
    bool openForm(std::function<void(gui::Shown&)> body)
    {
        // The body acts while the form is shown; pressing &Salir afterwards, only if the form is
        // still open, lets MPROSERV return.
        answers[kForm] = [body](gui::Shown& s) {
            body(s);
            if (isShown(kForm)) s.press("&Salir");
        };
        // Comparing the counts before and after shows whether this call showed the form, since
        // earlier calls in the same test are counted too.
        const int before = shown(kForm);
        MPROSERV();
        return shown(kForm) > before;
    }
};

}  // namespace

TEST(RemoteFieldWidth, IsTheTablesWidthOfTwentyOrMoreAndThirtyFiveMore)
{
    struct Case { int table, field; };
    // Table widths below 20 (19, 0, -5) are raised to 20 before 35 is added, so they all give 55;
    // 100 gives 135 and 165 gives 200.
    for (auto c : {Case{100, 135}, Case{165, 200}, Case{130, 165}, Case{20, 55}, Case{19, 55}, Case{0, 55},
                   Case{-5, 55}})
        EXPECT_EQ(mproserv::remoteFieldWidth(c.table), c.field) << c.table;
}

TEST_F(ServerForm, ShowsTheConnectionKindAndTheDatabaseUserInTheirGroups)
{
    onTheDesktop([&](gui::Shown&) {
        Lines groups, labels, buttons, radio;
        std::vector<int> widths, groupWidths;
        std::vector<unsigned> groupColours, resting;
        bool masked = false, plainOthers = true, colours = true;
        gui::FontP fieldFont;
        EXPECT_TRUE(openForm([&](gui::Shown& s) {
            EXPECT_EQ(s.width, 640);
            EXPECT_EQ(s.height, 600);
            for (const auto& g : controlsOf<gui::TGroup>(s)) {
                groups.push_back(g->label());
                groupColours.push_back(g->fore());
                groupWidths.push_back(g->w());
            }
            for (const auto& say : controlsOf<gui::TSay>(s)) labels.push_back(say->text());
            for (const auto& b : controlsOf<gui::TRBtn>(s)) {
                buttons.push_back(b->caption() + " " + std::to_string(b->w()) + "x" + std::to_string(b->h()));
                resting.push_back(b->resting());
            }
            auto radios = controlsOf<gui::TRadMenu>(s);
            ASSERT_EQ(radios.size(), 1u);
            radio = radios[0]->items();
            EXPECT_EQ(radios[0]->nOption(), 1);
            auto gets = controlsOf<gui::TGet>(s);
            // All four fields start blank. The first holds 15 characters, the second 200 and the
            // fourth 25, and only the fourth is masked.
            ASSERT_EQ(gets.size(), 4u);
            for (const auto& g : gets) {
                widths.push_back(g->w());
                EXPECT_EQ(g->text(), std::string(g->text().size(), ' '));
                colours = colours && g->font() && g->font()->face == "Lucida Console" && g->font()->bold &&
                          g->font()->height == -20;
            }
            masked = gets[3]->masked();
            fieldFont = gets[0]->font();
            for (int i = 0; i < 3; ++i) plainOthers = plainOthers && !gets[std::size_t(i)]->masked();
            EXPECT_EQ(gets[0]->text().size(), 15u);
            EXPECT_EQ(gets[1]->text().size(), 200u);
            EXPECT_EQ(gets[3]->text().size(), 25u);
            // The user field lies to the right of its label.
            const auto says = controlsOf<gui::TSay>(s);
            // says[3] is "Clave de usuario", so the third field must start at or past that label's
            // right edge, on the same row.
            EXPECT_GE(gets[2]->x(), says[3]->x() + says[3]->w());
            EXPECT_EQ(gets[2]->y(), says[3]->y());
        }));
        EXPECT_EQ(groups, (Lines{W("Tipo de conexión remota"), "Usuario de la base de datos"}));
        EXPECT_EQ(groupColours, (std::vector<unsigned>{8388608, 8388608}));
        EXPECT_EQ(groupWidths, (std::vector<int>{620, 620})) << "310 units";
        EXPECT_EQ(labels, (Lines{"", "", "", "Clave de usuario", W("Contraseña")}));
        EXPECT_EQ(radio, (Lines{W("IP Pública"), "IP Privada", "Dominio Web"}));
        EXPECT_EQ(widths, (std::vector<int>{270, 400, 330, 330})) << "the table's widths and 35 more, in units";
        EXPECT_TRUE(masked) << "Contraseña";
        EXPECT_TRUE(plainOthers);
        EXPECT_TRUE(colours);
        EXPECT_EQ(buttons, (Lines{"&Aplicar configuracion y guardar cambios 310x30", "&Salir 110x30"}));
        EXPECT_EQ(resting, (std::vector<unsigned>{2282461, 2975797})) << "AMBAR, VERDE";
        EXPECT_EQ(shown(kLogin), 0) << "no administrator: no login";
        ASSERT_TRUE(fieldFont);
        // Kept past the form's end so the test can check that its fonts were ended.
        EXPECT_TRUE(fieldFont->ended) << "the form's fonts ended";
    });
}

TEST_F(ServerForm, OnlySalirClosesItAndNothingIsStored)
{
    onTheDesktop([&](gui::Shown&) {
        std::map<std::string, std::string> before;
        Lines steps;
        EXPECT_TRUE(openForm([&](gui::Shown& s) {
            before = filesUnder(drive.root);
            auto gets = controlsOf<gui::TGet>(s);
            // Choosing option 3 and typing into the fields changes nothing on disk; Esc, the close
            // box, Aplicar and Alt+A all leave the form open, and only Alt+S closes it and sets
            // SERV_LEND.
            controlsOf<gui::TRadMenu>(s)[0]->Select(3);
            gets[1]->SetText("servidor.ejemplo.mx");
            gets[2]->SetText("usuario");
            gets[3]->SetText("secreto");
            struct Act { const char* what; std::function<void()> act; };
            for (const auto& a : {Act{"Esc", [&] { s.key(gui::K_ESC); }}, Act{"close box", [&] { s.close(); }},
                                  Act{"Aplicar", [&] { s.press("&Aplicar configuracion y guardar cambios"); }},
                                  Act{"Alt+A", [&] { s.key(gui::K_ALT | 'A'); }}}) {
                a.act();
                gui::processEvents();
                steps.push_back(std::string(a.what) + (isShown(kForm) ? " open" : " closed"));
            }
            EXPECT_FALSE(rt::var("SERV_LEND").logical());
            s.key(gui::K_ALT | 'S');
            gui::processEvents();
            steps.push_back(std::string("Alt+S") + (isShown(kForm) ? " open" : " closed"));
        }));
        EXPECT_EQ(steps, (Lines{"Esc open", "close box open", "Aplicar open", "Alt+A open", "Alt+S closed"}));
        EXPECT_TRUE(rt::var("SERV_LEND").logical());
        EXPECT_TRUE(filesUnder(drive.root) == before) << "no table or file differs";
        // The entries stay on screen only; the password is not kept once the form has gone.
        const rt::Value& v = rt::var("SERV_V");
        ASSERT_EQ(v.len(), 5u);
        EXPECT_EQ(v.at(1).number(), 3);
        EXPECT_EQ(rt::trim(v.at(3).text()), "servidor.ejemplo.mx");
        EXPECT_EQ(rt::trim(v.at(4).text()), "usuario");
        EXPECT_EQ(v.at(5).text(), std::string(25, ' '));
        EXPECT_EQ(rt::var("SERV_ACMPS").len(), 5u);
        EXPECT_TRUE(rt::var("SERV_OPROC").as<gui::TDialog>() != nullptr) << "left behind";
        // Nothing left behind holds what was typed as the password.
        EXPECT_TRUE(rt::var("SERV_O").at(5).isNil()) << "the password's control let go";
        const auto dialog = rt::var("SERV_OPROC").as<gui::TDialog>();
        ASSERT_TRUE(dialog);
        Lines held;
        for (const auto& c : dialog->controls())
            if (auto get = std::dynamic_pointer_cast<gui::TGet>(c)) held.push_back(rt::trim(get->text()));
        EXPECT_EQ(held, (Lines{"", "servidor.ejemplo.mx", "usuario", ""})) << "the password's control emptied";
    });
}

TEST_F(ServerForm, WithAnAdministratorItOpensOnlyAfterHisLogin)
{
    struct Case {
        const char* what;
        std::function<void(gui::Shown&)> login;
        bool form;
    };
    // With administrator JEFE planted, only the right key and password open the form; a wrong
    // password then Salir, Salir alone, or the close box do not. The login shows exactly once in
    // each case.
    const std::vector<Case> cases = {
        {"right key and password", [](gui::Shown& s) { typeLogin(s, "JEFE", "clave"); s.press("&Ingresar"); }, true},
        {"wrong password", [](gui::Shown& s) {
             typeLogin(s, "JEFE", "otra");
             s.press("&Ingresar");
             s.press("&Salir");
         }, false},
        {"Salir", [](gui::Shown& s) { s.press("&Salir"); }, false},
        {"close box", [](gui::Shown& s) { s.close(); }, false},
    };
    onTheDesktop([&](gui::Shown&) {
        plant("JEFE", "Soporte", "clave");
        for (const auto& c : cases) {
            // Cleared before each case, so the single login expected is this case's own.
            seen.clear();
            answers[kLogin] = c.login;
            EXPECT_EQ(openForm([](gui::Shown&) {}), c.form) << c.what;
            EXPECT_EQ(shown(kLogin), 1) << c.what;
        }
    });
}

TEST_F(ServerForm, HostsOpenItByNameAndTheLauncherCarriesIt)
{
    ASSERT_NE(rt::findRoutine("MPROSERV"), nullptr);
    onTheDesktop([&](gui::Shown&) {
        answers[kForm] = [](gui::Shown& s) { s.press("&Salir"); };
        // Called by name, as the suite's other programs do, it shows the same form.
        rt::callRoutine("MPROSERV");
        EXPECT_EQ(shown(kForm), 1);
    });
}
