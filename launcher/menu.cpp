#include "launcher/menu.h"

#include <algorithm>

#include <netdb.h>

#include "admin/captadmi.h"
#include "admin/captempr.h"
#include "launcher/actualizar.h"
#include "launcher/copisegu.h"
#include "launcher/reinmenu.h"
#include "launcher/helpers/utileria.h"
#include "launcher/verimenu.h"
#include "platform/dbkit/dbkit.h"
#include "platform/os/os.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/error.h"
#include "platform/runtime/memvar.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"

namespace {

// One installed program as its descriptor names it.
struct Program {
    std::string caption, icon, command;
};

// Restores a descriptor additively into the three program-wide variables and
// reads them back; a descriptor whose caption or command is still no text
// (a first descriptor lacking it) gives no program.
bool readDescriptor(const std::string& file, Program& p)
{
    rt::memRestore("\\TARVELON\\SIS\\" + file, true);
    const rt::Value* caption = rt::findVar("SIS_NOMBRE");
    const rt::Value* command = rt::findVar("SIS_EXE");
    if (!caption || !caption->isText() || !command || !command->isText()) return false;
    p.caption = caption->text();
    p.command = command->text();
    p.icon = rt::textVar("SIS_ICONO");
    return true;
}

// The descriptor names of CARCH. Each pass over them starts with the three
// descriptor variables false again, so that the menu's pass and the desktop's
// pass read the same values from the same files.
std::vector<std::string> descriptorFiles()
{
    for (const char* name : {"SIS_NOMBRE", "SIS_ICONO", "SIS_EXE"}) rt::setPublic(name, false);
    const rt::Value* v = rt::findVar("CARCH");
    std::vector<std::string> names;
    if (v && v->isArray())
        for (const auto& e : *v->array())
            if (e.isText()) names.push_back(e.text());
    return names;
}

// Loads the background picture: the pictures folder is current; the installer
// lays it in \TARVELON\BMP, where it is looked for when the current folder lacks it.
gui::PictureP loadBackground()
{
    DIRSIS("BMP");
    auto picture = gui::TPicture::Load(os::resolve("TARVELON.BMP"));
    if (!picture->valid()) picture = gui::TPicture::Load(os::resolve("\\TARVELON\\BMP\\TARVELON.BMP"));
    return picture;
}

}  // namespace

const std::vector<std::string>& MENU_SERVER_ARGS()
{
    static const std::vector<std::string> args = {"Servidor_tarvelon_menu", "--datadir=/tarvelon",
                                                  "--language=/tarvelon/sysdir/spanish/", "--skip-innodb",
                                                  "--key-buffer-size=64MB", "--console"};
    return args;
}

const std::vector<std::string>& MENU_SERVER_GROUPS()
{
    static const std::vector<std::string> groups = {"Servidor_tarvelon_menu"};
    return groups;
}

void MENU_ADELANTAR()
{
    // The server looks up its port's service name while it starts, and the
    // name service switch opens its modules for that under the dynamic
    // loader's lock, which the GUI kit's plug-ins take meanwhile as they are
    // loaded. Looked up here first, the modules are settled (opened, or
    // known to be missing) and the server's own lookup waits for nothing.
    ::getservbyname("mysql", "tcp");
    db::TDbServer::StartEmbedded(MENU_SERVER_ARGS(), MENU_SERVER_GROUPS());
}

bool VALIDA() { return true; }

void CONECTAR()
{
    ROUTINE();
    DIRSIS("TARVELON");
    rt::protect(
        [] {
            auto server = db::TDbServer::Embedded("empresas", MENU_SERVER_ARGS(), MENU_SERVER_GROUPS());
            if (server) rt::setPublic("MENU_OSERVER", rt::Value::object(server));
        },
        [](const rt::ErrorObject&) {});
}

void MENU_EJECUTA(const std::string& commandLine)
{
    ROUTINE(commandLine);
    os::WinExec(commandLine, os::SW_SHOWNORMAL);
}

gui::MenuP BUILDMENU()
{
    ROUTINE();
    auto bar = gui::TMenu::New();

    auto capturas = gui::TMenu::New();
    capturas->Add("&Empresas", [] { CAPTEMPR(OWTARVE()); });
    capturas->Add("&Administrador", [] { CAPTADMI(); });
    bar->AddSub("&Capturas", capturas);

    auto sistemas = gui::TMenu::New();
    for (const auto& file : descriptorFiles()) {
        Program p;
        if (!readDescriptor(file, p)) continue;
        const std::string command = p.command;
        sistemas->Add(p.caption, [command] {
            MENU_EJECUTA(command);
            if (auto w = OWTARVE()) w->SetFocus();
        });
    }
    bar->AddSub("Sis&temas", sistemas);

    auto procesos = gui::TMenu::New();
    procesos->Add("&Optimizar y reparar la base de datos", [] { REINMENU(); });
    DIRSIS("TARVELON");
    for (const auto& s : UPDATE_SWITCHES()) {
        const bool present = os::fileExists(s.marker);
        const std::string code = s.code;
        auto item = procesos->Add(present ? s.whenMarker : s.withoutMarker, [code] { ACTIDESC(code); });
        rt::setPublic(s.menuItem, rt::Value::object(item));
    }
    bar->AddSub("&Procesos", procesos);

    bar->Add("&Salir", [] { SALISIST(); });
    return bar;
}

void MAIN()
{
    ROUTINE();
    // 1. Run-wide settings.
    rt::runSettings().dateFormat = "dd/mm/yyyy";
    rt::runSettings().confirm = true;
    rt::runSettings().deletedHidden = true;

    // 2-3. The connection. Meanwhile the desktop's background picture is read
    // on a thread of its own, from where the installer lays it (loadBackground
    // takes it from there).
    gui::TPicture::ReadAhead(os::resolve("\\TARVELON\\BMP\\TARVELON.BMP"));
    rt::setPublic("MENU_OSERVER");
    gui::MsgRun("Conectando servidor SQL ", "Espere por favor...", [] { CONECTAR(); });
    if (!MENU_OSERVER()) {
        MSGINFOX("Imposible conectarme a la base de datos empresas.", "Alerta");
        SALISIST();
        return;
    }
    auto server = MENU_OSERVER();

    // 4. Program-wide variables.
    rt::setPublic("OWTARVE");
    rt::setPublic("SIS_NXNIVEL", rt::Value::array(5));
    rt::setPublic("OICON");
    rt::setPublic("OFONT");
    rt::setPublic("UDS_CSIS", "TARVELON");
    rt::setPublic("UDS_CCLV", "");
    rt::setPublic("UDS_LAUTO", false);
    rt::setPublic("OIGROUP1");
    rt::setPublic("MENU_OFONT");
    for (const auto& s : UPDATE_SWITCHES()) rt::setPublic(s.menuItem);

    // 5. The face of the help-video buttons.
    DIRSIS("BITMAP");
    if (!os::fileExists("YOUTUBE2.BMP"))
        URLDOWNLOAD(MAKER_URL("/IMAGENES/YOUTUBE2.BMP"), os::currentFolderProgram() + "\\YOUTUBE2.BMP");

    // 6. Administrator fields.
    rt::setPublic("ADMI_CLV", rt::space(8));
    rt::setPublic("ADMI_NOM", rt::space(30));
    rt::setPublic("ADMI_PWD", rt::space(8));

    // 7. Background picture, application icon, menu font.
    gui::PictureP background = loadBackground();
    DIRSIS("ICO");
    auto icon = gui::TIcon::Load(os::resolve("TARVELON.ICO"));
    if (icon->valid()) rt::setPublic("OICON", rt::Value::object(icon));
    DIRSIS("TARVELON");
    auto menuFont = gui::TFont::New("MS Sans Serif", 0, -8, true);
    rt::setPublic("MENU_OFONT", rt::Value::object(menuFont));

    // 8. Stray table files in the root: repair, then optimise. Each pass
    // shows the other pass's word, as the users know it.
    const std::vector<std::string> stray = os::listFiles("*.MYD");
    struct Pass { const char* statement; const char* text; };
    for (const Pass pass : {Pass{"REPAIR TABLE ", "Optimizando tabla "}, Pass{"OPTIMIZE TABLE ", "Reparando tabla "}}) {
        for (const auto& file : stray) {
            if (!os::fileExists(file)) continue;
            const std::string name = file.substr(0, file.size() - 4);
            // The name comes from a file name: it is quoted as an identifier.
            const std::string sql = pass.statement + ("`" + rt::strtran(name, "`", "``") + "`");
            gui::MsgRun(pass.text + name, "Espere por favor...", [&] {
                if (auto q = server->Query(sql)) q->End();
            });
            UTILERIA_ACTUALIZAR_DB(server);
        }
    }

    // 9. The seven tables.
    VERIMENU();
    UTILERIA_ACTUALIZAR_DB(server);

    // 10. A first company.
    if (auto q = server->Query("SELECT * FROM empresas")) {
        const bool empty = q->LastRec() == 0;
        q->End();
        if (empty)
            server->SqlQuery("INSERT INTO empresas (NUMERO, NOMBRE, CTASCTRL, ESTRUCTURA) VALUES ('0000', "
                             "'EMPRESA DEMO', '5150', '4444')");
    }

    // 11. The installed programs' descriptors, in file-name order.
    std::vector<std::string> files = os::listFiles("\\TARVELON\\SIS\\*.SIS7");
    std::sort(files.begin(), files.end());
    rt::Array names;
    for (const auto& f : files) names.push_back(rt::Value(f));
    rt::setPublic("CARCH", rt::Value::array(names));
    rt::setPublic("SIS_NOMBRE");
    rt::setPublic("SIS_ICONO");
    rt::setPublic("SIS_EXE");

    // 12. The main window.
    gui::TWindow::Options wo;
    wo.caption = "LAUNCHER Tarvelon";
    wo.menu = BUILDMENU();
    wo.icon = icon->valid() ? icon : nullptr;
    wo.top = 1;
    wo.left = 5;
    wo.bottom = 20;
    wo.right = 70;
    wo.varName = "oWTarve";
    auto window = gui::TWindow::New(wo);
    rt::setPublic("OWTARVE", rt::Value::object(window));

    // 13. The desktop: one icon per descriptor.
    gui::TIconGroup::Options go;
    go.x = 0;
    go.y = 0;
    go.w = 800;
    go.h = 1000;
    go.font = menuFont;
    go.border = true;
    go.vscroll = true;
    go.hscroll = false;
    go.draggable = false;
    auto group = gui::TIconGroup::New(window, go);
    rt::setPublic("OIGROUP1", rt::Value::object(group));
    for (const auto& file : descriptorFiles()) {
        Program p;
        if (!readDescriptor(file, p)) continue;
        auto programIcon = gui::TIcon::Load(os::resolve(p.icon));
        const std::string command = p.command;
        group->Add(programIcon, p.caption, [command] { MENU_EJECUTA(command); });
    }

    // 14-15.
    rt::releasePublic("CARCH");
    group->SetEditable(true);
    window->SetControl(group);
    window->Resize();
    window->Maximize();
    gui::TMsgBar::Options bo;
    bo.centred = true;
    bo.clock = true;
    bo.date = true;
    bo.keyboard = true;
    bo.inset = false;
    gui::TMsgBar::New(window, "ESCRITORIO DE TARVELON", bo);

    // 16. Shown maximised; the message loop runs until the window has closed.
    window->paintAction = [background](gui::Painter& p) {
        if (background->valid()) p.drawPicture(*background, 0, 0, p.width(), p.height());
    };
    window->initAction = [] { ACTUALIZAR(); };
    window->closeCheck = [] { return COPISEGU(); };
    window->Activate("MAXIMIZED");

    // 17.
    background->End();
    menuFont->End();
}
