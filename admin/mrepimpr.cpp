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
    const rt::Value* v = rt::findVar("REPO_LBREAK");
    return v && v->isLogical() && v->logical();
}

}  // namespace

void MREPIMPR()
{
    ROUTINE();
    rt::setPublic("REPO_CARC", rt::Value("REPOIMPR"));
    rt::setPublic("REPO_CNORE", rt::Value("Lista de impresoras"));
    rt::setPublic("REPO_NLINEA", rt::Value(1));
    rt::setPublic("REPO_ASDC", reportNumbers({10, 30, 30, 30, 30}));
    rt::setPublic("REPO_ATDC", rt::Value::array(rt::Array{reportTexts({"Clave"}), reportTexts({"Descripcion"}),
                                                          reportTexts({"Salto de hoja"}), reportTexts({"Letra normal"}),
                                                          reportTexts({"Letra chica"})}));
    rt::setPublic("REPO_AXLSF", reportTexts({"", "", ""}));
    rt::setPublic("REPO_AREPF", reportTexts({"#,###,###,###,###.##", "#,###,###,###,###.####", "#,###,###,###,###"}));
    rt::setPublic("REPO_AFMT", reportNumbers({0, 0, 0, 0, 0}));
    rt::setPublic("REPO_APAD", reportNumbers({1, 1, 1, 1, 1}));
    rt::setPublic("REPO_CRUT", rt::Value("BODYIMPR()"));
    rt::setPublic("REPO_OREP");
    // Five title rows: the date and time with the page number, the name centred two rows below.
    const auto blank = [] { return std::string(); };
    rt::setPublic("REPO_ATDR", rt::Value::array(rt::Array{
                                   reportTitle([] { return FECHA(rt::today()) + " " + rt::timeOfDay(); }),
                                   reportTitle(blank), reportTitle([] { return "Pagina " + reportPageNumber(); }),
                                   reportTitle(blank), reportTitle(blank), reportTitle(blank),
                                   reportTitle(blank), reportTitle([] { return std::string("LISTA DE IMPRESORAS"); }),
                                   reportTitle(blank),
                                   reportTitle(blank), reportTitle(blank), reportTitle(blank),
                                   reportTitle(blank), reportTitle(blank), reportTitle(blank)}));
    rt::setPublic("REPO_NREG", rt::Value(1));
    rt::setPublic("REPO_NREN", rt::Value(5));
    rt::setPublic("REPO_CNORE", rt::Value("LISTA DE IMPRESORAS"));

    rt::dbSelectArea("MNCATAIMPR");
    rt::setPublic("REPO_NTOTAL", rt::Value(rt::dbLastRec()));
    DIRSIS("USUARIOS");
    rt::setPublic("IMP_TDR", rt::Value(savedDestination("REPOIMPR")));
    // Where the destination dialog never ran in this process, the text
    // destinations take its defaults: the text file of the report's key, the font.
    if (!rt::findVar("TXT_CARCH")) rt::setPublic("TXT_CARCH", rt::Value(defaultReportFile(".TXT")));
    if (!rt::findVar("ILI_OFONT")) rt::setPublic("ILI_OFONT", rt::Value::object(gui::TFont::New("Courier New", 0, -10)));
    GENEREPO();
    rt::releasePublic("IMP_TDR");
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
        rt::setPublic("REPO_NREG", rt::Value(rt::dbKeyNo()));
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
