#include "reports/generepo.h"

#include <cctype>
#include <string>
#include <vector>

#include "launcher/helpers/utileria.h"
#include "platform/guikit/guikit.h"
#include "platform/guikit/pdfexport.h"
#include "platform/guikit/trfile.h"
#include "platform/os/os.h"
#include "platform/runtime/error.h"
#include "platform/runtime/files.h"
#include "platform/runtime/routines.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"
#include "reports/confimpr.h"
#include "reports/reportvars.h"
#include "reports/rptcmds.h"

using namespace reports;

namespace {

// FIN has prepared the hand-off of the text file of this run.
bool handOffReady = false;

// A run of the driver: what an earlier run prepared does not count in it,
// and what it prepared does not outlive it.
struct HandOffRun {
    HandOffRun() { handOffReady = false; }
    ~HandOffRun() { handOffReady = false; }
    HandOffRun(const HandOffRun&) = delete;
    HandOffRun& operator=(const HandOffRun&) = delete;
};

// The title font of the printer destination.
constexpr FontVar ILI_OFONT2{"ILI_OFONT2"};

const char* const kPorts[] = {"LPT1", "LPT2", "LPT3", "COM1", "COM2"};

// The port of the dot-matrix destination; a choice outside 1 to 5 is LPT1.
std::string portOf(double choice)
{
    const int n = choice >= 1 && choice <= 5 ? int(choice) : 1;
    return kPorts[n - 1];
}

// A settings file of the report, read when it exists.
void readSettings(const std::string& file, const std::string& mask)
{
    if (os::fileExists(file)) restoreSettings(file, mask);
}

rt::Value raised(int genCode, int subCode, const std::string& description, const std::string& operation)
{
    rt::ErrorObject e;
    e.GENCODE = genCode;
    e.SUBCODE = subCode;
    e.SUBSYSTEM = "BASE";
    e.DESCRIPTION = description;
    e.OPERATION = operation;
    return rt::raise(e);
}

bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The start action compiled from its text: only "{||NAME()}" (blanks
// allowed around the parts) calling a registered routine without arguments
// is an action here; any other text is a run-time error, and then there is
// no action (nil).
rt::Value compileStartAction(const std::string& block)
{
    std::size_t at = 0;
    auto blanks = [&] {
        while (at < block.size() && (block[at] == ' ' || block[at] == '\t')) ++at;
    };
    auto take = [&](const char* word) {
        blanks();
        const std::string w(word);
        if (block.compare(at, w.size(), w) != 0) return false;
        at += w.size();
        return true;
    };
    std::string name;
    bool ok = take("{||");
    if (ok) {
        blanks();
        while (at < block.size() && isNameChar(block[at])) name += block[at++];
        ok = !name.empty() && !std::isdigit(static_cast<unsigned char>(name[0])) && take("(") && take(")") &&
             take("}");
        blanks();
        ok = ok && at == block.size();
    }
    if (!ok) {
        raised(rt::EG_SYNTAX, 1449, "Syntax error", block);
        return {};
    }
    if (!rt::findRoutine(name)) {
        raised(rt::EG_NOFUNC, 1001, "Undefined function", rt::upper(name));
        return {};
    }
    return rt::Value::action([name](rt::Args&) {
        rt::callRoutine(name);
        return rt::Value();
    });
}

// The dot-matrix batch is written anew every time; the text viewer's only
// when there is none, and one that exists is used as it stands.
void handOff(int destination, const std::string& textFile)
{
    DIRSIS("TARVELON");
    if (destination == 1) {
        const std::string batch = "C:\\TARVELON\\TARVEMDP.BAT";
        if (!rt::writeWholeFile(os::resolve(batch), "COPY %1 " + REPO_CPTO.get() + "\r\n\x1A")) return;
        os::runBatch(batch, {textFile});
    } else {
        const std::string batch = "\\TARVELON\\TARVETXT.BAT";
        if (!os::fileExists(batch) && !rt::writeWholeFile(os::resolve(batch), "NOTEPAD %1\r\n\x1A")) return;
        os::runBatch(batch, {textFile});
    }
}

// 1. The run variables.
void declareRunVariables()
{
    REPO_CPTO.declare("");
    ICO_NPTO.declare(1);
    ICO_CCOMP.declare("\x0F");
    ICO_CSAHO.declare("\x0C");
    ILI_NORIE.declare(1);
    GENE_NRDB1.declare(1);
    GENE_NRDB2.declare(1);
    GENE_NPAG1.declare(1);
    GENE_NPAG2.declare(999999);
}

// 4. The device the destination needs: its fonts, and the text file of a
// text destination; false when there is nothing to print on.
bool chooseDevice(int destination, const std::string& key, TReport::NewArgs& args, std::string& textFile)
{
    if (destination == 2) {
        auto big = gui::TFont::New("Arial Black", 0, -11);
        auto data = gui::TFont::New("Lucida Console", 0, -10);
        ILI_OFONT2.declare(big);
        ILI_OFONT.declare(data);
        args.aFont = {data, big};
        // The dialog's "&Vista previa": the pages are recorded for the preview.
        args.lScreen = ILI_LCHK.get();
        return true;
    }
    if (destination == 4 && !os::fileExists(key + ".CTX")) {
        gui::MsgInfo("Configuracion incorrecta", "AVISO");
        return false;
    }
    if (destination != 1) readSettings(key + ".CTX", "TXT_*");
    if (destination == 1) {
        DIRSIS("USUARIOS");
        REPO_CPTO.declare(portOf(ICO_NPTO.get()));
    }
    const rt::Value& name = TXT_CARCH.value();
    textFile = name.isText() ? rt::alltrim(name.text()) : std::string();
    // Without a name there is no text file to write (and no printer is meant).
    if (textFile.empty()) return false;
    args.cFile = textFile;
    if (auto font = ILI_OFONT.value().as<gui::TFont>()) args.aFont = {font};
    return true;
}

// 5. One column per width, its data filled by the row push.
void addColumns()
{
    const rt::Value& widths = REPO_ASDC.value();
    const rt::Value* pads = REPO_APAD.find();
    const std::size_t columns = widths.isArray() ? widths.len() : 0;
    for (std::size_t i = 1; i <= columns; ++i) {
        TRColumn::NewArgs c;
        c.aTitle = {rt::Value("")};
        c.aData = {rt::Value("")};
        c.nSize = widths.at(i).number();
        const double pad = pads && pads->isArray() && i <= pads->len() ? pads->at(i).number() : 1;
        c.cPad = pad == 2 ? "RIGHT" : pad == 3 ? "CENTER" : "LEFT";
        RPTADDCOLUMN(c);
    }
}

// 6 (last part). The columns' title lines.
void setColumnTitles(TReport& report)
{
    const rt::Value* titles = REPO_ATDC.find();
    for (std::size_t i = 1; i <= report.aColumns.size(); ++i) {
        if (!titles || !titles->isArray() || i > titles->len()) break;
        const rt::Value& t = titles->at(i);
        report.aColumns[i - 1]->aTitle = t.isArray() ? *t.array() : rt::Array{t};
    }
}

}  // namespace

void reports::prepareHandOff() { handOffReady = true; }

void GENEREPO()
{
    ROUTINE();
    const HandOffRun run;
    declareRunVariables();

    // 2. The image library the preview's PDF save needs; a report prints without it.
    gui::LoadFreeImage();

    // 3. The destination and the port as the dialog stored them.
    DIRSIS("USUARIOS");
    const std::string key = rt::alltrim(REPO_CARC.get());
    readSettings(key + ".GEN", "GENE_n*");
    readSettings(key + ".CIC", "ICO_*");

    // 4.
    const double code = GENE_NRDB2.get();
    const int destination = code == 1 || code == 2 || code == 4 || code == 5 ? int(code) : 0;
    if (destination == 0) return;
    TReport::NewArgs args;
    std::string textFile;
    if (!chooseDevice(destination, key, args, textFile)) return;

    // 6 (first part). The body routine, before anything is built.
    const rt::Value start = compileStartAction("{||" + REPO_CRUT.get() + "}");
    if (!start.isAction()) return;

    auto report = RPTBEGIN(args);
    addColumns();
    // 6. Name, start action, then the columns' title lines.
    report->cName = REPO_CNORE.get();
    report->bInit = start;
    RPTEND();
    setColumnTitles(*report);

    // 7. The run: the body routine pushes every row; the report ends.
    REPO_OREP.declare(report);
    report->Activate();

    // 8. The text file goes on only when it is whole and closed.
    auto file = std::dynamic_pointer_cast<gui::TRFile>(report->oDevice);
    if (handOffReady && file && file->complete()) handOff(destination, textFile);
    DIRSIS("TARVELON");
}
