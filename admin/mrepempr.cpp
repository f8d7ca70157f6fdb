/*
 * The companies listing. MREPEMPR asks for a destination, then declares the report variables the
 * driver reads: column widths, headings, formats, title rows and the body routine's name. It then
 * runs BODYEMPR itself for destination 3 or hands over to GENEREPO. BODYEMPR reads every row of
 * empresas and prints six rows per company through printCompany. Companies resolves each field's
 * column once, and part cuts the representative's name, surnames, RFC and CURP out of the one
 * REPLEG text.
 */
#include "admin/mrepempr.h"

#include <array>
#include <cmath>
#include <functional>
#include <map>

#include "admin/captempr.h"
#include "admin/empresa.h"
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
#include "reports/reportvars.h"
#include "reports/report.h"
#include "reports/wheel.h"

using reports::reportNumbers;
using reports::reportPageNumber;
using reports::reportTexts;
using reports::reportTitle;
using reports::setWheelMaximum;

namespace {

// The driver compiles its start action from REPO_CRUT and finds the body routine by name.
const rt::RoutineRegistrar kBody("BODYEMPR", [](rt::Args&) {
    BODYEMPR();
    return rt::Value();
});

// The listing's columns found by name once in the result, then read by
// position in every row; a column the table lacks is asked for by its name,
// which the kit reports.
class Companies {
public:
    // Result names are upper-cased and trimmed before matching; on a duplicate name emplace keeps
    // the first position. Only catalog columns with both a field number and a column name get a
    // position.
    explicit Companies(db::TDbQuery& q) : q_(q)
    {
        std::map<std::string, int> at;
        for (int i = 1; i <= q.FCount(); ++i) at.emplace(rt::upper(rt::alltrim(q.FieldName(i))), i);
        for (const empresa::Column& c : empresa::kColumns)
            if (c.field != 0 && c.column)
                if (auto it = at.find(c.column); it != at.end()) position_[c.field] = it->second;
    }
    // The column of a field of the company form.
    rt::Value value(empresa::Field field) const
    {
        // A zero-initialized slot means the result had no such column, so the value is asked for
        // by name instead.
        const int position = position_[field];
        return position ? q_.FieldGet(position) : q_.FieldGet(empresa::of(field).column);
    }
    static const std::string& text(const rt::Value& v)
    {
        // The static empty string keeps the returned reference valid for a non-text value. The
        // caller must keep the value alive while it uses a text reference.
        static const std::string none;
        return v.isText() ? v.text() : none;
    }
    // A field's text without the blanks around it, put after the others.
    void append(std::string& to, empresa::Field field) const
    {
        const rt::Value v = value(field);
        const std::string& t = text(v);
        const auto first = t.find_first_not_of(' ');
        // Empty or all-blank text appends nothing. For example, "  12 " has first 2 and last 3, so
        // it appends "12".
        if (first != std::string::npos) to.append(t, first, t.find_last_not_of(' ') - first + 1);
    }

private:
    db::TDbQuery& q_;
    std::array<int, empresa::kFields + 1> position_{};
};

// A part of the legal representative as REPLEG holds it.
std::string part(const std::string& repleg, empresa::Field field)
{
    const empresa::Column& c = empresa::of(field);
    // The part is the slice at the field's offset and width within REPLEG.
    return rt::substr(repleg, c.from, c.width);
}

// 5. The six rows of the current company.
void printCompany(const Companies& c, rt::Value& row)
{
    using namespace empresa;
    // The one row array is overwritten in place and printed, so every printed row has exactly four
    // cells.
    auto push = [&](rt::Value a, rt::Value b, rt::Value d, rt::Value e) {
        row.at(1) = std::move(a);
        row.at(2) = std::move(b);
        row.at(3) = std::move(d);
        row.at(4) = std::move(e);
        IMPRESION(row);
    };
    // This value is held because repleg refers into its text.
    const rt::Value replegValue = c.value(RepNombre);
    const std::string& repleg = Companies::text(replegValue);
    const rt::Value imss = c.value(Imss);
    // An empty row separates each company from the one before.
    push({}, {}, {}, {});
    push(c.value(Numero), c.value(Nombre), part(repleg, RepNombre), c.value(Rfc));
    push("", c.value(Actividad), part(repleg, RepPaterno), c.value(Curp));
    std::string address;
    c.append(address, Calle);
    // Separators are added even when a part is empty, so a blank interior number leaves two blanks
    // in a row.
    address += ' ';
    c.append(address, Exterior);
    address += ' ';
    c.append(address, Interior);
    address += ' ';
    c.append(address, Colonia);
    address += ", CP ";
    c.append(address, Cp);
    address += ' ';
    push("", std::move(address), part(repleg, RepMaterno), imss);
    std::string city;
    c.append(city, Ciudad);
    city += ',';
    city += Companies::text(c.value(Estado));
    push("", std::move(city), part(repleg, RepRfc), imss);
    // The representative's CURP whole: characters 104 to 121.
    push("", "", part(repleg, RepCurp), "");
}

}  // namespace

void MREPEMPR()
{
    ROUTINE();
    // 1-2.
    reports::REPO_CARC.declare("REPOEMPR");
    reports::REPO_CNORE.declare("Lista de empresas");
    // With no destination chosen, nothing is defined and the report is not produced.
    if (!CONFIMPR(reports::REPO_CARC.get())) return;

    // 3. The report definition.
    reports::REPO_NLINEA.declare(1);
    // There are four column widths, one for each heading group of REPO_ATDC.
    reports::REPO_ASDC.declare(reportNumbers({4, 66, 30, 20}));
    reports::REPO_ATDC.declare(rt::Value::array(rt::Array{
        reportTexts({"Num."}),
        reportTexts({"Nombre o razon social", "Actividad preponderante", "Direccion y CP", "Ciudad y estado"}),
        reportTexts({"Datos del", "Representante", "Legal", "R.F.C.", "C.U.R.P."}),
        reportTexts({"Registros", "Oficiales", "De la empresa"})}));
    reports::REPO_AXLSF.declare(
        reportTexts({"#,##0.00;[Red]-#,##0.00", "#,##0.0000;[Red]-#,##0.0000", "#,##0);[Red]-#,##0"}));
    reports::REPO_AREPF.declare(reportTexts({"#,###,###,###,###.##", "#,###,###,###,###.####", "#,###,###,###,###"}));
    reports::REPO_AFMT.declare(reportNumbers({1, 0, 0, 0}));
    reports::REPO_APAD.declare(reportNumbers({2, 1, 1, 1}));
    reports::REPO_CRUT.declare("BODYEMPR()");
    reports::REPO_OREP.declare();
    reports::REPO_ATDR.declare(rt::Value::array(
        rt::Array{reportTitle([] {
                      return REPOLINEA(FECHA(rt::today()) + " " + rt::timeOfDay(), "", "Pagina " + reportPageNumber());
                  }),
                  reportTitle([] { return REPOLINEA("", "@ABLISTA DE EMPRESAS", ""); }),
                  reportTitle([] { return REPOLINEA("", "", ""); })}));
    reports::REPO_NTOTAL.declare(0);
    reports::REPO_NREG.declare(1);
    // The three title rows give trunc(3 / 3) = 1.
    reports::REPO_NREN.declare(std::trunc(double(reports::REPO_ATDR.value().len()) / 3));
    reports::REPO_CNORE.declare("LISTA DE EMPRESAS");

    // 4. The spreadsheet takes the rows straight from the body routine.
    const rt::Value* code = reports::IMP_TDR.find();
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
    // The row count replaces the zero total declared during setup, so the progress bar and driver
    // see the real number.
    reports::REPO_NTOTAL.declare(total);
    // 3-4.
    INICIO();
    setWheelMaximum(reports::REPO_OMET.value(), double(total));
    UTILERIA_ACTUALIZAR_DB(server);

    // 5. Six rows per company, in the server's order.
    const Companies companies(*q);
    // Rows are fetched by position from 1 up to the count. After each company, REPO_NREG holds its
    // position; after the third company it is 3.
    for (long r = 1; r <= total; ++r) {
        q->GetRow(r);
        printCompany(companies, row);
        reports::REPO_NREG.declare(r);
    }

    // 6-7.
    q->End();
    FIN();
    // The company list is refreshed and focused only when a browse is held in EMPR_OBRW.
    if (auto browse = EMPR_OBRW.get()) {
        browse->Refresh();
        browse->SetFocus();
    }
}
