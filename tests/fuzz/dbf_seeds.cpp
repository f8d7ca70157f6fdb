// Writes the seed corpus of the DBF fuzz target with the project's own
// writer: tables of every field type with memo texts and deleted records,
// the printer catalog's layout, an empty table, each in the target's input
// form (dbf_input.h) with a few sets of switches.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/runtime/dates.h"
#include "platform/runtime/error.h"
#include "platform/runtime/text.h"
#include "platform/runtime/workarea.h"
#include "tests/fuzz/dbf_input.h"

namespace {

// Reads a whole file as bytes; when no memo file was written for a table, the result is an empty
// memo part.
std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    rt::setErrorAction([](rt::ErrorObject& e) {
        std::fprintf(stderr, "error %d/%d %s\n", e.GENCODE, e.SUBCODE, e.FILENAME.c_str());
        return rt::Value(false);
    });
    int n = 0;
    // Each table gives three input files, numbered on by n (seed1, seed2, …). The table and memo
    // are removed afterwards so the next table starts without them.
    auto seed = [&](const std::vector<rt::DbField>& fields, int records, auto fill) {
        const std::string table = dir + "/seed.dbf";
        if (!rt::dbCreate(table, fields) || !rt::dbUseArea(true, table, "SEED", false)) return;
        for (int r = 1; r <= records; ++r) {
            rt::dbAppend();
            fill(r);
        }
        // The area is closed before the files are read back so that their bytes are complete.
        rt::dbCloseArea();
        dbf_fuzz::Input in;
        in.table = slurp(table);
        in.memo = slurp(dir + "/seed.dbt");
        // The switch sets are none, an order, and exclusive with deleted records shown.
        for (int switches : {0, int(dbf_fuzz::kWithOrder), dbf_fuzz::kExclusive | dbf_fuzz::kDeletedShown}) {
            in.switches = static_cast<unsigned char>(switches);
            std::ofstream(dir + "/seed" + std::to_string(++n), std::ios::binary) << dbf_fuzz::join(in);
        }
        std::remove(table.c_str());
        std::remove((dir + "/seed.dbt").c_str());
    };
    // Every field type appears here, and record 3 is deleted.
    seed({{"NOMBRE", 'C', 12, 0}, {"IMPORTE", 'N', 10, 2}, {"FECHA", 'D', 8, 0}, {"ACTIVO", 'L', 1, 0},
          {"NOTAS", 'M', 10, 0}},
         4, [](int r) {
             rt::dbReplace("NOMBRE", rt::W(r % 2 ? "Peña" : "Ñandú"));
             rt::dbReplace("IMPORTE", rt::Value(r * 12.25));
             rt::dbReplace("FECHA", rt::Value::date(rt::jdnFromYmd(2020, r, 28)));
             rt::dbReplace("ACTIVO", rt::Value(r % 2 == 0));
             // Memo length grows with the record: record 2 gets 80 copies of "nota ", which is 400
             // bytes.
             rt::dbReplace("NOTAS", rt::Value(rt::replicate("nota ", std::size_t(r * 40))));
             if (r == 3) rt::dbDelete();
         });
    seed({{"CLAVE", 'C', 10, 0}, {"DESCRIPCIO", 'C', 30, 0}, {"SALTHOJA", 'C', 200, 0}}, 3, [](int r) {
        // Keys fall as records rise: records 1 to 3 get 3, 2 and 1, right-aligned in ten places.
        // An order therefore walks them opposite to record order.
        rt::dbReplace("CLAVE", rt::Value(rt::str(4 - r, 10, 0)));
        rt::dbReplace("SALTHOJA", rt::Value("\\12"));
    });
    // With no records, fill is never called, so the table holds only its header.
    seed({{"N", 'N', 3, 0}}, 0, [](int) {});
    return 0;
}
