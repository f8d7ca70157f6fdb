#include "admin/seleempr.h"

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
    const std::string user = rt::alltrim(rt::textVar("UDS_CCLV"));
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
    if (companyName(number, name)) rt::assignVar("UDS_CNOEM", rt::Value(name));
}

gui::PictureP picture(const std::string& programPath) { return gui::TPicture::Load(os::resolve(programPath)); }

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
    if (rt::alltrim(textOf(rt::var("UDS_CNUEM"))).empty()) rt::assignVar("UDS_CNUEM", rt::dbField("NUMEMP"));
    takeName(textOf(rt::var("UDS_CNUEM")));

    // 4. The pictures, ended by the close check.
    const rt::Value pictures = rt::Value::array(rt::Array{
        rt::Value::object(picture("\\FW20\\BITMAPS\\ON.BMP")), rt::Value::object(picture("\\FW20\\BITMAPS\\OFF.BMP")),
        rt::Value::object(picture("\\FW20\\BITMAPS\\FINGER.BMP")), rt::Value::object(picture("Nada.bmp"))});
    rt::createPrivate("SELE_ABMP", pictures);

    // 5.
    rt::dbSelectArea(kList);
    const int area = rt::dbAreaOf(kList);
    if (area == 0) return;
    gui::TDialog::Options o;
    o.title = "SELECCIONAR LA EMPRESA";
    o.right = 375;
    o.bottom = 300;
    if (const rt::Value* f = rt::findVar("OFONT")) o.font = f->as<gui::TFont>();
    auto dlg = gui::TDialog::New(o);

    gui::TBrowse::Options bo;
    bo.row = 5;
    bo.col = 5;
    bo.w = 180;
    bo.h = 130;
    bo.font = o.font;
    bo.columns = {{"", 30, true}, {"", 20, true}, {"Numero", 40, false}, {"Nombre de la empresa", 120, false}};
    bo.pictures = {{"ON", pictures.at(1).as<gui::TPicture>()}, {"OFF", pictures.at(2).as<gui::TPicture>()},
                   {"FINGER", pictures.at(3).as<gui::TPicture>()}, {"Nada", pictures.at(4).as<gui::TPicture>()}};
    bo.frozen = 2;
    auto list = gui::TBrowse::NewOnArea(dlg, bo, [](int column) { return SEELEE(column); }, area);
    list->keyDown = [](int key) { SELEMPUSU(key); };
    rt::createPrivate("SELE_OBRW", rt::Value::object(list));

    const rt::Value* remembered = rt::findVar("UDS_LAUTO");
    gui::TCheckBox::Options co;
    co.row = 135;
    co.col = 10;
    co.w = 80;
    co.h = 10;
    co.font = o.font;
    auto keep = gui::TCheckBox::New(dlg, "Guardar seleccion", remembered && remembered->logical(), co);
    std::weak_ptr<gui::TCheckBox> weakKeep = keep;
    keep->change = [weakKeep] {
        auto box = weakKeep.lock();
        if (!box) return;
        if (rt::Value* v = rt::findVar("UDS_LAUTO")) *v = rt::Value(box->checked());
        else rt::setPublic("UDS_LAUTO", rt::Value(box->checked()));
    };

    std::weak_ptr<gui::TDialog> weakDlg = dlg;
    gui::TButton::Options bto;
    bto.row = 137;
    bto.col = 145;
    bto.w = 40;
    bto.h = 10;
    bto.font = o.font;
    bto.isDefault = true;
    gui::TButton::New(dlg, "S&eleccionar ", [weakDlg] {
        if (auto d = weakDlg.lock()) d->End();
    }, bto);

    // 6.
    dlg->valid = [] { return SEEMFIN(); };
    dlg->Activate(true, true);
}

std::string SEELEE(int column)
{
    ROUTINE(column);
    const std::string number = rowNumber();
    switch (column) {
    case 1: return sameCompany(number, textOf(rt::var("UDS_CNUEM"))) ? "FINGER" : "Nada";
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
    rt::assignVar("UDS_CNUEM", rt::Value(rowNumber()));
    if (const rt::Value* v = rt::findVar("SELE_OBRW"))
        if (auto list = v->as<gui::TBrowse>()) list->Refresh();
}

bool SEEMFIN()
{
    ROUTINE();
    // The list's row; a list without rows leaves the choice as it was.
    rt::dbSelectArea(kList);
    if (!rt::dbEof()) rt::assignVar("UDS_CNUEM", rt::Value(rowNumber()));
    takeName(textOf(rt::var("UDS_CNUEM")));
    if (const rt::Value* v = rt::findVar("SELE_ABMP"); v && v->isArray())
        for (std::size_t i = 1; i <= v->len(); ++i)
            if (auto p = v->at(i).as<gui::TPicture>()) p->End();
    rt::memSave("DATOUSUA.MEM", "UDS_*", true);
    return true;
}
