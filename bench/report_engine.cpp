// The report engine's benchmark: a report of 8 columns and N pushed rows, as
// the report driver builds one, against a floor that makes the same device
// calls at the same places without the engine (what any program printing
// that list would have to do).
//   bench_report_engine engine <rows>   prints "<microseconds> <pages> <device calls> <peak KiB>"
//   bench_report_engine floor <rows>    the same for the floor
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/runtime/picture.h"
#include "platform/runtime/vars.h"
#include "reports/recording_device.h"
#include "reports/rptcmds.h"
#include "reports/title_lines.h"

namespace {

// The one place the device is chosen: the recording device of exact
// metrics (600 dpi letter), keeping only the open page's calls.
std::shared_ptr<RecordingDevice> makeDevice()
{
    auto d = std::make_shared<RecordingDevice>();
    d->keepAll = false;
    return d;
}

const std::vector<double> SIZES = {6, 30, 12, 10, 8, 12, 14, 10};
const char* PICTURE = "999,999.99";

// Row k's eight values, as the row push hands them over: texts, numbers
// already shown through their picture.
std::vector<std::string> rowValues(int k)
{
    double amount = double((k * 7919LL) % 250000 - 60000) / 100;
    std::string shown = rt::transform(rt::Value::number(amount, 6, 2), PICTURE);
    return {std::to_string(k), "COMPA\xD1\xCD" "A N\xDAMERO " + std::to_string(k), shown, "31/12/2026",
            std::to_string(k % 97), shown, "M\xC9RIDA", std::to_string(k * 3)};
}

void titles()
{
    rt::setPublic("REPO_NLINEA", rt::Value(1));
    rt::setPublic("IMP_TDR", rt::Value(2));
    rt::setPublic("REPO_ATDR", titleTriple("31/12/2026 10:00:00"));
}

struct Result {
    int pages = 0;
    long long calls = 0;
};

Result engine(int rows)
{
    auto d = makeDevice();
    TReport::NewArgs a;
    a.aFont = {gui::TFont::New("Lucida Console", 0, -10), gui::TFont::New("Arial Black", 0, -11)};
    a.oDevice = d;
    RPTBEGIN(a);
    for (double s : SIZES) RPTADDCOLUMN({.aData = {rt::Value("")}, .nSize = s, .cPad = "LEFT"});
    auto r = RPTEND();
    for (std::size_t i = 0; i < SIZES.size(); ++i) r->aColumns[i]->aTitle = {rt::Value("COLUMNA " + std::to_string(i + 1))};
    rt::setPublic("REPO_OREP", rt::Value::object(r));
    TReport::Actions act;
    act.bInit = rt::Value::action([rows](rt::Args& args) {
        auto& rep = *args[0].as<TReport>();
        for (int k = 1; k <= rows; ++k) {
            auto v = rowValues(k);
            for (std::size_t i = 0; i < v.size(); ++i) rep.aColumns[i]->aData[0] = rt::Value(v[i]);
            rep.Imprimir();
        }
        return rt::Value();
    });
    r->Activate(act);
    return {d->pages, d->callCount};
}

// The same calls at the same places, laid out by hand.
Result floorRun(int rows)
{
    auto d = makeDevice();
    const double h = 83, w = 41.5, margin = 120;
    auto f1 = gui::TFont::New("Lucida Console", 0, -83), f2 = gui::TFont::New("Arial Black", 0, -91);
    auto pen = gui::TPen::New(0, 600.0 / 72, 0);
    double rptWidth = w * double(SIZES.size() - 1);
    for (double s : SIZES) rptWidth += s * w;
    double left = std::trunc((d->nHorzRes() - 2 * margin - rptWidth) / 2) + margin;
    std::vector<double> xs;
    for (double x = left; double s : SIZES) {
        xs.push_back(x);
        x += s * w + w;
    }
    const double bottom = d->nVertRes() - margin, first = margin + h + 83 + h + 83;
    int page = 0;
    double y = bottom;
    auto startPage = [&] {
        d->StartPage();
        ++page;
        d->Say(margin, left, "31/12/2026 10:00:00", f1, 0, 0, 1, RecordingDevice::DEFAULT_PAD);
        d->SayTitle(margin, left + 500, "@ABLISTA DE EMPRESAS", f1, 0, 0, 1, RecordingDevice::DEFAULT_PAD, f2);
        d->Say(margin, left + rptWidth - 300, "Pagina " + std::to_string(page), f1, 0, 0, 1, RecordingDevice::DEFAULT_PAD);
        for (double ry : {margin + h + 41, margin + h + 83 + h + 41})
            for (std::size_t i = 0; i < xs.size(); ++i) d->Line(ry, xs[i], ry, xs[i] + SIZES[i] * w, pen);
        for (std::size_t i = 0; i < xs.size(); ++i)
            d->Say(margin + h + 83, xs[i], "COLUMNA " + std::to_string(i + 1), f1, SIZES[i] * w, 0, 1, 0);
        y = first;
    };
    startPage();
    for (int k = 1; k <= rows; ++k) {
        if (y + h >= bottom) {
            d->EndPage();
            startPage();
        }
        auto v = rowValues(k);
        for (std::size_t i = 0; i < v.size(); ++i)
            d->Say(y, xs[i], v[i], f1, d->GetTextWidth(v[i], f1), 0, 1, RecordingDevice::DEFAULT_PAD);
        y += h;
    }
    d->EndPage();
    d->End();
    return {d->pages, d->callCount};
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) return 2;
    const std::string mode = argv[1];
    const int rows = std::atoi(argv[2]);
    titles();
    auto start = std::chrono::steady_clock::now();
    Result r = mode == "engine" ? engine(rows) : floorRun(rows);
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    std::printf("%lld %d %lld %ld\n", static_cast<long long>(us), r.pages, r.calls, u.ru_maxrss);
    return 0;
}
