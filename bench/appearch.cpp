// Restructure benchmark: a table of about 100 MB restructured by APPEARCH
// (a text widened, a field added); bench_dbf_open opens the new table.
//
//   bench_appearch make FILE MB    writes the table (and its ".IND") through the table layer:
//                                  a 10-character CLAVE of random digits, a 30-character
//                                  description, an amount, a date and a flag
//   bench_appearch appearch FILE   restructures it in its folder; prints the microseconds the
//                                  restructure took (timed from inside, once the GUI kit has
//                                  shown a window) and the program's peak memory in KiB; with
//                                  BENCH_STEPS set, the time of each of its steps on the
//                                  standard error
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "launcher/helpers/appearch.h"
#include "platform/guikit/guikit.h"
#include "platform/os/os.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/error.h"
#include "platform/runtime/text.h"
#include "platform/runtime/workarea.h"
#include "warm_window.h"

namespace {

std::string indexOf(const std::string& file) { return file.substr(0, file.find_last_of('.')) + ".IND"; }

const std::vector<rt::DbField> kBefore = {{"CLAVE", 'C', 10, 0}, {"DESCRIPCIO", 'C', 30, 0}, {"IMPORTE", 'N', 10, 2},
                                          {"FECHA", 'D', 8, 0},  {"ACTIVO", 'L', 1, 0}};
const std::vector<rt::DbField> kAfter = {{"CLAVE", 'C', 10, 0}, {"DESCRIPCIO", 'C', 40, 0}, {"IMPORTE", 'N', 10, 2},
                                         {"FECHA", 'D', 8, 0},  {"ACTIVO", 'L', 1, 0},      {"NOTA", 'C', 5, 0}};

int make(const std::string& file, long megabytes)
{
    if (!rt::dbCreate(file, kBefore) || !rt::dbUseArea(true, file, "T", false)) return 1;
    long recLen = 1;
    for (const auto& f : kBefore) recLen += f.len;
    const long records = megabytes * 1024 * 1024 / recLen;
    std::mt19937 random(7);
    const long first = rt::jdnFromYmd(2020, 1, 1);
    for (long i = 0; i < records; ++i) {
        rt::dbAppend();
        rt::dbFieldPut(1, rt::Value(rt::str(double(random() % 1000000000), 10, 0)));
        rt::dbFieldPut(2, rt::Value("Cliente " + rt::ntoc(double(i))));
        rt::dbFieldPut(3, rt::Value(double(i % 100000) / 100));
        rt::dbFieldPut(4, rt::Value::date(first + i % 2000));
        rt::dbFieldPut(5, rt::Value(i % 3 != 0));
    }
    rt::dbCloseAll();
    std::ofstream(indexOf(file));
    std::printf("%ld records of %ld bytes\n", records, recLen);
    return 0;
}

int restructure(const std::string& file)
{
    const std::filesystem::path p(file);
    os::setDriveRoot(p.parent_path().string());
    os::init();
    gui::init();
    rt::setErrorAction([](rt::ErrorObject& e) -> rt::Value {
        std::fprintf(stderr, "run-time error %s %d %s %s\n", e.SUBSYSTEM.c_str(), e.SUBCODE, e.DESCRIPTION.c_str(),
                     e.FILENAME.c_str());
        std::exit(1);
    });
    // The older programs restructure their tables once their windows are up.
    bench::showWarmWindow();
    const auto start = std::chrono::steady_clock::now();
    if (std::getenv("BENCH_STEPS"))
        appearch::setAppearchProbe([start](const std::string& step) {
            if (step.rfind("registro ", 0) == 0) return;
            std::fprintf(stderr, "%8.1f ms %s\n",
                         std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(), step.c_str());
        });
    APPEARCH(rt::dbStructArray(kAfter), p.filename().string(), "Reestructurando");
    const auto took = std::chrono::steady_clock::now() - start;
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%lld %ld\n", (long long)std::chrono::duration_cast<std::chrono::microseconds>(took).count(), usage.ru_maxrss);
    return std::filesystem::exists(p.parent_path() / "TEMP.DBF") ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "make") == 0) return make(argv[2], std::atol(argv[3]));
    if (argc == 3 && std::strcmp(argv[1], "appearch") == 0) return restructure(argv[2]);
    std::fprintf(stderr, "usage: %s make FILE MB | appearch FILE\n", argv[0]);
    return 2;
}
