// The report engine: construction, layout, the page and line cycles, the
// pushed rows, groups and the run. The rules, totals and free drawing are in
// rules.cpp.
#include "reports/report.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "launcher/helpers/fuentes.h"
#include "platform/guikit/guikit.h"
#include "platform/guikit/trfile.h"
#include "platform/guikit/units.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/routines.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"
#include "reports/printer.h"
#include "reports/reportvars.h"
#include "reports/rcolumn.h"
#include "reports/rgroup.h"
#include "reports/rline.h"
#include "reports/wheel.h"

using reports::evalValue;
using reports::moveWheel;

namespace {

// One re-entry flag per kind of action, shared by every report: an action
// that (indirectly) asks for another action of its own kind does not get it.
struct Reentry {
    bool change = false, startPage = false, endPage = false, startLine = false, endLine = false,
         startGroup = false, endGroup = false;
};
Reentry reentry;

// The action is called with the report (or the group) only when there is one.
template <class T>
void guarded(bool& flag, const rt::Value& action, const std::shared_ptr<T>& with)
{
    if (flag || !action.isAction()) return;
    flag = true;
    struct Reset {
        bool& f;
        ~Reset() { f = false; }
    } reset{flag};
    action.call({rt::Value::object(with)});
}

int alignCode(const std::string& fmt, int otherwise)
{
    std::string f = rt::upper(rt::alltrim(fmt));
    if (f == "LEFT") return 1;
    if (f == "RIGHT") return 2;
    if (f == "CENTER" || f == "CENTERED") return 3;
    return otherwise;
}

rt::Value always(bool answer)
{
    return rt::Value::action([answer](rt::Args&) { return rt::Value(answer); });
}

// A routine of a later module, called by name; false when it is not there.
bool callByName(const std::string& name, rt::Args args)
{
    const rt::Action* routine = rt::findRoutine(name);
    if (!routine || !*routine) return false;
    rt::callRoutine(name, std::move(args));
    return true;
}

}  // namespace

rt::Value reports::evalValue(const rt::Value& v, rt::Args args)
{
    return v.isAction() ? v.call(std::move(args)) : v;
}

std::string reports::valueText(const rt::Value& v)
{
    switch (v.type()) {
    case rt::Value::Type::Text: return v.text();
    case rt::Value::Type::Number:
        return rt::str(v.number(), v.width() + (v.decimals() > 0 ? v.decimals() + 1 : 0), v.decimals());
    case rt::Value::Type::Date: return rt::DTOC(v.date());
    case rt::Value::Type::Logical: return v.logical() ? "T" : "F";
    default: return "";
    }
}

// ---- construction -------------------------------------------------------------

ReportP TReport::New() { return New(NewArgs{}); }

namespace {

// The device the report is made on: the one given, the printer, the
// recording printer of the preview, or a text file.
void chooseDevice(TReport& r, const TReport::NewArgs& a)
{
    if (a.oDevice) {
        r.oDevice = a.oDevice;
        r.lScreen = a.oDevice->lMeta();
        r.lPrinter = !r.lScreen;
    } else if (r.lPrinter) {
        r.oDevice = TPrinter::New(r.cName, false);
    } else if (r.lScreen) {
        r.oDevice = TPrinter::New(r.cName, false, true, "", true);
    } else if (!r.cFile.empty()) {
        r.oDevice = gui::TRFile::New(r.cFile);
        r.lPrinter = false;
    } else {
        r.oDevice = TPrinter::New(r.cName, false);
        r.lPrinter = true;
    }
}

// A font given in points made in the device's pixels, with the rest of its description.
gui::FontP deviceFont(const gui::TFont& f, double logPixX, double logPixY)
{
    using gui::units::pointsToDevice;
    auto d = gui::TFont::New(f.face, int(pointsToDevice(f.width, logPixX)), int(pointsToDevice(f.height, logPixY)),
                             f.bold, f.italic, f.underline);
    d->escapement = f.escapement;
    d->orientation = f.orientation;
    d->weight = f.weight;
    d->strikeOut = f.strikeOut;
    d->charSet = f.charSet;
    d->outPrecision = f.outPrecision;
    d->clipPrecision = f.clipPrecision;
    d->quality = f.quality;
    d->pitchFamily = f.pitchFamily;
    return d;
}

// The fonts and pens in the device's pixels: those given, or two fonts and a
// pen of the report's own, which are ended once copied.
void makeDrawingObjects(TReport& r, const TReport::NewArgs& a)
{
    std::vector<gui::FontP> fonts = a.aFont;
    std::vector<gui::PenP> pens = a.aPen;
    bool tempFonts = fonts.empty(), tempPens = pens.empty();
    if (tempFonts) fonts = {gui::TFont::New("ARIAL", 0, -10), gui::TFont::New("Arial Black", 0, -13, true)};
    if (tempPens) pens = {gui::TPen::New(0, 1, 0)};
    r.oPenHorz = gui::TPen::New(pens[0]->style, gui::units::pointsToDeviceExact(pens[0]->width, r.nLogPixX),
                                pens[0]->colour);
    for (const auto& f : fonts) r.aFont.push_back(deviceFont(*f, r.nLogPixX, r.nLogPixY));
    for (const auto& p : pens)
        r.aPen.push_back(gui::TPen::New(p->style, gui::units::pointsToDevice(p->width, r.nLogPixX), p->colour));
    if (tempFonts)
        for (auto& f : fonts) f->End();
    if (tempPens)
        for (auto& p : pens) p->End();
}

}  // namespace

ReportP TReport::New(const NewArgs& a)
{
    ROUTINE(a);
    auto r = std::make_shared<TReport>();
    rt::Array titles;
    if (auto* t = reports::REPO_ATDR.find(); t && t->isArray()) titles = *t->array();
    r->bStdFont = rt::Value::action([](rt::Args&) { return rt::Value(1); });
    r->bPreview = rt::Value::action([](rt::Args& args) {
        // The preview window is the preview module's; without it the device
        // is ended, so that its page files go with it.
        if (!callByName("RPREVIEW", args) && !args.empty())
            if (auto d = args[0].as<gui::ReportDevice>()) d->End();
        return rt::Value();
    });
    r->cFile = a.cFile;
    r->cName = a.cName;
    r->cRptFile = a.cRptFile;
    r->cResName = a.cResName;
    if (auto* l = reports::REPO_NLINEA.find(); l && l->isNumber()) r->nTitleUpLine = r->nTitleDnLine = int(l->number());
    r->lSummary = a.lSummary;
    r->lPrinter = a.lPrinter;
    r->lScreen = a.lScreen;
    int titlePad = alignCode(a.cTFmt, 3), headPad = alignCode(a.cHFmt, 1), footPad = alignCode(a.cFFmt, 1);

    chooseDevice(*r, a);
    auto& dev = *r->oDevice;
    if (r->cName.empty()) r->cName = dev.cDocument().empty() ? "Imprimiendo reporte" : dev.cDocument();
    if (!dev.hasDC()) {
        r->lCreated = false;
        return r;
    }
    r->lCreated = true;
    r->nWidth = dev.nHorzRes();
    r->nHeight = dev.nVertRes();
    r->nLogPixX = dev.nLogPixelX();
    r->nLogPixY = dev.nLogPixelY();
    makeDrawingObjects(*r, a);

    r->aClrText.assign(r->aFont.size(), 0);
    r->nLeftMargin = r->nRightMargin = gui::units::inchesToDevice(0.2, r->nLogPixX);
    r->nTopMargin = r->nDnMargin = gui::units::inchesToDevice(0.2, r->nLogPixY);
    r->oHeader = TRLine::New(a.aHead, r, headPad);
    r->oTitle = TRLine::New(titles, r, titlePad);
    r->oFooter = TRLine::New(a.aFoot, r, footPad);
    return r;
}

// ---- columns and groups --------------------------------------------------------

void TReport::AddColumn(const std::shared_ptr<TRColumn>& oColumn)
{
    ROUTINE(oColumn);
    aColumns.push_back(oColumn);
}

void TReport::DelColumn(int n)
{
    ROUTINE(n);
    if (n >= 1 && n <= int(aColumns.size())) aColumns.erase(aColumns.begin() + (n - 1));
}

std::shared_ptr<TRColumn> TReport::InsColumn(const std::shared_ptr<TRColumn>& oColumn, int n)
{
    ROUTINE(oColumn, n);
    n = std::clamp(n, 1, int(aColumns.size()) + 1);
    aColumns.insert(aColumns.begin() + (n - 1), oColumn);
    return oColumn;
}

void TReport::AddGroup(const std::shared_ptr<TRGroup>& oGroup)
{
    ROUTINE(oGroup);
    aGroups.push_back(oGroup);
}

void TReport::DelGroup(int n)
{
    ROUTINE(n);
    if (n >= 1 && n <= int(aGroups.size())) aGroups.erase(aGroups.begin() + (n - 1));
}

const gui::FontP& TReport::font(int index) const
{
    static const gui::FontP none;
    if (aFont.empty()) return none;
    if (index < 1 || index > int(aFont.size())) index = 1;
    return aFont[std::size_t(index - 1)];
}

long long TReport::textColour(int index) const
{
    if (aClrText.empty()) return 0;
    if (index < 1 || index > int(aClrText.size())) index = 1;
    return aClrText[std::size_t(index - 1)];
}

int TReport::stdFont() const
{
    rt::Value v = evalValue(bStdFont);
    return v.isNumber() ? int(v.number()) : 1;
}

gui::PenP TReport::pen(int index) const
{
    if (index < 1 || index > int(aPen.size())) return nullptr;
    return aPen[std::size_t(index - 1)];
}

// ---- layout ---------------------------------------------------------------------------

namespace {

// Every column's title and data lines as many as the most any column has,
// the missing ones empty.
void padColumnLines(TReport& r)
{
    r.nMaxTitle = r.nMaxData = 0;
    for (const auto& c : r.aColumns) {
        r.nMaxTitle = std::max(r.nMaxTitle, int(c->aTitle.size()));
        r.nMaxData = std::max(r.nMaxData, int(c->aData.size()));
    }
    rt::Value empty = rt::Value::action([](rt::Args&) { return rt::Value(""); });
    r.aText.clear();
    r.aData.clear();
    for (const auto& c : r.aColumns) {
        rt::Array t = c->aTitle, d = c->aData;
        t.resize(std::size_t(r.nMaxTitle), empty);
        d.resize(std::size_t(r.nMaxData), empty);
        r.aText.push_back(std::move(t));
        r.aData.push_back(std::move(d));
    }
}

// The parts measure themselves; the report has totals, shadows or a grid
// when a column has them.
void stabilizeParts(TReport& r)
{
    r.lGroup = !r.aGroups.empty();
    r.oHeader->Stabilize(0, 0);
    r.oFooter->Stabilize(0, 0);
    r.oTitle->Stabilize(0, 0);
    for (std::size_t i = 0; i < r.aGroups.size(); ++i) r.aGroups[i]->Stabilize(int(i + 1));
    for (std::size_t i = 0; i < r.aColumns.size(); ++i) r.aColumns[i]->Stabilize(int(i + 1));
    r.lTotal = r.lShadow = r.lGrid = false;
    for (const auto& c : r.aColumns) {
        r.lTotal = r.lTotal || c->lTotal;
        r.lShadow = r.lShadow || c->lShadow;
        r.lGrid = r.lGrid || c->lGrid;
    }
}

// The report's width: its columns and separators, the stretched column
// taking up (or giving back) what the printable width leaves, and at least
// the widths of its title, header and footer.
void measureWidth(TReport& r)
{
    r.nRptWidth = r.nSeparator * double(r.aColumns.size() - 1);
    for (const auto& c : r.aColumns) r.nRptWidth += c->nWidth;

    const double printable = r.nWidth - r.nLeftMargin - r.nRightMargin;
    if (r.nStretchCol >= 1 && r.nStretchCol <= int(r.aColumns.size()) && r.graphic()) {
        auto& c = *r.aColumns[std::size_t(r.nStretchCol - 1)];
        double w0 = c.nWidth;
        if (r.nRptWidth < printable) {
            c.nWidth += printable - r.nRptWidth;
            r.nRptWidth = r.nWidth;
        } else {
            c.nWidth -= std::min(r.nRptWidth - printable, 0.75 * w0);
        }
        if (c.lMemo && w0 > 0) c.nSize = std::trunc(c.nWidth * c.nSize / w0);
    }
    r.nRptWidth = std::max({r.nRptWidth, r.oTitle->nWidth, r.oHeader->nWidth, r.oFooter->nWidth});
}

// A report wider than its page: a text page widens, a narrow printed one
// asks to be turned (false, lIsNarrow) or the user whether to go on (false
// when not).
bool fitWidth(TReport& r, gui::ReportDevice& dev)
{
    if (!r.graphic()) {
        // The text page holds the report with five separators to spare on each side.
        dev.setWidth(r.nRptWidth + 10 * r.nSeparator);
        r.nWidth = dev.nHorzRes();
    } else if (r.nRptWidth > r.nWidth) {
        if (r.lAutoLand && !r.lIsNarrow && dev.GetOrientation() == 1) {
            r.lStable = false;
            r.lIsNarrow = true;
            return false;
        }
        if (!gui::MsgYesNo("El ancho del reporte es mas grande que el ancho de pagina", "Atencion")) {
            r.lStable = false;
            return false;
        }
    }
    return true;
}

// The columns side by side from the centred margin, each at its own column when it has one.
void placeColumns(TReport& r)
{
    r.nRptWidth = std::min(r.nRptWidth, r.nWidth);
    const double printable = r.nWidth - r.nLeftMargin - r.nRightMargin;
    r.nMargin = std::max(std::trunc((printable - r.nRptWidth) / 2), 0.0) + r.nLeftMargin;

    r.aCols.assign(r.aColumns.size(), 0);
    for (std::size_t i = 0; i < r.aColumns.size(); ++i) {
        auto& c = *r.aColumns[i];
        if (c.nCol > 0) r.aCols[i] = c.nCol;
        else if (i == 0) r.aCols[i] = r.nMargin;
        else r.aCols[i] = r.aCols[i - 1] + r.aColumns[i - 1]->nWidth + r.nSeparator;
        c.nCalCol = r.aCols[i];
    }
}

// The header, title and footer in their places; the rows of the column
// titles, the data and the bottom of the page's data.
void placeRows(TReport& r)
{
    double hH = r.oHeader->nHeight, hT = r.oTitle->nHeight, hF = r.oFooter->nHeight;
    r.oHeader->Stabilize(r.nTopMargin, r.nMargin);
    r.oTitle->Stabilize(hH + r.nTopMargin, r.nMargin);
    r.oFooter->Stabilize(r.nHeight - r.nDnMargin - hF, r.nMargin);
    r.nTitleRow = hH + hT + r.nTopMargin;

    double dataH = 0, titleH = 0;
    for (const auto& c : r.aColumns) {
        dataH = std::max(dataH, c->nDataHeight);
        titleH = std::max(titleH, c->nTitleHeight);
    }
    double ruleBand = r.oPenHorz->width * 10;
    const bool totals = r.lTotal, rules = r.lSeparator && !r.lTotal, boxed = r.lTotal && r.lBoxOnTotal;
    r.nBottomRow = r.nHeight - hF - r.nDnMargin - (totals ? r.nStdLineHeight + dataH : 0) - (rules ? ruleBand : 0) -
                   (boxed ? r.nStdLineHeight : 0);
    r.nTitleHeight = r.nMaxTitle * titleH;
    r.aDataHeight.assign(std::size_t(r.nMaxData), dataH);
    r.nFirstdrow = r.nTitleRow + (r.nTitleUpLine != 0 ? r.nStdLineHeight : 0) + r.nTitleHeight +
                   (r.nTitleDnLine != 0 ? r.nStdLineHeight : 0);
    r.nLastdrow = r.nBottomRow - (totals ? r.nStdLineHeight / 2 : 0) - (rules ? ruleBand : 0) -
                  (boxed ? r.nStdLineHeight : 0);
}

}  // namespace

void TReport::Stabilize()
{
    if (aColumns.empty()) {
        lCreated = false;
        return;
    }
    auto& dev = *oDevice;
    auto f1 = font(stdFont());
    if (nSeparator == 0) nSeparator = dev.GetTextWidth(cCharPattern, f1);
    nStdLineHeight = dev.GetTextHeight(cCharPattern, f1);
    padColumnLines(*this);
    stabilizeParts(*this);
    measureWidth(*this);
    if (!fitWidth(*this, dev)) return;
    placeColumns(*this);
    placeRows(*this);
    lStable = true;
    lFinish = false;
    laidOut_ = true;
}

// ---- running ------------------------------------------------------------------------------

void TReport::Activate() { Activate(Actions{}); }

void TReport::Activate(const Actions& a)
{
    ROUTINE(a);
    rt::Value self = rt::Value::object(shared_from_this());
    auto keep = [](rt::Value& slot, const rt::Value& given) {
        if (slot.isNil()) slot = given;
    };
    keep(bFor, a.bFor);
    keep(bWhile, a.bWhile);
    keep(bInit, a.bInit);
    keep(bEnd, a.bEnd);
    keep(bStartPage, a.bStartPage);
    keep(bEndPage, a.bEndPage);
    keep(bStartGroup, a.bStartGroup);
    keep(bEndGroup, a.bEndGroup);
    keep(bStartLine, a.bStartLine);
    keep(bEndLine, a.bEndLine);
    keep(bChange, a.bChange);
    keep(bPostEnd, a.bPostEnd);
    keep(bPostPage, a.bPostPage);
    keep(bPostGroup, a.bPostGroup);
    if (bFor.isNil()) bFor = always(true);
    // No table is walked: the rows are pushed, so the walk never reaches an end.
    if (bWhile.isNil()) bWhile = always(true);

    if (!aGroups.empty())
        while (evalValue(bWhile, {self}).logical() && !evalValue(bFor, {self}).logical()) Skip(1);
    if (!lCreated) return End();

    Stabilize();
    if (lIsNarrow && !lStable && lCreated) {
        oDevice->SetLandscape();
        nWidth = oDevice->nHorzRes();
        nHeight = oDevice->nVertRes();
        Stabilize();
    }
    if (!lStable) return End();

    utileria::BTN_OFONT.declare(gui::TFont::New("Arial Black", 0, -13, true));
    Play();
    if (!lScreen) return;
    rt::Value device = rt::Value::object(oDevice);
    std::string file = oDevice->cFile();
    if (file.empty()) {
        evalValue(bPreview, {device, self});
    } else if (rt::lower(file).find("pdf") != std::string::npos) {
        auto dot = file.rfind('.');
        bool named = dot != std::string::npos && rt::lower(file.substr(dot + 1)) == "pdf";
        if (!callByName("SAVEPREVIEWTOPDF",
                        {device, named ? rt::Value(file) : rt::Value(), rt::Value(oDevice->lPreview())}))
            oDevice->End();
    } else {
        oDevice->End();
    }
}

void TReport::Play()
{
    StartPage();
    Init();
    for (auto& g : aGroups) g->Reset();
    End();
}

void TReport::Init()
{
    if (bInit.isAction()) bInit.call({rt::Value::object(shared_from_this())});
}

void TReport::releaseDrawingObjects()
{
    if (oShdBrush) oShdBrush->End();
    for (auto& f : aFont) f->End();
    for (auto& p : aPen) p->End();
    if (oPenHorz) oPenHorz->End();
}

void TReport::End()
{
    if (ended_) return;
    ended_ = true;
    lFinish = true;
    if (!lCreated || !laidOut_) {
        releaseDrawingObjects();
        if (oDevice) oDevice->End();
        return;
    }
    if (!lBreak && bEnd.isAction()) bEnd.call({rt::Value::object(shared_from_this())});
    EndPage();
    // A recording device belongs to the preview (or the PDF export) from here.
    if (!lScreen) oDevice->End();
    releaseDrawingObjects();
}

// ---- pages and lines -----------------------------------------------------------------

void TReport::StartPage()
{
    oDevice->StartPage();
    ++nPage;
    guarded(reentry.startPage, bStartPage, shared_from_this());
    oHeader->Say();
    oTitle->Say();
    ColTitle();
    lFirstRow = true;
    reports::REPO_NREN.declare(1);
}

void TReport::EndPage()
{
    auto self = shared_from_this();
    guarded(reentry.endPage, bEndPage, self);
    PageTotal();
    oFooter->Say();
    guarded(reentry.endPage, bPostPage, self);
    if (lFinish && !lBreak) guarded(reentry.endPage, bPostEnd, self);
    oDevice->EndPage();
    if (!lFinish) StartPage();
}

void TReport::StartLine(std::optional<double> nHeight, bool lSep)
{
    ROUTINE(nHeight, lSep);
    double h = nHeight.value_or(nStdLineHeight);
    if (h == 0) return;
    if (nRow + h >= nBottomRow) {
        EndPage();
        lSep = false;
    }
    if (lSep) Separator();
    Shadow(h);
    Grid(h);
    if (bStartLine.isAction()) guarded(reentry.startLine, bStartLine, shared_from_this());
}

void TReport::EndLine(std::optional<double> nHeight)
{
    ROUTINE(nHeight);
    double h = nHeight.value_or(nStdLineHeight);
    if (bEndLine.isAction()) guarded(reentry.endLine, bEndLine, shared_from_this());
    nRow += h;
    lFirstRow = false;
    if (nRow >= nBottomRow) EndPage();
}

void TReport::NewLine(std::optional<double> nHeight)
{
    ROUTINE(nHeight);
    StartLine(nHeight);
    if (!lFirstRow) EndLine(nHeight);
}

void TReport::BackLine(int n)
{
    ROUTINE(n);
    nRow -= nStdLineHeight * n;
}

void TReport::ColTitle()
{
    nRow = nTitleRow;
    TotalLine(nTitleUpLine, 1);
    double h = 0;
    for (const auto& c : aColumns) h = std::max(h, c->nTitleHeight);
    for (int k = 1; k <= nMaxTitle; ++k) {
        for (std::size_t i = 0; i < aColumns.size(); ++i) aColumns[i]->SayTitle(nRow, aCols[i], k);
        if (nTitleUpLine != 0) Grid(h);
        nRow += h;
    }
    TotalLine(nTitleDnLine, 2);
    lFirstRow = true;
}

void TReport::keepPushedRow()
{
    reports::PushedRows& p = oPushed;
    if (!p.started())
        p.start(aColumns.size(), std::size_t(std::max(nMaxData, 1)), aGroups.size(),
                std::any_of(aColumns.begin(), aColumns.end(), [](const auto& c) { return c->bDataFont.isAction(); }));
    static const rt::Value none;
    for (const auto& c : aColumns)
        for (std::size_t j = 0; j < p.lines(); ++j) {
            const rt::Value& v = j < c->aData.size() ? c->aData[j] : none;
            if (v.isAction()) p.addValue(v.call({}));
            else p.addValue(v);
        }
    if (p.withFonts())
        for (const auto& c : aColumns) {
            const rt::Value f = evalValue(c->bDataFont);
            p.addFont(f.isNumber() ? int(f.number()) : 1);
        }
    for (const auto& g : aGroups) {
        p.addGroupValue(evalValue(g->bGroup));
        p.addGroupValue(g->lHeader ? evalValue(g->bHeader) : rt::Value());
        p.addGroupValue(g->lFooter ? evalValue(g->bFooter) : rt::Value());
    }
    p.endRow();
}

void TReport::Imprimir()
{
    if (!laidOut_ || ended_) return;
    // Kept as pushed, before anything of the page can change it, for the
    // spreadsheet export of the printed pages; a text file is never exported.
    if (graphic()) keepPushedRow();
    static rt::VarRef wheelRef(reports::REPO_OMET.name()), recordRef(reports::REPO_NREG.name());
    if (auto* wheel = wheelRef.get()) {
        auto* reg = recordRef.get();
        moveWheel(*wheel, reg ? reg->number() : 0);
    }
    nDataLine = 1;
    double h = aDataHeight.empty() ? nStdLineHeight : aDataHeight[0];
    if (!lSummary) {
        StartLine(h, lSeparator && !lFirstRow);
        for (std::size_t i = 0; i < aColumns.size(); ++i) aColumns[i]->SayData(nRow, aCols[i], 1);
    }
    // Counted before the line ends: a page the row fills ends with it in its total.
    if (lTotal)
        for (auto& c : aColumns) c->addToTotal();
    EndLine(h);
}

// ---- the table walk and groups ----------------------------------------------------

rt::Value TReport::Skip(int n)
{
    ROUTINE(n);
    ++nCounter;
    guarded(reentry.change, bChange, shared_from_this());
    if (bSkip.isAction()) return bSkip.call({rt::Value(n)});
    return rt::Value(0);   // no table to move
}

void TReport::StartGroup(int n)
{
    ROUTINE(n);
    if (n < 1 || n > int(aGroups.size())) return;
    auto g = aGroups[std::size_t(n - 1)];
    g->lNeedStart = false;
    if (!evalValue(bWhile, {rt::Value::object(shared_from_this())}).logical()) return;
    guarded(reentry.startGroup, bStartGroup, g);
    if (g->lHeader) {
        StartLine(g->nHeaderHeight);
        g->Header(nRow);
        EndLine(g->nHeaderHeight);
    }
}

void TReport::EndGroup(int n)
{
    ROUTINE(n);
    if (n < 1 || n > int(aGroups.size())) return;
    auto g = aGroups[std::size_t(n - 1)];
    rt::Value self = rt::Value::object(shared_from_this());
    guarded(reentry.endGroup, bEndGroup, g);
    if (!lSummary && lTotal) StartLine(2 * g->nFooterHeight);   // room for the footer and the rule
    if (g->lFooter) {
        Separator();
        StartLine(g->nFooterHeight);
        g->Footer(nRow);
        EndLine(g->nFooterHeight);
    }
    guarded(reentry.endGroup, bPostGroup, g);
    if (!lSummary && lTotal) TotalLine(nGroupLine, 0);
    if (!lFirstRow && g->lEject && evalValue(bWhile, {self}).logical() && evalValue(bFor, {self}).logical())
        EndPage();
    g->Reset();
}
