#include "launcher/menu.h"

#include <algorithm>

#include <netdb.h>

#include "admin/acceadmi.h"
#include "admin/captadmi.h"
#include "admin/captempr.h"
#include "admin/empresa.h"
#include "launcher/actualizar.h"
#include "launcher/copisegu.h"
#include "launcher/reinmenu.h"
#include "launcher/helpers/textos.h"
#include "launcher/helpers/utileria.h"
#include "launcher/verimenu.h"
#include "platform/dbkit/dbkit.h"
#include "platform/os/os.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/error.h"
#include "platform/runtime/memvar.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"

using actualizar::updateSwitches;

namespace {

// The installed programs' descriptors: each restores its caption, icon and
// command line into these three; CARCH holds the descriptors' file names
// while the menu and the desktop are made. OICON and OIGROUP1 hold the
// application icon and the desktop.
inline constexpr rt::Var<std::string> SIS_NOMBRE{"SIS_NOMBRE"};
inline constexpr rt::Var<std::string> SIS_ICONO{"SIS_ICONO"};
inline constexpr rt::Var<std::string> SIS_EXE{"SIS_EXE"};
inline constexpr rt::Var<rt::Value> CARCH{"CARCH"};
inline constexpr rt::Var<gui::IconP> OICON{"OICON"};
inline constexpr rt::Var<std::shared_ptr<gui::TIconGroup>> OIGROUP1{"OIGROUP1"};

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
    const rt::Value* caption = SIS_NOMBRE.find();
    const rt::Value* command = SIS_EXE.find();
    if (!caption || !caption->isText() || !command || !command->isText()) return false;
    p.caption = caption->text();
    p.command = command->text();
    p.icon = SIS_ICONO.get();
    return true;
}

// The descriptor names of CARCH. Each pass over them starts with the three
// descriptor variables false again, so that the menu's pass and the desktop's
// pass read the same values from the same files.
std::vector<std::string> descriptorFiles()
{
    for (const auto& v : {SIS_NOMBRE, SIS_ICONO, SIS_EXE}) v.declare();
    const rt::Value* v = CARCH.find();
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

namespace menu {

const std::vector<std::string>& serverArgs()
{
    static const std::vector<std::string> args = {"Servidor_tarvelon_menu", "--datadir=/tarvelon",
                                                  "--language=/tarvelon/sysdir/spanish/", "--skip-innodb",
                                                  "--key-buffer-size=64MB", "--console"};
    return args;
}

const std::vector<std::string>& serverGroups()
{
    static const std::vector<std::string> groups = {"Servidor_tarvelon_menu"};
    return groups;
}

void startServerEarly()
{
    // The server looks up its port's service name while it starts, and the
    // name service switch opens its modules for that under the dynamic
    // loader's lock, which the GUI kit's plug-ins take meanwhile as they are
    // loaded. Looked up here first, the modules are settled (opened, or
    // known to be missing) and the server's own lookup waits for nothing.
    ::getservbyname("mysql", "tcp");
    db::TDbServer::StartEmbedded(serverArgs(), serverGroups());
}

void runProgram(const std::string& commandLine)
{
    ROUTINE(commandLine);
    os::WinExec(commandLine, os::SW_SHOWNORMAL);
}

}  // namespace menu

namespace {

// The steps of MAIN, in its order.

void setRunSettings()
{
    rt::runSettings().dateFormat = "dd/mm/yyyy";
    rt::runSettings().confirm = true;
    rt::runSettings().deletedHidden = true;
}

// The connection, made under its wait box; without it the program ends.
// Meanwhile the desktop's background picture is read on a thread of its own,
// from where the installer lays it (loadBackground takes it from there).
std::shared_ptr<db::TDbServer> connectToServer()
{
    gui::TPicture::ReadAhead(os::resolve("\\TARVELON\\BMP\\TARVELON.BMP"));
    utileria::MENU_OSERVER.declare();
    gui::MsgRun("Conectando servidor SQL ", "Espere por favor...", [] { CONECTAR(); });
    if (!MENU_OSERVER()) {
        MSGINFOX("Imposible conectarme a la base de datos empresas.", "Alerta");
        SALISIST();
    }
    return MENU_OSERVER();
}

void declareVariables()
{
    utileria::OWTARVE.declare();
    textos::SIS_NXNIVEL.declare(rt::Value::array(5));
    OICON.declare();
    utileria::OFONT.declare();
    utileria::UDS_CSIS.declare("TARVELON");
    utileria::UDS_CCLV.declare("");
    utileria::UDS_LAUTO.declare(false);
    OIGROUP1.declare();
    utileria::MENU_OFONT.declare();
    for (const auto& s : updateSwitches()) rt::setPublic(s.menuItem);
}

// The face of the help-video buttons, fetched once from the maker.
void fetchVideoButtonFace()
{
    DIRSIS("BITMAP");
    if (!os::fileExists("YOUTUBE2.BMP"))
        URLDOWNLOAD(descarga::makerUrl("/IMAGENES/YOUTUBE2.BMP"), os::currentFolderProgram() + "\\YOUTUBE2.BMP");
}

void declareAdministratorFields()
{
    ADMI_CLV.declare(rt::space(8));
    ADMI_NOM.declare(rt::space(30));
    ADMI_PWD.declare(rt::space(8));
}

// The desktop's looks: its background picture, the application icon and
// the menu font.
struct Looks {
    gui::PictureP background;
    gui::IconP icon;
    gui::FontP menuFont;
};

Looks loadLooks()
{
    Looks looks;
    looks.background = loadBackground();
    DIRSIS("ICO");
    looks.icon = gui::TIcon::Load(os::resolve("TARVELON.ICO"));
    if (looks.icon->valid()) OICON.declare(looks.icon);
    DIRSIS("TARVELON");
    looks.menuFont = gui::TFont::New("MS Sans Serif", 0, -8, true);
    utileria::MENU_OFONT.declare(looks.menuFont);
    return looks;
}

// Stray table files in the root: repair, then optimise. Each pass shows the
// other pass's word, as the users know it.
void repairStrayTables(const std::shared_ptr<db::TDbServer>& server)
{
    const std::vector<std::string> stray = os::listFiles("*.MYD");
    struct Pass { const char* statement; const char* text; };
    for (const Pass pass : {Pass{"REPAIR TABLE ", "Optimizando tabla "}, Pass{"OPTIMIZE TABLE ", "Reparando tabla "}}) {
        for (const auto& file : stray) {
            if (!os::fileExists(file)) continue;
            const std::string name = file.substr(0, file.size() - 4);
            // The name comes from a file name: it is quoted as an identifier.
            const std::string sql = pass.statement + utileria::identifier(name);
            gui::MsgRun(pass.text + name, "Espere por favor...", [&] {
                if (auto q = server->Query(sql)) q->End();
            });
            UTILERIA_ACTUALIZAR_DB(server);
        }
    }
}

// A company catalog without companies gets the demonstration company.
void ensureFirstCompany(const std::shared_ptr<db::TDbServer>& server)
{
    auto q = server->Query("SELECT * FROM empresas");
    if (!q) return;
    const bool empty = q->LastRec() == 0;
    q->End();
    if (!empty) return;
    std::string columns, values;
    for (const empresa::Initial& d : empresa::kDemo) {
        columns += (columns.empty() ? "" : ", ") + std::string(d.column);
        values += (values.empty() ? "" : ", ") + db::quote(d.value);
    }
    server->SqlQuery("INSERT INTO empresas (" + columns + ") VALUES (" + values + ")");
}

// The installed programs' descriptors, in file-name order, into CARCH.
void listDescriptors()
{
    std::vector<std::string> files = os::listFiles("\\TARVELON\\SIS\\*.SIS7");
    std::sort(files.begin(), files.end());
    rt::Array names;
    for (const auto& f : files) names.push_back(rt::Value(f));
    CARCH.declare(rt::Value::array(names));
    for (const auto& v : {SIS_NOMBRE, SIS_ICONO, SIS_EXE}) v.declare();
}

gui::WindowP mainWindow(const Looks& looks)
{
    auto window = gui::TWindow::New({.caption = "LAUNCHER Tarvelon",
                                     .menu = BUILDMENU(),
                                     .icon = looks.icon->valid() ? looks.icon : nullptr,
                                     .varName = "oWTarve"});
    utileria::OWTARVE.declare(window);
    return window;
}

// The desktop: one icon per descriptor.
std::shared_ptr<gui::TIconGroup> desktop(const gui::WindowP& window, const Looks& looks)
{
    auto group = gui::TIconGroup::New(window, {.font = looks.menuFont});
    OIGROUP1.declare(group);
    for (const auto& file : descriptorFiles()) {
        Program p;
        if (!readDescriptor(file, p)) continue;
        auto programIcon = gui::TIcon::Load(os::resolve(p.icon));
        const std::string command = p.command;
        group->Add(programIcon, p.caption, [command] { menu::runProgram(command); });
    }
    return group;
}

// The desktop fills the window, which is maximised and gets its message bar.
void placeDesktop(const gui::WindowP& window, const std::shared_ptr<gui::TIconGroup>& group)
{
    CARCH.release();
    group->SetEditable(true);
    window->SetControl(group);
    window->Resize();
    window->Maximize();
    gui::TMsgBar::New(window, "ESCRITORIO DE TARVELON", {});
}

// Shown maximised; the message loop runs until the window has closed.
void run(const gui::WindowP& window, const Looks& looks)
{
    window->paintAction = [background = looks.background](gui::Painter& p) {
        if (background->valid()) p.drawPicture(*background, 0, 0, p.width(), p.height());
    };
    window->initAction = [] { ACTUALIZAR(); };
    window->closeCheck = [] { return COPISEGU(); };
    window->Activate("MAXIMIZED");
}

}  // namespace

bool VALIDA() { return true; }

void CONECTAR()
{
    ROUTINE();
    DIRSIS("TARVELON");
    rt::protect(
        [] {
            auto server = db::TDbServer::Embedded("empresas", menu::serverArgs(), menu::serverGroups());
            if (server) utileria::MENU_OSERVER.declare(server);
        },
        [](const rt::ErrorObject&) {});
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
            menu::runProgram(command);
            if (auto w = OWTARVE()) w->SetFocus();
        });
    }
    bar->AddSub("Sis&temas", sistemas);

    auto procesos = gui::TMenu::New();
    procesos->Add("&Optimizar y reparar la base de datos", [] { REINMENU(); });
    DIRSIS("TARVELON");
    for (const auto& s : updateSwitches()) {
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
    setRunSettings();
    const auto server = connectToServer();
    if (!server) return;
    declareVariables();
    fetchVideoButtonFace();
    declareAdministratorFields();
    const Looks looks = loadLooks();
    repairStrayTables(server);
    VERIMENU();
    UTILERIA_ACTUALIZAR_DB(server);
    ensureFirstCompany(server);
    listDescriptors();
    const gui::WindowP window = mainWindow(looks);
    placeDesktop(window, desktop(window, looks));
    run(window, looks);
    looks.background->End();
    looks.menuFont->End();
}
