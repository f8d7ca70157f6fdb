#include "admin/mrepempr.h"

#include <cmath>
#include <functional>
#include <map>

#include "launcher/helpers/textos.h"
#include "launcher/helpers/utileria.h"
#include "platform/guikit/guikit.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/routines.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"
#include "reports/confimpr.h"
#include "reports/generepo.h"
#include "reports/impresion.h"
#include "reports/repodef.h"
#include "reports/report.h"
#include "reports/wheel.h"

namespace {

// The driver compiles its start action from REPO_CRUT and finds the body routine by name.
const rt::RoutineRegistrar kBody("BODYEMPR", [](rt::Args&) {
    BODYEMPR();
    return rt::Value();
});

}  // namespace

void MREPEMPR()
{
    ROUTINE();
    // 1-2.
    rt::setPublic("REPO_CARC", rt::Value("REPOEMPR"));
    rt::setPublic("REPO_CNORE", rt::Value("Lista de empresas"));
    if (!CONFIMPR(rt::textVar("REPO_CARC"))) return;

    // 3. The report definition.
    rt::setPublic("REPO_NLINEA", rt::Value(1));
    rt::setPublic("REPO_ASDC", reportNumbers({4, 66, 30, 20}));
    rt::setPublic("REPO_ATDC",
                  rt::Value::array(rt::Array{
                      reportTexts({"Num."}),
                      reportTexts({"Nombre o razon social", "Actividad preponderante", "Direccion y CP", "Ciudad y estado"}),
                      reportTexts({"Datos del", "Representante", "Legal", "R.F.C.", "C.U.R.P."}),
                      reportTexts({"Registros", "Oficiales", "De la empresa"})}));
    rt::setPublic("REPO_AXLSF", reportTexts({"#,##0.00;[Red]-#,##0.00", "#,##0.0000;[Red]-#,##0.0000", "#,##0);[Red]-#,##0"}));
    rt::setPublic("REPO_AREPF", reportTexts({"#,###,###,###,###.##", "#,###,###,###,###.####", "#,###,###,###,###"}));
    rt::setPublic("REPO_AFMT", reportNumbers({1, 0, 0, 0}));
    rt::setPublic("REPO_APAD", reportNumbers({2, 1, 1, 1}));
    rt::setPublic("REPO_CRUT", rt::Value("BODYEMPR()"));
    rt::setPublic("REPO_OREP");
    rt::setPublic("REPO_ATDR",
                  rt::Value::array(rt::Array{
                      reportTitle([] {
                          return REPOLINEA(FECHA(rt::today()) + " " + rt::timeOfDay(), "", "Pagina " + reportPageNumber());
                      }),
                      reportTitle([] { return REPOLINEA("", "@ABLISTA DE EMPRESAS", ""); }),
                      reportTitle([] { return REPOLINEA("", "", ""); })}));
    rt::setPublic("REPO_NTOTAL", rt::Value(0));
    rt::setPublic("REPO_NREG", rt::Value(1));
    rt::setPublic("REPO_NREN", rt::Value(std::trunc(double(rt::var("REPO_ATDR").len()) / 3)));
    rt::setPublic("REPO_CNORE", rt::Value("LISTA DE EMPRESAS"));

    // 4. The spreadsheet takes the rows straight from the body routine.
    const rt::Value* code = rt::findVar("IMP_TDR");
    if (code && code->isNumber() && code->number() == 3) BODYEMPR();
    else GENEREPO();
}

void BODYEMPR()
{
    ROUTINE();
    // 1-2.
    rt::Value row = rt::Value::array(4);
    auto server = MENU_OSERVER();
    auto q = server->Query("SELECT * FROM empresas");
    if (!q) return;
    const long total = q->LastRec();
    rt::setPublic("REPO_NTOTAL", rt::Value(total));
    // 3-4.
    INICIO();
    setWheelMaximum(rt::var("REPO_OMET"), double(total));
    UTILERIA_ACTUALIZAR_DB(server);

    // 5. Six rows per company, in the server's order.
    // The columns by their positions, found once; a column the table lacks
    // is asked for by its name, which the kit reports.
    std::map<std::string, int> at;
    for (int i = 1; i <= q->FCount(); ++i) at.emplace(rt::upper(rt::alltrim(q->FieldName(i))), i);
    struct Column {
        const char* name;
        int position;
    };
    auto column = [&](const char* name) {
        auto it = at.find(name);
        return Column{name, it == at.end() ? 0 : it->second};
    };
    const Column NUMERO = column("NUMERO"), NOMBRE = column("NOMBRE"), ACTIVIDAD = column("ACTIVIDAD"),
                 CALLE = column("CALLE"), EXTERIOR = column("EXTERIOR"), INTERIOR = column("INTERIOR"),
                 COLONIA = column("COLONIA"), CP = column("CP"), CIUDAD = column("CIUDAD"), ESTADO = column("ESTADO"),
                 REPLEG = column("REPLEG"), RFC = column("RFC"), CURP = column("CURP"), IMSS = column("IMSS");
    auto value = [&](const Column& c) { return c.position ? q->FieldGet(c.position) : q->FieldGet(c.name); };
    static const std::string none;
    auto text = [](const rt::Value& v) -> const std::string& { return v.isText() ? v.text() : none; };
    // A field's text without the blanks around it, put after the others.
    auto append = [&](std::string& to, const Column& c) {
        const rt::Value v = value(c);
        const std::string& t = text(v);
        const auto first = t.find_first_not_of(' ');
        if (first != std::string::npos) to.append(t, first, t.find_last_not_of(' ') - first + 1);
    };
    auto push = [&](rt::Value a, rt::Value b, rt::Value c, rt::Value d) {
        row.at(1) = std::move(a);
        row.at(2) = std::move(b);
        row.at(3) = std::move(c);
        row.at(4) = std::move(d);
        IMPRESION(row);
    };
    for (long r = 1; r <= total; ++r) {
        q->GetRow(r);
        const rt::Value replegValue = value(REPLEG);
        const std::string& repleg = text(replegValue);
        const rt::Value imss = value(IMSS);
        push({}, {}, {}, {});
        push(value(NUMERO), value(NOMBRE), rt::substr(repleg, 1, 30), value(RFC));
        push("", value(ACTIVIDAD), rt::substr(repleg, 31, 30), value(CURP));
        std::string address;
        append(address, CALLE);
        address += ' ';
        append(address, EXTERIOR);
        address += ' ';
        append(address, INTERIOR);
        address += ' ';
        append(address, COLONIA);
        address += ", CP ";
        append(address, CP);
        address += ' ';
        push("", std::move(address), rt::substr(repleg, 61, 30), imss);
        std::string city;
        append(city, CIUDAD);
        city += ',';
        city += text(value(ESTADO));
        push("", std::move(city), rt::substr(repleg, 91, 13), imss);
        // The representative's CURP whole: characters 104 to 121.
        push("", "", rt::substr(repleg, 104, 18), "");
        rt::setPublic("REPO_NREG", rt::Value(r));
    }

    // 6-7.
    q->End();
    FIN();
    if (const rt::Value* list = rt::findVar("EMPR_OBRW"))
        if (auto browse = list->as<gui::TBrowse>()) {
            browse->Refresh();
            browse->SetFocus();
        }
}
