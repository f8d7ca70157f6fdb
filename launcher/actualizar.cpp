/*
 * A table of the suite's four programs drives the automatic updates. ACTUALIZAR fetches each
 * program's version file from the maker's server. For a program whose marker file is absent and
 * whose server date is later than its executable's file date, it asks the user and passes the code
 * to ACTUALIZAR1. ACTUALIZAR1 downloads the zip package, keeps a copy of the executable and
 * extracts the package into the root. ACTIDESC creates or removes a program's marker file and
 * recaptions its menu item, and updateSwitches gives the menu its starting captions; COPYFILE and
 * COPYFILES share one builder that turns a failed copy into a run-time error.
 */
#include "launcher/actualizar.h"

#include <cerrno>

#include "launcher/helpers/utileria.h"
#include "platform/guikit/guikit.h"
#include "platform/os/os.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/error.h"
#include "platform/runtime/files.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"
#include "platform/runtime/zip.h"

namespace {

// One program of the suite as the updates know it. Texts are UTF-8 here and
// turned into the program's code page where they are used.
struct Program {
    // The key that ACTUALIZAR1 and ACTIDESC are called with, matched exactly by findProgram.
    const char* code;
    const char* executable;
    // A file whose presence means the program's updates are off: ACTUALIZAR skips the program
    // while it exists in the root.
    const char* marker;
    const char* serverFolder;
    // Fetched from the server folder into the root; its trimmed content is read as a dd/mm/yyyy
    // date.
    const char* versionFile;
    const char* package;
    const char* previous;      // the copy of the replaced executable
    const char* question;
    const char* waitDownload;
    const char* waitExtract;
    const char* success;
    // The switch: the menu's first captions, then what switching shows.
    const char* firstWithMarker;
    const char* firstWithoutMarker;
    // The name of the run-time variable holding the menu item whose caption ACTIDESC changes.
    const char* menuItem;
    const char* onMessage;
    const char* onCaption;     // updates on: the item offers to switch them off
    const char* offMessage;
    const char* offCaption;
};

// In the order of the check.
const Program kPrograms[] = {
    {"CONT", "BRAMELDA.EXE", "ACTIACTU.CON", "ACTUCONT", "ACTUCONT.TXT", "BRAMELDA.ZIP", "BRAMELDA.RES",
     "Existen actualizaciones para el sistema de contabilidad, ¿ Desea instalarlas ?",
     "Actualizando sistema de contabilidad 1 de 2 ... ", "Actualizando sistema de contabilidad 2 de 2 ... ",
     "Actualización exitosa del sistema de contabilidad.",
     "Activar actualizaciones automáticas del sistema de contabilidad",
     "Desactivar actualizaciones automáticas del sistema de contabilidad",
     "MENU_OACTUCONT", "Se activaron las actualizaciones automáticas de contabilidad.",
     "Desactivar actualizaciones automáticas del sistema de contabilidad",
     "Se desactivaron las actualizaciones automáticas de contabilidad.",
     "Activar actualizaciones automáticas del sistema de contabilidad"},
    {"NOMI", "FESTORI.EXE", "ACTIACTU.NOM", "ACTUNOMI", "ACTUNOMI.TXT", "FESTORI.ZIP", "FESTORI.RES",
     "Existen actualizaciones para el sistema de nómina, ¿ Desea instalarlas ?",
     "Actualizando sistema de nómina 1 de 2 ... ", "Actualizando sistema de nómina 2 de 2 ... ",
     "Actualización exitosa del sistema de nómina.",
     "Activar actualizaciones automáticas del sistema de nómina",
     "D&esactivar actualizaciones automáticas del sistema de nómina",
     "MENU_OACTUNOMI", "Se activaron las actualizaciones automáticas de Nómina.",
     "Desactivar actualizaciones automáticas del sistema de nómina",
     "Se desactivaron las actualizaciones automáticas de nómina.",
     "Activar actualizaciones automáticas del sistema de nómina"},
    {"VENT", "QUIRNEL.EXE", "ACTIACTU.VEN", "ACTUVENT", "ACTUVENT.TXT", "QUIRNEL.ZIP", "QUIRNEL.RES",
     "Existen actualizaciones para el sistema de ventas, ¿ Desea instalarlas ?",
     "Actualizando sistema de ventas 1 de 2 ... ", "Actualizando sistema de ventas 2 de 2 ... ",
     "Actualización exitosa del sistema de ventas.",
     "Activar actualizaciones automáticas del sistema de ventas",
     "D&esactivar actualizaciones automáticas del sistema de ventas",
     "MENU_OACTUVENT", "Se activaron las actualizaciones automáticas de Ventas.",
     "Desactivar actualizaciones automáticas del sistema de Ventas",
     "Se desactivaron las actualizaciones automáticas de ventas.",
     "Activar actualizaciones automáticas del sistema de Ventas"},
    {"DESC", "DOVESKA.EXE", "ACTIACTU.DES", "ACTUDESC", "ACTUDESC.TXT", "DOVESKA.ZIP", "DOVESKA.RES",
     "Existen actualizaciones para el sistema para Descargas XML Analitica, ¿ Desea instalarlas ?",
     "Actualizando sistema para descargas XML Analitica 1 de 2 ... ",
     "Actualizando sistema para descargas XML analitica 2 de 2 ... ",
     "Actualización exitosa del sistema de descargas XML Analitica.",
     "Activar actualizaciones automáticas del sistema para descargas XML Analitica",
     "D&esactivar actualizaciones automáticas del sistema para descargas XML Analitica",
     "MENU_OACTUDESC", "Se activaron las actualizaciones automáticas de descargas XML analiticas.",
     "Desactivar actualizaciones automáticas del sistema de descargas XML analiticas",
     "Se desactivaron las actualizaciones automáticas de Descargas XML Analiticas.",
     "Activar actualizaciones automáticas del sistema de Descargas XML Analiticas"},
};

// A linear search; an unknown code gives nullptr, and both callers then do nothing.
const Program* findProgram(const std::string& code)
{
    for (const auto& p : kPrograms)
        if (code == p.code) return &p;
    return nullptr;
}

// A file of the installation root of the current drive.
std::string inRoot(const char* name)
{
    return utileria::dirsisFolder("TARVELON") + "\\" + name;
}

// A date "dd/mm/yyyy" as "yyyymmdd", taken by positions: a shorter text
// gives a shorter result.
std::string yearMonthDay(const std::string& date)
{
    // Positions count from 1: four characters from 7, two from 4 and two from 1, so results of
    // equal width compare as text in date order.
    return rt::substr(date, 7, 4) + rt::substr(date, 4, 2) + rt::substr(date, 1, 2);
}

// Whether the server's version is later than the executable in the root.
bool serverIsLater(const Program& p)
{
    const std::string exe = inRoot(p.executable);
    // A missing executable takes a fixed early date, so any later server date offers the update.
    const std::string local = os::fileExists(exe) ? rt::DTOC(os::fileDate(exe)) : std::string("01/01/2000");
    std::string content;
    // The read's result is not checked; the text is trimmed of blanks before its date is taken.
    rt::readWholeFile(os::resolve(inRoot(p.versionFile)), content);
    const std::string server = rt::alltrim(content);
    // A strict comparison: a server date equal to the local one is not later, so nothing is
    // offered.
    return rt::textLt(yearMonthDay(local), yearMonthDay(server));
}

}  // namespace

std::vector<actualizar::UpdateSwitch> actualizar::updateSwitches()
{
    std::vector<UpdateSwitch> out;
    // One entry per program, in table order, with both captions converted by rt::W.
    for (const auto& p : kPrograms)
        out.push_back({p.code, p.marker, p.menuItem, rt::W(p.firstWithMarker), rt::W(p.firstWithoutMarker)});
    return out;
}

void ACTUALIZAR()
{
    ROUTINE();
    // Without a connection nothing is fetched or asked.
    if (!os::IsInternet()) return;
    DIRSIS("TARVELON");
    for (const auto& p : kPrograms) {
        // The address is the maker's URL followed by the table's "/folder/file".
        const std::string address = descarga::makerUrl(std::string("/") + p.serverFolder + "/" + p.versionFile);
        // A failed download skips this program; the others are still checked.
        if (!URLDOWNLOAD(address, inRoot(p.versionFile))) continue;
        // The version file is fetched even while the program's updates are off.
        if (os::fileExists(inRoot(p.marker))) continue;
        if (!serverIsLater(p)) continue;
        // Each program is asked about separately, and answering no leaves it as it is.
        if (MSGYESNOX("VERDE", rt::W(p.question))) ACTUALIZAR1(p.code);
    }
}

void ACTUALIZAR1(const std::string& code)
{
    ROUTINE(code);
    const Program* p = findProgram(code);
    if (!p) return;
    const std::string exe = inRoot(p->executable);
    const std::string package = inRoot(p->package);
    // Checked before anything is downloaded, so an executable in use is neither copied nor
    // overwritten.
    if (MENU_ARCHIVO_ABIERTO(exe)) {
        MSGINFOX(rt::W("Para llevar a cabo la actualización,"),
                 "es necesario que todos los usuarios abandonen el sistema",
                 "si no hay usuarios dentro del sistema reinicie su equipo.");
        return;
    }
    // An older package is removed so that only this download can be extracted.
    if (os::fileExists(package)) os::eraseFile(package);
    gui::MsgRun(rt::W(p->waitDownload), "Espere por favor", [&] {
        // The download's result is not used; the existence and size checks that follow decide what
        // happens.
        URLDOWNLOAD(descarga::makerUrl(std::string("/") + p->serverFolder + "/" + p->package), package);
    });
    // An empty body is no package: nothing is replaced for it.
    if (os::fileExists(package) && os::fileSize(package) <= 0) os::eraseFile(package);
    if (!os::fileExists(package)) return;
    // The current executable is kept under the previous name before extraction overwrites it; a
    // failed copy is a run-time error.
    if (os::fileExists(exe)) COPYFILE(exe, inRoot(p->previous));

    bool extracted = false;
    gui::MsgRun(rt::W(p->waitExtract), "Espere por favor ", [&] {
        rt::zip::Options rules;
        rules.makeFolders = false;       // a member in a folder that does not exist is skipped
        rules.stopAtUnreadable = true;   // a member that cannot be read ends the extraction
        const auto result = rt::zip::extract(os::resolve(package), os::resolve(utileria::dirsisFolder("TARVELON")),
                                             [](const rt::zip::Member&) { gui::processEvents(); }, rules);
        // Only an ok result counts as extracted; anything else erases the package.
        extracted = result.ok();
    });
    if (extracted) {
        MSGINFOX(rt::W(p->success));
    } else {
        // A package that could not be opened or read whole is not left
        // behind looking like a good one.
        os::eraseFile(package);
    }
}

void ACTIDESC(const std::string& code)
{
    ROUTINE(code);
    const Program* p = findProgram(code);
    if (!p) return;
    DIRSIS("TARVELON");
    const rt::Value* v = rt::findVar(p->menuItem);
    // Without the variable the switch still works, and only the caption stays unchanged.
    auto item = v ? v->as<gui::TMenuItem>() : nullptr;
    // Removing the marker turns updates on, and the caption then offers to switch them off;
    // creating it does the opposite.
    if (os::fileExists(p->marker)) {
        os::eraseFile(p->marker);
        MSGINFOX(rt::W(p->onMessage));
        if (item) item->SetPrompt(rt::W(p->onCaption));
    } else {
        // The checks shown test only whether the file exists; they never read its content.
        rt::writeWholeFile(os::resolve(p->marker), " \x1a");
        if (item) item->SetPrompt(rt::W(p->offCaption));
        MSGINFOX(rt::W(p->offMessage));
    }
}

bool MENU_ARCHIVO_ABIERTO(const std::string& file)
{
    ROUTINE(file);
    if (!os::fileExists(file)) return false;
    // A file that cannot be opened for reading and writing counts as in use.
    return !os::openReadWrite(file);
}

namespace {

// The run-time error of a copy that failed with the errno.
void copyFailed(const std::string& source, const std::string& target, int osCode)
{
    rt::ErrorObject e;
    e.SUBSYSTEM = "BASE";
    e.OPERATION = "COPYFILE";
    // The errno is mapped to the DOS-style code that the error object holds.
    e.OSCODE = rt::dosErrorCode(osCode);
    e.ARGS = {rt::Value(source), rt::Value(target)};
    // A missing source is reported as an open error on the source; otherwise the target is
    // reported as a create error.
    if (!os::fileExists(source)) {
        e.GENCODE = rt::EG_OPEN;
        e.DESCRIPTION = "Open error";
        e.FILENAME = source;
    } else {
        e.GENCODE = rt::EG_CREATE;
        e.DESCRIPTION = "Create error";
        e.FILENAME = target;
    }
    rt::raise(std::move(e));
}

}  // namespace

void COPYFILE(const std::string& source, const std::string& target)
{
    ROUTINE(source, target);
    // errno is read right after the failed copy, before another call can change it.
    if (os::copyFile(source, target)) return;
    copyFailed(source, target, errno);
}

void COPYFILES(const std::vector<std::pair<std::string, std::string>>& sourceTarget, bool toDisk)
{
    ROUTINE(sourceTarget, toDisk);
    // One entry per pair: zero for a copy that worked, otherwise that copy's errno.
    const std::vector<int> failed = os::copyFiles(sourceTarget, toDisk);
    for (std::size_t i = 0; i < failed.size(); ++i)
        if (failed[i]) return copyFailed(sourceTarget[i].first, sourceTarget[i].second, failed[i]);
}
