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
#include "reports/rptcmds.h"

namespace {

// FIN has prepared the hand-off of the text file of this run.
bool handOffReady = false;

const char* const kPorts[] = {"LPT1", "LPT2", "LPT3", "COM1", "COM2"};

double numberOf(const char* name, double otherwise)
{
    const rt::Value* v = rt::findVar(name);
    return v && v->isNumber() ? v->number() : otherwise;
}

bool logicalOf(const char* name)
{
    const rt::Value* v = rt::findVar(name);
    return v && v->isLogical() && v->logical();
}

// The port of the dot-matrix destination; a choice outside 1 to 5 is LPT1.
std::string portOf(double choice)
{
    const int n = choice >= 1 && choice <= 5 ? int(choice) : 1;
    return kPorts[n - 1];
}

// A settings file of the report, read when it exists.
void readSettings(const std::string& file, const std::string& mask)
{
    if (os::fileExists(file)) REPO_RESTORE(file, mask);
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
        if (!rt::writeWholeFile(os::resolve(batch), "COPY %1 " + rt::textVar("REPO_CPTO") + "\r\n\x1A")) return;
        os::runBatch(batch, {textFile});
    } else {
        const std::string batch = "\\TARVELON\\TARVETXT.BAT";
        if (!os::fileExists(batch) && !rt::writeWholeFile(os::resolve(batch), "NOTEPAD %1\r\n\x1A")) return;
        os::runBatch(batch, {textFile});
    }
}

}  // namespace

void prepareHandOff() { handOffReady = true; }

void GENEREPO()
{
    ROUTINE();
    handOffReady = false;
    // 1. The run variables.
    rt::setPublic("REPO_CPTO", rt::Value(""));
    rt::setPublic("ICO_NPTO", rt::Value(1));
    rt::setPublic("ICO_CCOMP", rt::Value("\x0F"));
    rt::setPublic("ICO_CSAHO", rt::Value("\x0C"));
    rt::setPublic("ILI_NORIE", rt::Value(1));
    rt::setPublic("GENE_NRDB1", rt::Value(1));
    rt::setPublic("GENE_NRDB2", rt::Value(1));
    rt::setPublic("GENE_NPAG1", rt::Value(1));
    rt::setPublic("GENE_NPAG2", rt::Value(999999));

    // 2. The image library the preview's PDF save needs; a report prints without it.
    gui::LoadFreeImage();

    // 3. The destination and the port as the dialog stored them.
    DIRSIS("USUARIOS");
    const std::string key = rt::alltrim(rt::textVar("REPO_CARC"));
    readSettings(key + ".GEN", "GENE_n*");
    readSettings(key + ".CIC", "ICO_*");

    // 4. The device the destination needs.
    const double code = numberOf("GENE_NRDB2", 0);
    const int destination = code == 1 || code == 2 || code == 4 || code == 5 ? int(code) : 0;
    if (destination == 0) return;
    TReport::NewArgs args;
    std::string textFile;
    if (destination == 2) {
        auto big = gui::TFont::New("Arial Black", 0, -11);
        auto data = gui::TFont::New("Lucida Console", 0, -10);
        rt::setPublic("ILI_OFONT2", rt::Value::object(big));
        rt::setPublic("ILI_OFONT", rt::Value::object(data));
        args.aFont = {data, big};
        // The dialog's "&Vista previa": the pages are recorded for the preview.
        args.lScreen = logicalOf("ILI_LCHK");
    } else {
        if (destination == 4 && !os::fileExists(key + ".CTX")) {
            gui::MsgInfo("Configuracion incorrecta", "AVISO");
            return;
        }
        if (destination != 1) readSettings(key + ".CTX", "TXT_*");
        if (destination == 1) {
            DIRSIS("USUARIOS");
            rt::setPublic("REPO_CPTO", rt::Value(portOf(numberOf("ICO_NPTO", 1))));
        }
        const rt::Value& name = rt::var("TXT_CARCH");
        textFile = name.isText() ? rt::alltrim(name.text()) : std::string();
        // Without a name there is no text file to write (and no printer is meant).
        if (textFile.empty()) return;
        args.cFile = textFile;
        if (auto font = rt::var("ILI_OFONT").as<gui::TFont>()) args.aFont = {font};
    }

    // 6 (first part). The body routine, before anything is built.
    const rt::Value start = compileStartAction("{||" + rt::textVar("REPO_CRUT") + "}");
    if (!start.isAction()) return;

    auto report = RPTBEGIN(args);
    // 5. One column per width, its data filled by the row push.
    const rt::Value& widths = rt::var("REPO_ASDC");
    const rt::Value* pads = rt::findVar("REPO_APAD");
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
    // 6. Name, start action, then the columns' title lines.
    report->cName = rt::textVar("REPO_CNORE");
    report->bInit = start;
    RPTEND();
    const rt::Value* titles = rt::findVar("REPO_ATDC");
    for (std::size_t i = 1; i <= report->aColumns.size(); ++i) {
        if (!titles || !titles->isArray() || i > titles->len()) break;
        const rt::Value& t = titles->at(i);
        report->aColumns[i - 1]->aTitle = t.isArray() ? *t.array() : rt::Array{t};
    }

    // 7. The run: the body routine pushes every row; the report ends.
    rt::setPublic("REPO_OREP", rt::Value::object(report));
    report->Activate();

    // 8. The text file goes on only when it is whole and closed.
    auto file = std::dynamic_pointer_cast<gui::TRFile>(report->oDevice);
    if (handOffReady && file && file->complete()) handOff(destination, textFile);
    handOffReady = false;
    DIRSIS("TARVELON");
}
