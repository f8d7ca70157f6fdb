#include "reports/impresion.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <utility>

#include "launcher/helpers/utileria.h"
#include "platform/guikit/images.h"
#include "platform/os/os.h"
#include "platform/runtime/error.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"
#include "reports/generepo.h"
#include "reports/rcolumn.h"
#include "reports/repodlg.h"
#include "reports/report.h"
#include "reports/reportvars.h"
#include "reports/wheel.h"
#include "reports/xlsbook.h"

using namespace reports;

namespace {

constexpr rt::Var<double> REPO_NMETER1{"REPO_NMETER1"};   // the progress window's divider
constexpr rt::Var<double> REPO_NTOTREN{"REPO_NTOTREN"};   // the rows of the page fill
constexpr rt::Var<bool> CONT_LVORQ{"CONT_LVORQ"};         // the accounting program's QR page

const rt::Value none;

const rt::Value& varOr(const rt::Var<rt::Value>& var)
{
    const rt::Value* v = var.find();
    return v ? *v : none;
}

// The variables read for every row, found by their names once.
rt::VarRef destinationRef(IMP_TDR.name()), reportRef(REPO_OREP.name()), sheetRef(XLS_OSHEET.name()),
    wheelRef(REPO_OMET.name()), recordRef(REPO_NREG.name()), rowRef(REPO_NREN.name()),
    picturePositionsRef(REPO_AFMT.name()), picturesRef(REPO_AREPF.name()), alignmentsRef(REPO_APAD.name());

const rt::Value& varOr(rt::VarRef& ref)
{
    const rt::Value* v = ref.get();
    return v ? *v : none;
}

double numberOf(rt::VarRef& ref)
{
    const rt::Value& v = varOr(ref);
    return v.isNumber() ? v.number() : 0;
}

double destination() { return numberOf(destinationRef); }

ReportP runningReport() { return varOr(reportRef).as<TReport>(); }

XlsBookP workbook() { return varOr(sheetRef).as<TXlsBook>(); }

void moveWheelToRecord() { moveWheel(varOr(wheelRef), numberOf(recordRef)); }

void nextRow()
{
    rt::Value* row = rowRef.get();
    if (!row) return REPO_NREN.declare(1);
    *row = rt::Value(row->number() + 1);
}

// Pending window messages run after the rows, so that the progress window
// stays live; a run of rows within a screen's frame (some 16 ms at 60 Hz) of
// the last time lets them wait for the next: the wheel is not seen redrawn
// faster than that, and redrawing it costs as much as a few hundred rows.
// The time is read from the system's coarse clock (a few milliseconds fine,
// kept by the kernel and read without asking the hardware's counter), which
// is all a frame needs: the precise clock, read for every row, cost a good
// part of what printing the row's text costs.
std::chrono::milliseconds coarseNow()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
    return std::chrono::milliseconds(std::int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000);
}

void letMessagesRun()
{
    static std::chrono::milliseconds last{-1000};
    if (coarseNow() - last < std::chrono::milliseconds(16)) return;
    gui::processEvents();
    last = coarseNow();
}

// An element of a program-wide array (1-based); nil outside it.
rt::Value element(const rt::Value& a, std::size_t i)
{
    return a.isArray() && i >= 1 && i <= a.len() ? a.at(i) : rt::Value();
}

// The picture for numbers of column i: REPO_AREPF at the column's position
// in REPO_AFMT; none (the number unformatted) for position 0 or one outside
// the pictures.
std::string pictureOf(std::size_t i)
{
    const rt::Value position = element(varOr(picturePositionsRef), i);
    const rt::Value picture = position.isNumber() ? element(varOr(picturesRef), std::size_t(std::max(0.0, position.number())))
                                                  : rt::Value();
    return picture.isText() ? picture.text() : std::string();
}

// The sheet's number format made from a picture: "###0" without decimals,
// else "#,##0." and one "0" per character after the point.
std::string numberFormat(const std::string& picture)
{
    const std::string p = rt::alltrim(picture);
    const auto point = p.find('.');
    if (point == std::string::npos) return "###0";
    return "#,##0." + std::string(p.size() - point - 1, '0');
}

rt::Value raiseSheetError(int genCode, int subCode, const std::string& reason, const std::string& file)
{
    return raiseWorkbookError(genCode, subCode, reason, file, genCode == rt::EG_CREATE ? "INICIO" : "FIN");
}

std::string sheetFile() { return reportWorkbookFile(REPO_CARC.get()); }

// 9. The workbook of the spreadsheet destination with its titles.
void openWorkbook()
{
    REPO_LBREAK.declare(false);
    std::string reason;
    auto book = TXlsBook::New(os::resolve(sheetFile()), rt::left(REPO_CNORE.get(), 31), &reason);
    if (!book) {
        raiseSheetError(rt::EG_CREATE, 1, reason, sheetFile());
        return;
    }
    XLS_OEXCEL.declare(book);
    XLS_OSHEET.declare(book);
    book->SetFont("Lucida console", 10);

    const rt::Value& widths = varOr(REPO_ASDC);
    const int n = widths.isArray() ? int(widths.len()) : 0;
    book->ColumnWidth(1, 2);
    for (int i = 1; i <= n; ++i) book->ColumnWidth(i + 1, widths.at(std::size_t(i)).number() * 1.3);
    // Report column i is sheet column i + 1: from B to the last one.
    const int first = 2, last = n + 1;
    std::size_t titleLines = 1;
    for (int i = 1; i <= n; ++i) {
        const rt::Value t = element(varOr(REPO_ATDC), std::size_t(i));
        titleLines = std::max(titleLines, t.isArray() ? t.len() : 1);
    }
    const int m = int(titleLines);

    // The report's title lines after the first triple, merged and centred.
    int r = 1;
    const rt::Value& titles = varOr(REPO_ATDR);
    for (std::size_t k = 4; titles.isArray() && k <= titles.len(); ++k) {
        book->MergeCentred(r, first, last);
        std::string text = valueText(evalValue(titles.at(k)));
        if (rt::alltrim(text).empty()) continue;
        if (text.find("@AB") != std::string::npos) {
            book->RangeFont(r, first, last, "Arial Black", 14);
            text = rt::strtran(text, "@AB", "");
        }
        book->Text(r, first, text);
        ++r;
    }

    // The column titles in a thick frame; each column framed on both sides.
    r += 2;
    const int t = r - 1;
    book->ThickEdge(t, first, t, last, TXlsBook::EdgeTop);
    for (int j = 1; j <= n; ++j) {
        const rt::Value lines = element(varOr(REPO_ATDC), std::size_t(j));
        const rt::Array texts = lines.isArray() ? *lines.array() : rt::Array{lines};
        for (std::size_t k = 1; k <= texts.size(); ++k)
            if (!texts[k - 1].isNil()) book->Text(t + int(k) - 1, j + 1, valueText(texts[k - 1]));
        book->ThickEdge(t, j + 1, t + m - 1, j + 1, TXlsBook::EdgeLeft);
        book->ThickEdge(t, j + 1, t + m - 1, j + 1, TXlsBook::EdgeRight);
    }
    book->ThickEdge(t + m - 1, first, t + m - 1, last, TXlsBook::EdgeBottom);
    book->FreezeAtRow(t + m);
    REPO_NREN.declare(t + m + 1);
    refreshWheel();
}

// A value the spreadsheet leaves out: nothing, a blank text, zero, false.
bool emptyCell(const rt::Value& v)
{
    switch (v.type()) {
    case rt::Value::Type::Nil: return true;
    case rt::Value::Type::Text: return v.text().find_first_not_of(' ') == std::string::npos;
    case rt::Value::Type::Number: return v.number() == 0;
    case rt::Value::Type::Logical: return !v.logical();
    default: return false;
    }
}

void sheetRow(rt::Array& row)
{
    auto book = workbook();
    const int sheetRow = int(numberOf(rowRef));
    for (std::size_t i = 1; book && i <= row.size(); ++i) {
        const rt::Value& v = row[i - 1];
        if (emptyCell(v)) continue;
        const int col = int(i) + 1;
        if (v.isText()) {
            const double pad = element(varOr(alignmentsRef), i).number();
            const auto align = pad == 1   ? TXlsBook::Left
                               : pad == 2 ? TXlsBook::Right
                               : pad == 3 ? TXlsBook::Centre
                                          : TXlsBook::General;
            book->Text(sheetRow, col, v.text(), align);
        } else if (v.isNumber()) {
            book->Number(sheetRow, col, v.number(), numberFormat(pictureOf(i)), v.number() < 0);
        }
    }
    nextRow();
    letMessagesRun();
    moveWheelToRecord();
}

void paperRow(rt::Array& row)
{
    auto report = runningReport();
    for (std::size_t i = 1; i <= row.size(); ++i) {
        rt::Value& v = row[i - 1];
        if (v.isNil()) {
            v = rt::Value("");
        } else if (v.isNumber()) {
            const std::string picture = pictureOf(i);
            v = rt::Value(picture.empty() ? valueText(v) : rt::transform(v, picture));
        }
        if (report && i <= report->aColumns.size()) report->aColumns[i - 1]->aData.front() = v;
    }
    nextRow();
    // The report's own row print sets the wheel to the record.
    if (report) report->Imprimir();
    else moveWheelToRecord();
    letMessagesRun();
}

// Rows that still fit on the page the report is on: a row fits while it
// ends above nBottomRow.
int rowsLeft(const TReport& report)
{
    const double h = report.aDataHeight.empty() ? report.nStdLineHeight : report.aDataHeight.front();
    if (h <= 0) return 0;
    int n = 0;
    while (report.nRow + double(n + 1) * h < report.nBottomRow) ++n;
    return n;
}

// 3. The page fill of the Windows printer and the preview: blank rows, then
// the "-" row that closes the listing. The blank rows stop one row short of
// the end of their page, so the "-" row always lands on it; on a page the
// listing left full the first blank row opens the next page, and the fill
// goes there.
void pageFill()
{
    auto report = runningReport();
    if (!report || !report->lStable) return;
    const double nren2 = REPO_NREN.get() + 1 + std::trunc(double(varOr(REPO_ATDR).len()) / 3);
    const double fill = std::max((report->oDevice->GetOrientation() == 1 ? 77 : 60) - nren2, 1.0);
    REPO_NTOTREN.declare(fill);
    const std::size_t columns = report->aColumns.size();
    // The fill only completes the paper's page: the report does not keep
    // these rows among the listing's own (its spreadsheet export leaves them out).
    const std::size_t listed = report->oPushed.size();
    int blanks = int(fill);
    const auto blankRow = [&] {
        IMPRESION(rt::Value::array(rt::Array(columns, rt::Value(""))));
        --blanks;
    };
    if (rowsLeft(*report) == 0) blankRow();
    for (int k = std::min(blanks, rowsLeft(*report) - 1); k > 0; --k) blankRow();
    rt::Array dash(columns, rt::Value(""));
    if (columns > 0) dash[0] = rt::Value("-");
    IMPRESION(rt::Value::array(std::move(dash)));
    report->oPushed.keep(listed);
}

std::string urlEncoded(const std::string& text)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : rt::cp1252ToUtf8(text)) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// 4. The accounting program's page with the QR code of its list on the
// maker's web server.
void qrPage()
{
    auto report = runningReport();
    if (!report || runningProgramName().find("CONT") == std::string::npos || !CONT_LVORQ.get()) return;
    // Ending a page opens the next one.
    report->EndPage();
    const std::string address = "https://" + os::setting("WEB_HOST", "www.tarvelon.com.mx") +
                                "/listaalumnosvorq.php?cuenta=" + urlEncoded(utileria::CONT_CCUENTA.get()) +
                                "&reporte=" + urlEncoded(REPO_CNORE.get());
    const std::string file = "c:\\TARVELON\\TEMPORAL\\Vorq_QRCODE.bmp";
    auto code = BMP2ALPHA(gui::BarcodeBmp("QR-CODE", address, 700, 700));
    if (code) gui::SaveImage(*code, os::resolve(file));
    report->SayBitmap(3, 2.6, rt::Value(file), 3, 3);
}

// STUFF of a text into a line: it replaces as many characters as it has at
// the 1-based position (0 counts as 1; a negative one puts it after the end).
void stuff(std::string& line, long position, const std::string& text)
{
    std::size_t at;
    if (position == 0) at = 0;
    else if (position < 0 || std::size_t(position) > line.size()) at = line.size();
    else at = std::size_t(position - 1);
    line.replace(at, std::min(text.size(), line.size() - at), text);
}

}  // namespace

void INICIO()
{
    ROUTINE();
    // 1.
    REPO_NREN.declare(0);
    REPO_LBREAK.declare(false);
    REPO_ODLG.declare(false);
    REPO_NMETER1.declare(0);
    // 2-8.
    openProgressWindow();
    // 9.
    if (destination() == 3) openWorkbook();
}

void IMPRESION(const rt::Value& aRow)
{
    ROUTINE(aRow);
    if (!aRow.isArray()) return;
    rt::Array& row = *aRow.array();
    if (destination() == 3) sheetRow(row);
    else paperRow(row);
}

void FIN()
{
    ROUTINE();
    // 1. The spreadsheet is written and shown.
    if (destination() == 3) {
        moveWheelToRecord();
        REPO_LBREAK.declare(true);
        closeProgressWindow();
        auto book = workbook();
        XLS_OEXCEL.declare(nullptr);
        XLS_OSHEET.declare(nullptr);
        if (!book) return;
        std::string reason;
        if (!book->Close(&reason)) {
            raiseSheetError(rt::EG_WRITE, 2, reason, sheetFile());
            return;
        }
        os::openWithDesktop(sheetFile());
        return;
    }
    // 2.
    moveWheelToRecord();
    REPO_LBREAK.declare(true);
    // 3.
    if (GENE_NRDB2.get() == 2) pageFill();
    // 4.
    qrPage();
    // 5. The batch starts once the report has ended and its file is closed.
    if (destination() == 1 || destination() == 4) {
        DIRSIS("TARVELON");
        prepareHandOff();
    }
    // 6.
    closeProgressWindow();
}

std::string REPOLINEA(const std::string& cLeft, const std::string& cCentre, const std::string& cRight)
{
    ROUTINE(cLeft, cCentre, cRight);
    const rt::Value& widths = varOr(REPO_ASDC);
    long w = widths.isArray() ? long(widths.len()) - 1 : -1;
    for (std::size_t i = 1; widths.isArray() && i <= widths.len(); ++i) w += long(widths.at(i).number());
    std::string line(std::size_t(std::max(0L, w)), ' ');
    stuff(line, 1, cLeft);
    stuff(line, (w - long(cCentre.size())) / 2, cCentre);
    stuff(line, w - long(cRight.size()) + 1, cRight);
    return line;
}

void RAYAS(const std::vector<int>& aCols, int nStyle)
{
    ROUTINE(aCols, nStyle);
    const double code = destination();
    if (code == 3) {
        nextRow();
        moveWheelToRecord();
        return;
    }
    auto report = runningReport();
    if (!report || (code != 1 && code != 2 && code != 4)) return;
    const std::string dash = code == 2 && nStyle == 2 ? "=" : "-";
    for (auto& c : report->aColumns) c->aData.front() = rt::Value("");
    for (int c : aCols) {
        if (c < 1 || c > int(report->aColumns.size())) continue;
        const double width = element(varOr(REPO_ASDC), std::size_t(c)).number();
        report->aColumns[std::size_t(c - 1)]->aData.front() =
            rt::Value(rt::replicate(dash, std::size_t(std::max(0.0, width))));
    }
    report->Imprimir();
}

void REPOBREAK()
{
    ROUTINE();
    gui::MsgAlert("El reporte fue cancelado por el usuario, es muy probable que se presente con datos incompletos",
                  "Alerta");
}

gui::PictureP BMP2ALPHA(const gui::PictureP& hBmp)
{
    ROUTINE(hBmp);
    if (!hBmp) return nullptr;
    auto withAlpha = gui::PictureWithAlpha(*hBmp);
    hBmp->End();
    return withAlpha;
}
