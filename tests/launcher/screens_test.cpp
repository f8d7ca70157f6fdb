// What a person sees on the launcher's smaller screens, read back through the
// kit as each comes up: every control in creation order (which is the tab
// order) with its class, place and size, font, texts and colours. The
// expected listings were read from the screens as they were first built; a
// change to how a screen is put together must leave them as they are.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

#include "fixture.h"
#include "launcher/copisegu.h"
#include "launcher/errores.h"
#include "launcher/helpers/appearch.h"
#include "launcher/helpers/calendar.h"
#include "launcher/helpers/utileria.h"
#include "launcher/mproclie.h"
#include "platform/guikit/bars.h"
#include "platform/guikit/guikit.h"
#include "platform/guikit/testing.h"
#include "platform/os/os.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/error.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"

namespace fs = std::filesystem;

namespace {

// Writes the face, the height as stored (negative included) and " bold" when set. With no font of
// the control's own, it writes "-". For example, Courier, -14, bold gives "Courier -14 bold".
std::string fontOf(const gui::FontP& f)
{
    if (!f) return "-";
    return f->face + " " + std::to_string(f->height) + (f->bold ? " bold" : "");
}

// One line a control.
std::string controlLine(const gui::ControlP& c)
{
    std::ostringstream o;
    // Every line starts with class name, x,y, width x height, the bracketed font and " disabled"
    // when the control is not enabled. The kind-specific fields follow.
    o << c->className() << " " << c->x() << "," << c->y() << " " << c->w() << "x" << c->h() << " ["
      << fontOf(c->font()) << "]" << (c->enabled() ? "" : " disabled");
    // The casts are tried in this order and only the first match adds its fields. A control of a
    // kind not listed ends after the common part.
    if (auto s = std::dynamic_pointer_cast<gui::TSay>(c))
        o << " '" << s->text() << "' " << s->fore() << "/" << s->back() << (s->centred() ? " centred" : "")
          << (s->right() ? " right" : "") << (s->shaded() ? " shaded" : "");
    else if (auto b = std::dynamic_pointer_cast<gui::TButton>(c))
        o << " '" << b->caption() << "'" << (b->isDefault() ? " default" : "");
    else if (auto r = std::dynamic_pointer_cast<gui::TRBtn>(c))
        o << " '" << r->caption() << "' " << r->resting() << "/" << r->over() << "/" << r->textColour() << " r"
          << r->radius();
    else if (auto g = std::dynamic_pointer_cast<gui::TGet>(c))
        o << " '" << g->text() << "'" << (g->masked() ? " masked" : "");
    else if (auto l = std::dynamic_pointer_cast<gui::TComboBox>(c)) {
        // A combo box shows its selected position, then "of" and every item. The calendar's "6 of
        // Enero ... Diciembre" is one example.
        o << " " << l->position() << " of";
        for (const auto& item : l->items()) o << " " << item;
    } else if (auto f = std::dynamic_pointer_cast<gui::TGroup>(c))
        o << " '" << f->label() << "' " << f->fore();
    else if (auto m = std::dynamic_pointer_cast<gui::TMeter>(c))
        o << " total " << m->total();
    else if (auto e = std::dynamic_pointer_cast<gui::TMeterEx>(c)) {
        const gui::TMeterEx::Options m = e->options();
        // For example, "vertical r10 16777041/16777041 0 of 100" is a vertical meter with radius
        // 10, its two frame values, and value 0 of total 100.
        o << (m.vertical ? " vertical" : "") << " r" << m.radius << " " << m.frame1 << "/" << m.frame2 << " "
          << m.value << " of " << m.total;
    } else if (auto p = std::dynamic_pointer_cast<gui::TBtnBmp>(c))
        o << (p->bordered() ? " bordered" : "") << (p->hasPicture() ? " picture" : "");
    return o.str();
}

// The listing of a dialog as it comes up.
std::string listing(const gui::Shown& s)
{
    std::ostringstream o;
    // The header line holds the quoted title, the dialog size and the dialog's font. A line per
    // control follows, in controls() order. The dialog must be non-null; the hook checks that
    // before calling.
    o << "'" << s.title << "' " << s.width << "x" << s.height << " [" << fontOf(s.dialog->font()) << "]\n";
    for (const auto& c : s.dialog->controls()) o << controlLine(c) << "\n";
    return o.str();
}

// This must match the form's title exactly, since the hook picks which button to press by this
// text.
const char* const kClientTitle = "Configurar este equipo como CLIEidor remoto";
// The hook recognises the restructure progress window by this title and leaves it to close on its
// own.
const char* const kRestructureTitle = "Actualizando . . .";

// The listings as the screens were first built.
const char* const kCalendar =
    "'Calendario 2024' 370x270 [Ms Sans Serif -8 bold]\n"
    "TSAY 10,10 350x20 [-] '' 0/16777215 shaded\n"
    "TSAY 12,12 346x16 [-] '12 - JUNIO - 2024' 0/16777215 centred\n"
    "TBUTTON 260,40 100x20 [-] '&Aceptar'\n"
    "TBUTTON 260,70 100x20 [-] '&Salir'\n"
    "TSAY 10,40 34x20 [-] 'Dom' 16777215/2876980 right\n"
    "TSAY 44,40 34x20 [-] 'Lun' 16777215/2876980 right\n"
    "TSAY 78,40 34x20 [-] 'Mar' 16777215/2876980 right\n"
    "TSAY 112,40 34x20 [-] 'Mie' 16777215/2876980 right\n"
    "TSAY 146,40 34x20 [-] 'Jue' 16777215/2876980 right\n"
    "TSAY 180,40 34x20 [-] 'Vie' 16777215/2876980 right\n"
    "TSAY 212,40 34x20 [-] 'Sab' 16777215/2876980 right\n"
    "TSAY 10,60 32x32 [Courier -14 bold] '.' 16777215/16777215 right shaded\n"
    "TSAY 44,60 32x32 [Courier -14 bold] '.' 16777215/16777215 right shaded\n"
    "TSAY 78,60 32x32 [Courier -14 bold] '.' 16777215/16777215 right shaded\n"
    "TSAY 112,60 32x32 [Courier -14 bold] '.' 16777215/16777215 right shaded\n"
    "TSAY 146,60 32x32 [Courier -14 bold] '.' 16777215/16777215 right shaded\n"
    "TSAY 180,60 32x32 [Courier -14 bold] '.' 16777215/16777215 right shaded\n"
    "TSAY 214,60 32x32 [Courier -14 bold] ' 1' 0/16777215 right shaded\n"
    "TSAY 10,94 32x32 [Courier -14 bold] ' 2' 0/16777215 right shaded\n"
    "TSAY 44,94 32x32 [Courier -14 bold] ' 3' 0/16777215 right shaded\n"
    "TSAY 78,94 32x32 [Courier -14 bold] ' 4' 0/16777215 right shaded\n"
    "TSAY 112,94 32x32 [Courier -14 bold] ' 5' 0/16777215 right shaded\n"
    "TSAY 146,94 32x32 [Courier -14 bold] ' 6' 0/16777215 right shaded\n"
    "TSAY 180,94 32x32 [Courier -14 bold] ' 7' 0/16777215 right shaded\n"
    "TSAY 214,94 32x32 [Courier -14 bold] ' 8' 0/16777215 right shaded\n"
    "TSAY 10,128 32x32 [Courier -14 bold] ' 9' 0/16777215 right shaded\n"
    "TSAY 44,128 32x32 [Courier -14 bold] '10' 0/16777215 right shaded\n"
    "TSAY 78,128 32x32 [Courier -14 bold] '11' 0/16777215 right shaded\n"
    "TSAY 112,128 32x32 [Courier -14 bold] '12' 16777215/8388608 right shaded\n"
    "TSAY 146,128 32x32 [Courier -14 bold] '13' 0/16777215 right shaded\n"
    "TSAY 180,128 32x32 [Courier -14 bold] '14' 0/16777215 right shaded\n"
    "TSAY 214,128 32x32 [Courier -14 bold] '15' 0/16777215 right shaded\n"
    "TSAY 10,162 32x32 [Courier -14 bold] '16' 0/16777215 right shaded\n"
    "TSAY 44,162 32x32 [Courier -14 bold] '17' 0/16777215 right shaded\n"
    "TSAY 78,162 32x32 [Courier -14 bold] '18' 0/16777215 right shaded\n"
    "TSAY 112,162 32x32 [Courier -14 bold] '19' 0/16777215 right shaded\n"
    "TSAY 146,162 32x32 [Courier -14 bold] '20' 0/16777215 right shaded\n"
    "TSAY 180,162 32x32 [Courier -14 bold] '21' 0/16777215 right shaded\n"
    "TSAY 214,162 32x32 [Courier -14 bold] '22' 0/16777215 right shaded\n"
    "TSAY 10,196 32x32 [Courier -14 bold] '23' 0/16777215 right shaded\n"
    "TSAY 44,196 32x32 [Courier -14 bold] '24' 0/16777215 right shaded\n"
    "TSAY 78,196 32x32 [Courier -14 bold] '25' 0/16777215 right shaded\n"
    "TSAY 112,196 32x32 [Courier -14 bold] '26' 0/16777215 right shaded\n"
    "TSAY 146,196 32x32 [Courier -14 bold] '27' 0/16777215 right shaded\n"
    "TSAY 180,196 32x32 [Courier -14 bold] '28' 0/16777215 right shaded\n"
    "TSAY 214,196 32x32 [Courier -14 bold] '29' 0/16777215 right shaded\n"
    "TSAY 10,230 32x32 [Courier -14 bold] '30' 0/16777215 right shaded\n"
    "TSAY 44,230 32x32 [Courier -14 bold] '.' 16777215/16777215 right shaded\n"
    "TSAY 78,230 32x32 [Courier -14 bold] '.' 16777215/16777215 right shaded\n"
    "TSAY 112,230 32x32 [Courier -14 bold] '.' 16777215/16777215 right shaded\n"
    "TSAY 146,230 32x32 [Courier -14 bold] '.' 16777215/16777215 right shaded\n"
    "TSAY 180,230 32x32 [Courier -14 bold] '.' 16777215/16777215 right shaded\n"
    "TSAY 214,230 32x32 [Courier -14 bold] '.' 16777215/16777215 right shaded\n"
    "TCOMBOBOX 260,100 100x24 [-] 6 of Enero Febrero Marzo Abril Mayo Junio Julio Agosto Septiembre Octubre Noviembre Diciembre\n"
    "TBTNBMP 260,240 24x24 [-] bordered\n"
    "TBTNBMP 286,240 24x24 [-] bordered\n"
    "TBTNBMP 312,240 24x24 [-] bordered\n"
    "TBTNBMP 338,240 24x24 [-] bordered\n";
const char* const kClientForm =
    "'Configurar este equipo como CLIEidor remoto' 640x190 [Lucida Console -14 bold]\n"
    "TRBTN 10,80 310x30 [Arial Black 13 bold] '&Conectar este equipo al servidor remoto' 2282461/2095855/0 r0\n"
    "TRBTN 330,80 110x30 [Arial Black 13 bold] '&Salir' 2975797/1173284/16777215 r0\n";
// The three arguments to the info box have an empty middle one, and the listing holds just two
// TSay lines, at y 20 and y 40, plus a TGET placed at 20000,20000.
const char* const kInfoBox =
    "'Aviso' 270x130 [Lucida Console 13]\n"
    "TSAY 12,20 250x18 [Lucida Console 13] 'Primera linea' 0/16777215 centred\n"
    "TSAY 12,40 250x18 [Lucida Console 13] 'Tercera linea mas larga' 0/16777215 centred\n"
    "TRBTN 84,80 110x26 [Arial Black 13 bold] 'Aceptar' 1340927/2139391/0 r20\n"
    "TGET 20000,20000 20x20 [Lucida Console 13] ''\n";
const char* const kYesNoBox =
    "'Seleccione' 190x115 [Lucida Console 13]\n"
    "TSAY 12,20 150x18 [Lucida Console 13] 'Una pregunta?' 0/16777215 centred\n"
    "TRBTN 22,60 68x26 [Arial Black 13 bold] '&Si' 2975797/1173284/16777215 r20\n"
    "TRBTN 100,60 68x26 [Arial Black 13 bold] '&No' 1340927/2139391/0 r20\n"
    "TGET 20000,20000 20x20 [Lucida Console 13] ''\n";
// This is the listing for APPEARCH with an empty array. The TSAY carries the text passed in, and
// the meter's total is 100.
const char* const kRestructure =
    "'Actualizando . . .' 316x120 [-]\n"
    "TSAY 10,10 145x13 [MS Sans Serif -10 bold] 'Actualizando la tabla NADA' 0/16777215\n"
    "TMETER 10,40 280x20 [-] total 100\n";
const char* const kErrorReport =
    "'TARVELON Contabilidad electr\363nica' 450x350 [MS Sans Serif -11]\n"
    "TSAY 104,6 232x44 [-] 'TARVELON Contabilidad electr\363nica ha detectado un problema y debe cerrarse.' 0/15790320 centred\n"
    "TGROUP 10,40 430x120 [-] '' 0\n"
    "TSAY 20,70 400x40 [-] 'INFORME A TARVELON DE ESTE PROBLEMA' 0/15790320 centred\n"
    "TSAY 20,110 400x40 [-] 'Se ha creado un archivo de texto con el informe que puede enviarnos.Lo consideraremos como confidencial y an\363nimo.' 0/15790320 centred\n"
    "TBUTTON 10,260 160x22 [-] '&Salir y no enviar'\n"
    "TBUTTON 348,180 92x20 [-] '&Ver informe'\n"
    "TBUTTON 280,260 160x20 [-] '&Enviar informe'\n";
// The backup window's weekday and date are today's: {DAY} and {DATE} here.
const char* const kBackup =
    "'' 700x260 [-]\n"
    "TPROGRESSWHEEL 10,10 100x100 [Samba is Dead -60 bold]\n"
    "TMETEREX 250,20 4x220 [-] vertical r10 16777041/16777041 0 of 100\n"
    "TMETEREX 254,20 4x220 [-] vertical r10 12632256/12632256 0 of 100\n"
    "TSAY 270,30 99x17 [Lucida Console -15] 'PROCESO   :' 16777215/5258255\n"
    "TSAY 270,50 360x34 [Lucida Console -30] 'Realizando copia de ' 16777041/5258255\n"
    "TSAY 270,80 162x34 [Lucida Console -30] 'seguridad' 16777041/5258255\n"
    "TSAY 270,156 99x17 [Lucida Console -15] 'FECHA     :' 16777215/5258255\n"
    "TSAY 270,176 125x27 [Lucida Console -23] '{DAY}' 16777041/5258255\n"
    "TSAY 270,200 138x27 [Lucida Console -23] '{DATE}' 16777041/5258255\n";

class Screens : public ::testing::Test {
protected:
    void SetUp() override
    {
        rt::releaseAll();
        testing_drive::strictRunTime();
        // Only dialogs with an object are listed, and only the first listing per title is kept, so
        // a later dialog with the same title cannot overwrite it. The client form is left through
        // "&Salir". Other titled dialogs are closed, while the untitled window and the restructure
        // window are left alone.
        previous = gui::setShowHook([this](gui::Shown& s) {
            if (s.kind != gui::Shown::Dialog || !s.dialog) return;
            if (!seen.count(s.title)) seen[s.title] = listing(s);
            // The modal ones are left as a person leaves them; the progress
            // windows go on their own.
            if (s.title == kClientTitle) s.press("&Salir");
            else if (s.title != "" && s.title != kRestructureTitle) s.close();
        });
    }
    // Restoring the previous hook keeps this fixture's hook, which captures this object, from
    // outliving the test.
    void TearDown() override { gui::setShowHook(previous); }

    // The listing of the dialog of that title, with the listing itself in a
    // failure's message.
    void expectListing(const std::string& title, const std::string& expected)
    {
        // ASSERT returns before seen[title] is read, so a missing title never inserts an empty
        // listing.
        ASSERT_TRUE(seen.count(title)) << title;
        EXPECT_EQ(seen[title], expected) << "\n---listing---\n" << seen[title] << "---end---";
    }

    testing_drive::Drive drive;
    // Maps each dialog title to the listing of the first dialog shown with it.
    std::map<std::string, std::string> seen;
    gui::ShowHook previous;
};

}  // namespace

TEST_F(Screens, TheCalendar)
{
    // The company folder and the public variables set up what the calendar shows; V_EJERCICIO 2024
    // is why the expected title is "Calendario 2024".
    fs::create_directories(drive.tarvelon() / "EMPR0001" / "CONTAB");
    ASSERT_TRUE(os::setCurrentFolder("\\TARVELON\\BitMap"));
    rt::setPublic("V_EJERCICIO", rt::Value(2024));
    rt::setPublic("V_MESINICIO", rt::Value(4));
    rt::setPublic("V_MESFINAL", rt::Value(9));
    rt::setPublic("UDS_EMNU", rt::Value("0001"));
    // For 12 June 2024, the listing's day 12 has different colours from the other days, and the
    // combo selects position 6 of the months. June 1 is a Saturday, so ' 1' sits at x 214 in the
    // first row, after six '.' cells.
    CALENDAR(rt::jdnFromYmd(2024, 6, 12), nullptr);
    expectListing("Calendario 2024", kCalendar);
}

TEST_F(Screens, TheClientForm)
{
    // The hook presses "&Salir" as soon as the form is listed, so this call returns.
    MPROCLIE();
    expectListing(kClientTitle, kClientForm);
}

TEST_F(Screens, TheProgramsBoxes)
{
    // The empty middle line produces no TSay, which is why the second line sits right under the
    // first.
    MSGINFOX("Primera linea", "", "Tercera linea mas larga");
    expectListing("Aviso", kInfoBox);
    MSGYESNOX("VERDE", "Una pregunta?");
    expectListing("Seleccione", kYesNoBox);
}

TEST_F(Screens, TheRestructuresProgress)
{
    ASSERT_TRUE(os::setCurrentFolder("\\TARVELON"));
    // An empty array and the file name NADA.DBF are passed; the text given becomes the TSAY
    // caption in the expected listing.
    APPEARCH(rt::Value::array(0), "NADA.DBF", "Actualizando la tabla NADA");
    expectListing(kRestructureTitle, kRestructure);
}

TEST_F(Screens, TheBackupWindow)
{
    COPISEGU();
    ASSERT_TRUE(seen.count(""));
    std::string& shown = seen[""];
    // put replaces the first quoted occurrence of a text with a marker and keeps the quotes. When
    // there is no match, shown is left as it is, so only today's weekday name changes the listing.
    auto put = [&](const std::string& what, const std::string& mark) {
        const std::size_t at = shown.find("'" + what + "'");
        if (at != std::string::npos) shown.replace(at + 1, what.size(), mark);
    };
    // The date and weekday change from day to day, so they are swapped for the {DATE} and {DAY}
    // marks the expected listing uses.
    put(rt::DTOC(rt::today()), "{DATE}");
    for (const char* day : {"Domingo", "Lunes", "Martes", "Miércoles", "Jueves", "Viernes", "Sábado"})
        put(rt::W(day), "{DAY}");
    expectListing("", kBackup);
}

TEST_F(Screens, TheErrorReportsDialog)
{
    // ERRORDIALOG may end with rt::QuitCalled; catching it lets the listing check run after the
    // dialog has been recorded.
    rt::ErrorObject e = rt::errorOf(rt::EG_CREATE, 2001, "BASE", "Create error", "PRUEBA", "NADA.DBF");
    try {
        ERRORDIALOG(e);
    } catch (const rt::QuitCalled&) {
    }
    expectListing(rt::W("TARVELON Contabilidad electrónica"), kErrorReport);
}
