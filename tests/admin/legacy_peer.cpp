// Another program at work on the older catalog tables, for the tests of the
// screens over them. Modes:
//   lock TABLE RECNO        holds the record's lock until its input closes
//   hold TABLE [shared]     holds the table open, for itself (or shared), until its input closes
//   add TABLE INDEX KEY DESCRIPTION   appends one printer and ends
//   printers PREFIX COUNT   adds COUNT printers PREFIX0001... through the catalog
//                           screen, once its input closes; prints how many it saved
//   appearch TABLE STRUCTURE CUT  restructures the table (STRUCTURE "NAME:T:LEN:DEC,..."),
//                           printing each step it reaches, and kills itself at step
//                           number CUT (0: never); "hecho" at its end
//   createmp COUNT          makes COUNT temporary tables once its input closes,
//                           printing their names
// It prints "y" once it holds what it was asked to hold (or is ready to start).
// The current folder is $PEER_FOLDER when that is set.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "admin/captimpr.h"
#include "launcher/helpers/appearch.h"
#include "launcher/helpers/tablas.h"
#include "platform/guikit/guikit.h"
#include "platform/guikit/testing.h"
#include "platform/os/os.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/dbf.h"
#include "platform/runtime/error.h"
#include "platform/runtime/text.h"
#include "platform/runtime/workarea.h"

namespace {

void say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void ready() { say("y"); }

// A structure "NAME:T:LEN:DEC,..." in the run-time layer's array form.
rt::Value structureOf(const std::string& text)
{
    rt::Array rows;
    std::stringstream fields(text);
    for (std::string f; std::getline(fields, f, ',');) {
        std::stringstream parts(f);
        std::string name, type, len, dec;
        std::getline(parts, name, ':');
        std::getline(parts, type, ':');
        std::getline(parts, len, ':');
        std::getline(parts, dec, ':');
        rows.push_back(rt::Value::array(rt::Array{rt::Value(name), rt::Value(type), rt::Value(std::atoi(len.c_str())),
                                                  rt::Value(std::atoi(dec.c_str()))}));
    }
    return rt::Value::array(std::move(rows));
}

void waitForInputEnd()
{
    char c;
    while (::read(0, &c, 1) > 0) {
    }
}

std::string numbered(const std::string& prefix, int i)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d", i);
    return prefix + buf;
}

// Adds the printers through the screen: "&Agregar", the key and the
// description typed, "&Aceptar" again while the save is refused.
int printers(const std::string& prefix, int count)
{
    gui::init();
    rt::runSettings().deletedHidden = true;
    int saved = 0, refused = 0, next = 1;
    bool savedNow = false;
    gui::setShowHook([&](gui::Shown& s) {
        if (s.title == "Captura de impresoras convencionales") {
            for (; next <= count; ++next) s.press("&Agregar");
            s.press("Salir");
        } else if (s.title == "Registrar y modificar impresoras convencionales") {
            std::vector<gui::GetP> gets;
            for (const auto& c : s.dialog->controls())
                if (auto g = std::dynamic_pointer_cast<gui::TGet>(c)) gets.push_back(g);
            gets[0]->SetText(numbered(prefix, next));
            gets[1]->SetText("Impresora " + numbered(prefix, next) + " de " + prefix);
            gets[2]->SetText("\\27\\64 " + numbered(prefix, next));
            savedNow = false;
            for (int tries = 0; tries < 200 && !savedNow; ++tries) s.press("&Aceptar");
            if (!savedNow) s.press("&Cancelar");
        } else if (s.kind == gui::Shown::MessageBox) {
            if (s.text == "El registro ha sido grabado.") {
                ++saved;
                savedNow = true;
            } else {
                ++refused;
            }
            s.press("Aceptar");
        } else {
            s.close();
        }
    });
    ready();
    waitForInputEnd();
    CAPTIMPR();
    std::printf("%d %d\n", saved, refused);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    os::init();
    if (const char* folder = std::getenv("PEER_FOLDER")) os::setCurrentFolder(folder);
    // As the launcher's error handler: a table or header held by another user
    // sets the network-error flag and the operation gives up.
    rt::setErrorAction([](rt::ErrorObject& e) -> rt::Value {
        if (e.CANDEFAULT && (e.GENCODE == rt::EG_OPEN || e.GENCODE == rt::EG_APPENDLOCK)) {
            rt::setNetErr(true);
            return rt::Value(false);
        }
        std::fprintf(stderr, "run-time error %s %d %s\n", e.SUBSYSTEM.c_str(), e.SUBCODE, e.DESCRIPTION.c_str());
        _exit(9);
    });
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "lock" && argc == 4) {
        auto t = rt::DbfTable::open(argv[2], true);
        if (!t) return 2;
        t->goTo(std::atol(argv[3]));
        if (!t->lockRecord()) return 3;
        ready();
        waitForInputEnd();
        return 0;
    }
    if (mode == "hold" && (argc == 3 || (argc == 4 && std::string(argv[3]) == "shared"))) {
        auto t = rt::DbfTable::open(argv[2], argc == 4);
        if (!t) return 2;
        ready();
        waitForInputEnd();
        return 0;
    }
    if (mode == "add" && argc == 6) {
        if (!rt::dbUseArea(true, argv[2], "PEER", true, {{argv[3], "CLAVE"}})) return 2;
        if (!rt::dbAppend()) return 3;
        rt::dbReplace("CLAVE", rt::Value(std::string(argv[4])));
        rt::dbReplace("DESCRIPCIO", rt::Value(std::string(argv[5])));
        rt::dbUnlock();
        rt::dbCloseAll();
        return 0;
    }
    if (mode == "printers" && argc == 4) return printers(argv[2], std::atoi(argv[3]));
    if (mode == "appearch" && argc == 5) {
        gui::init();
        rt::runSettings().deletedHidden = true;
        const long cut = std::atol(argv[4]);
        long steps = 0;
        appearch::setAppearchProbe([&](const std::string& step) {
            say(step);
            if (++steps == cut) ::kill(::getpid(), SIGKILL);
        });
        APPEARCH(structureOf(argv[3]), argv[2], "Reestructurando");
        say("hecho");
        return 0;
    }
    if (mode == "createmp" && argc == 3) {
        gui::init();
        ready();
        waitForInputEnd();
        for (int i = std::atoi(argv[2]); i > 0; --i) say(CREATEMP());
        return 0;
    }
    return 1;
}
