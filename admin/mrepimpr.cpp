#include "admin/mrepimpr.h"

#include "admin/captimpr.h"
#include "admin/catadbf.h"
#include "launcher/helpers/textos.h"
#include "launcher/helpers/utileria.h"
#include "platform/guikit/guikit.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/files.h"
#include "platform/runtime/memvar.h"
#include "platform/runtime/routines.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"
#include "platform/runtime/workarea.h"
#include "reports/confimpr.h"
#include "reports/generepo.h"
#include "reports/impresion.h"
#include "reports/repodef.h"
#include "reports/reportvars.h"

using reports::defaultReportFile;
using reports::reportNumbers;
using reports::reportPageNumber;
using reports::reportTexts;
using reports::reportTitle;

namespace {

// The driver compiles its start action from REPO_CRUT and finds the body routine by name.
const rt::RoutineRegistrar kBody("BODYIMPR", rt::routineOf(BODYIMPR));
// The catalog screen's host starts the listing by name.
const rt::RoutineRegistrar kMrepimpr("MREPIMPR", rt::routineOf(MREPIMPR));

// The destination the destination dialog saved for the report key in its
// ".GEN" file (in \TARVELON\TEMPORAL), 1 when there is none: the one the
// driver reads, so that the row functions test the same.
double savedDestination(const std::string& key)
{
    std::string bytes;
    if (!rt::readWholeFile(rt::hostPath(key + ".GEN"), bytes)) return 1;
    double code = 1;
    for (const rt::MemRecord& r : rt::decodeMemRecords(bytes))
        if (rt::upper(r.name) == "GENE_NRDB2" && r.value.isNumber()) code = r.value.number();
    return code;
}

bool cancelled()
{
    const rt::Value* v = reports::REPO_LBREAK.find();
    return v && v->isLogical() && v->logical();
}

}  // namespace

void MREPIMPR()
{
    ROUTINE();
    reports::REPO_CARC.declare("REPOIMPR");
    reports::REPO_CNORE.declare("Lista de impresoras");
    reports::REPO_NLINEA.declare(1);
    reports::REPO_ASDC.declare(reportNumbers({10, 30, 30, 30, 30}));
    reports::REPO_ATDC.declare(
        rt::Value::array(rt::Array{reportTexts({"Clave"}), reportTexts({"Descripcion"}), reportTexts({"Salto de hoja"}),
                                   reportTexts({"Letra normal"}), reportTexts({"Letra chica"})}));
    reports::REPO_AXLSF.declare(reportTexts({"", "", ""}));
    reports::REPO_AREPF.declare(reportTexts({"#,###,###,###,###.##", "#,###,###,###,###.####", "#,###,###,###,###"}));
    reports::REPO_AFMT.declare(reportNumbers({0, 0, 0, 0, 0}));
    reports::REPO_APAD.declare(reportNumbers({1, 1, 1, 1, 1}));
    reports::REPO_CRUT.declare("BODYIMPR()");
    reports::REPO_OREP.declare();
    // Five title rows: the date and time with the page number, the name centred two rows below.
    const auto blank = [] { return std::string(); };
    reports::REPO_ATDR.declare(rt::Value::array(rt::Array{
        reportTitle([] { return FECHA(rt::today()) + " " + rt::timeOfDay(); }),
        reportTitle(blank), reportTitle([] { return "Pagina " + reportPageNumber(); }),
        reportTitle(blank), reportTitle(blank), reportTitle(blank),
        reportTitle(blank), reportTitle([] { return std::string("LISTA DE IMPRESORAS"); }),
        reportTitle(blank),
        reportTitle(blank), reportTitle(blank), reportTitle(blank),
        reportTitle(blank), reportTitle(blank), reportTitle(blank)}));
    reports::REPO_NREG.declare(1);
    reports::REPO_NREN.declare(5);
    reports::REPO_CNORE.declare("LISTA DE IMPRESORAS");

    rt::dbSelectArea("MNCATAIMPR");
    reports::REPO_NTOTAL.declare(rt::dbLastRec());
    DIRSIS("USUARIOS");
    reports::IMP_TDR.declare(savedDestination("REPOIMPR"));
    // Where the destination dialog never ran in this process, the text
    // destinations take its defaults: the text file of the report's key, the font.
    if (!reports::TXT_CARCH.exists()) reports::TXT_CARCH.declare(defaultReportFile(".TXT"));
    if (!reports::ILI_OFONT.exists()) reports::ILI_OFONT.declare(gui::TFont::New("Courier New", 0, -10));
    GENEREPO();
    reports::IMP_TDR.release();
}

void BODYIMPR()
{
    ROUTINE();
    // 1.
    rt::dbSelectArea("MNCATAIMPR");
    const long remembered = rt::dbRecNo();
    INICIO();
    rt::dbSelectArea("MNCATAIMPR");
    rt::dbGoTop();

    // 2. An empty row, then the printer's; the control strings cut to their columns.
    while (!rt::dbEof() && !cancelled()) {
        IMPRESION(rt::Value::array(5));
        IMPRESION(rt::Value::array(rt::Array{rt::dbField("CLAVE"), rt::dbField("DESCRIPCIO"),
                                             rt::Value(rt::left(rt::dbField("SALTHOJA").text(), 30)),
                                             rt::Value(rt::left(rt::dbField("LETRNORM").text(), 30)),
                                             rt::Value(rt::left(rt::dbField("LETRCHIC").text(), 30))}));
        rt::dbSelectArea("MNCATAIMPR");
        rt::dbSkip(1);
        reports::REPO_NREG.declare(rt::dbKeyNo());
    }

    // 3.
    FIN();
    rt::dbSelectArea("MNCATAIMPR");
    rt::dbGoto(remembered);
    if (auto list = IMPR_OBRW.get()) {
        list->Refresh();
        list->SetFocus();
    }
}
