#include "admin/seleempr.h"

#include "admin/catadbf.h"
#include "launcher/helpers/formas.h"
#include "launcher/helpers/utileria.h"
#include "platform/guikit/guikit.h"
#include "platform/os/os.h"
#include "platform/runtime/error.h"
#include "platform/runtime/memvar.h"
#include "platform/runtime/routines.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"
#include "platform/runtime/workarea.h"

namespace {

// Host programs call the chooser by name.
const rt::RoutineRegistrar kSeleempr("SELEEMPR", [](rt::Args&) {
    SELEEMPR();
    return rt::Value();
});
const rt::RoutineRegistrar kSeelee("SEELEE", [](rt::Args& a) {
    return rt::Value(SEELEE(a.empty() ? 0 : static_cast<int>(a[0].number())));
});
const rt::RoutineRegistrar kSelempusu("SELEMPUSU", [](rt::Args& a) {
    SELEMPUSU(a.empty() ? 0 : static_cast<int>(a[0].number()));
    return rt::Value();
});
const rt::RoutineRegistrar kSeemfin("SEEMFIN", [](rt::Args&) { return rt::Value(SEEMFIN()); });

// The host's current company (number and name; its user and whether the
// choice is remembered are the session's, utileria.h); the chooser's pictures and list while it is shown.
constexpr rt::Var<rt::Value> UDS_CNUEM{"UDS_CNUEM"};
constexpr rt::Var<rt::Value> UDS_CNOEM{"UDS_CNOEM"};
constexpr rt::Var<rt::Value> SELE_ABMP{"SELE_ABMP"};
constexpr rt::Var<gui::BrowseP> SELE_OBRW{"SELE_OBRW"};

const char* const kList = "CAUSUAEMPR";
const char* const kUsers = "MNCATAUSNO";
const char* const kCompanies = "MNCATAEMPR";

std::string textOf(const rt::Value& v) { return v.isText() ? v.text() : std::string(); }
std::string trimmedField(const char* name) { return rt::alltrim(textOf(rt::dbField(name))); }

// The company number of the list's row: NUMEMP of the current record of the
// current user's companies, as stored. The list's area is left selected.
std::string rowNumber()
{
    rt::dbSelectArea(kList);
    return textOf(rt::dbField("NUMEMP"));
}

// The catalog's name of a company, when the catalog has that number.
bool companyName(const std::string& number, std::string& name)
{
    const std::string wanted = rt::alltrim(number);
    const int before = rt::dbSelectArea(kCompanies);
    bool found = false;
    if (!wanted.empty() && rt::dbSeek(rt::Value(wanted)) && trimmedField("NUMEMP") == wanted) {
        name = textOf(rt::dbField("NOMEMP"));
        found = true;
    }
    rt::dbSelectArea(before);
    return found;
}

// Whether the current user may work with a company: the user's first record
// in CATAUSNO says every company, or the user's record for that company
// gives access (TDAEMP 1).
bool hasAccess(const std::string& number)
{
    const std::string user = rt::alltrim(utileria::UDS_CCLV.get());
    const std::string wanted = rt::alltrim(number);
    const int before = rt::dbSelectArea(kUsers);
    bool access = false;
    if (rt::dbSeek(rt::Value(user))) {
        bool first = true;
        for (; !rt::dbEof() && trimmedField("CLVUSU") == user; rt::dbSkip(1), first = false) {
            if (first && rt::dbField("ATEUSU").logical()) {
                access = true;
                break;
            }
            if (trimmedField("NUMEMP") == wanted) {
                access = rt::dbField("TDAEMP").number() == 1;
                break;
            }
        }
    }
    rt::dbSelectArea(before);
    return access;
}

bool sameCompany(const std::string& a, const std::string& b) { return rt::alltrim(a) == rt::alltrim(b); }

void takeName(const std::string& number)
{
    std::string name;
    if (companyName(number, name)) UDS_CNOEM.set(rt::Value(name));
}

gui::PictureP picture(const std::string& programPath) { return gui::TPicture::Load(os::resolve(programPath)); }

// The check box that remembers the choice and the button that takes it.
void placeChoice(const gui::DialogP& dlg, const gui::FontP& font)
{
    std::weak_ptr<gui::TDialog> weakDlg = dlg;
    const auto made = formas::build(
        dlg, {formas::Check{"Guardar seleccion", utileria::UDS_LAUTO.get(),
                            {.row = 135, .col = 10, .w = 80, .h = 10, .font = font}},
              formas::Button{"S&eleccionar ", [weakDlg] { if (auto d = weakDlg.lock()) d->End(); },
                             {.row = 137, .col = 145, .w = 40, .h = 10, .font = font, .isDefault = true}}});
    auto keep = formas::as<gui::TCheckBox>(made, 0);
    std::weak_ptr<gui::TCheckBox> weakKeep = keep;
    keep->change = [weakKeep] {
        auto box = weakKeep.lock();
        if (!box) return;
        if (rt::Value* v = utileria::UDS_LAUTO.find()) *v = rt::Value(box->checked());
        else utileria::UDS_LAUTO.declare(box->checked());
    };
}

}  // namespace

void SELEEMPR()
{
    ROUTINE();
    // 1.
    DIRSIS("TARVELON");
    // The default driver's index files: ".NTX".
    if (!rt::dbUseArea(true, "CATAUSNO", kUsers, true, {{"CATAUSNO.NTX", "CLVUSU"}})) return;
    if (!rt::dbUseArea(true, "CATAEMPR", kCompanies, true, {{"CATAEMPR.NTX", "NUMEMP"}})) return;

    // 2.
    rt::dbGoTop();
    if (rt::dbEof()) {
        gui::MsgInfo("! No existen empresas disponibles \xAD", "AVISO");
        SALISIST();
        return;
    }

    // 3.
    if (rt::alltrim(textOf(UDS_CNUEM.value())).empty()) UDS_CNUEM.set(rt::dbField("NUMEMP"));
    takeName(textOf(UDS_CNUEM.value()));

    // 4. The pictures, ended by the close check.
    const rt::Value pictures = rt::Value::array(rt::Array{
        rt::Value::object(picture("\\FW20\\BITMAPS\\ON.BMP")), rt::Value::object(picture("\\FW20\\BITMAPS\\OFF.BMP")),
        rt::Value::object(picture("\\FW20\\BITMAPS\\FINGER.BMP")), rt::Value::object(picture("Nada.bmp"))});
    SELE_ABMP.declarePrivate(pictures);

    // 5.
    rt::dbSelectArea(kList);
    const int area = rt::dbAreaOf(kList);
    if (area == 0) return;
    const gui::FontP font = utileria::OFONT.get();
    auto dlg = gui::TDialog::New({.title = "SELECCIONAR LA EMPRESA", .bottom = 300, .right = 375, .font = font});
    auto list = gui::TBrowse::NewOnArea(
        dlg,
        {.row = 5, .col = 5, .w = 180, .h = 130, .font = font,
         .columns = {{"", 30, true}, {"", 20, true}, {"Numero", 40, false}, {"Nombre de la empresa", 120, false}},
         .pictures = {{"ON", pictures.at(1).as<gui::TPicture>()}, {"OFF", pictures.at(2).as<gui::TPicture>()},
                      {"FINGER", pictures.at(3).as<gui::TPicture>()}, {"Nada", pictures.at(4).as<gui::TPicture>()}},
         .frozen = 2},
        [](int column) { return SEELEE(column); }, area);
    list->keyDown = [](int key) { SELEMPUSU(key); };
    SELE_OBRW.declarePrivate(list);
    placeChoice(dlg, font);

    // 6.
    dlg->valid = [] { return SEEMFIN(); };
    dlg->Activate(true, true);
}

std::string SEELEE(int column)
{
    ROUTINE(column);
    const std::string number = rowNumber();
    switch (column) {
    case 1: return sameCompany(number, textOf(UDS_CNUEM.value())) ? "FINGER" : "Nada";
    case 2: {
        const bool access = hasAccess(number);
        rt::dbSelectArea(kList);
        return access ? "ON" : "OFF";
    }
    case 3: return number;
    case 4: {
        std::string name;
        const bool found = companyName(number, name);
        rt::dbSelectArea(kList);
        return found ? name : "Empresa inexistente";
    }
    default: return "";
    }
}

void SELEMPUSU(int key)
{
    ROUTINE(key);
    if (key != gui::K_ENTER) return;
    UDS_CNUEM.set(rt::Value(rowNumber()));
    if (auto list = SELE_OBRW.get()) list->Refresh();
}

bool SEEMFIN()
{
    ROUTINE();
    // The list's row; a list without rows leaves the choice as it was.
    rt::dbSelectArea(kList);
    if (!rt::dbEof()) UDS_CNUEM.set(rt::Value(rowNumber()));
    takeName(textOf(UDS_CNUEM.value()));
    if (const rt::Value* v = SELE_ABMP.find(); v && v->isArray())
        for (std::size_t i = 1; i <= v->len(); ++i)
            if (auto p = v->at(i).as<gui::TPicture>()) p->End();
    rt::memSave("DATOUSUA.MEM", "UDS_*", true);
    return true;
}
