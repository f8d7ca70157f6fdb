// DBF open benchmark: a table of about 100 MB opened shared with its order
// built (every key read and sorted), against a plain read of the file.
//
//   bench_dbf_open make FILE MB SHAPE   writes the table (and its ".IND") through the table layer:
//                                       SHAPE "catalog" is the printer catalog's layout (641-byte
//                                       records keyed on a 10-character CLAVE), "narrow" records of
//                                       48 bytes with the same key, many more of them
//   bench_dbf_open open FILE            opens it with the order on CLAVE, goes to its last key, ends
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

#include "platform/runtime/text.h"
#include "platform/runtime/workarea.h"

namespace {

std::string indexOf(const std::string& file) { return file.substr(0, file.find_last_of('.')) + ".IND"; }

int make(const std::string& file, long megabytes, const std::string& shape)
{
    const bool catalog = shape == "catalog";
    const std::vector<rt::DbField> fields =
        catalog ? std::vector<rt::DbField>{{"CLAVE", 'C', 10, 0}, {"DESCRIPCIO", 'C', 30, 0}, {"SALTHOJA", 'C', 200, 0},
                                           {"LETRNORM", 'C', 200, 0}, {"LETRCHIC", 'C', 200, 0}}
                : std::vector<rt::DbField>{{"CLAVE", 'C', 10, 0}, {"DESCRIPCIO", 'C', 30, 0}, {"IMPORTE", 'N', 7, 2}};
    if (!rt::dbCreate(file, fields) || !rt::dbUseArea(true, file, "T", false)) return 1;
    std::ofstream(indexOf(file));
    long recLen = 1;
    for (const auto& f : fields) recLen += f.len;
    const long records = megabytes * 1024 * 1024 / recLen;
    std::mt19937 random(7);
    for (long i = 0; i < records; ++i) {
        rt::dbAppend();
        rt::dbFieldPut(1, rt::Value(rt::str(double(random() % 1000000000), 10, 0)));
        rt::dbFieldPut(2, rt::Value("Impresora " + rt::ntoc(double(i))));
        if (catalog) {
            rt::dbFieldPut(3, rt::Value("\\12"));
            rt::dbFieldPut(4, rt::Value("\\27\\64"));
            rt::dbFieldPut(5, rt::Value("\\15"));
        } else {
            rt::dbFieldPut(3, rt::Value(double(i % 10000) / 100));
        }
    }
    rt::dbCloseAll();
    std::printf("%ld records of %ld bytes\n", records, recLen);
    return 0;
}

int open(const std::string& file)
{
    if (!rt::dbUseArea(true, file, "T", true, {{indexOf(file), "CLAVE"}})) return 1;
    rt::dbGoBottom();
    std::printf("%ld records, last key %s\n", rt::dbLastRec(), rt::dbFieldGet(1).text().c_str());
    rt::dbCloseAll();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "make") == 0) return make(argv[2], std::atol(argv[3]), argv[4]);
    if (argc == 3 && std::strcmp(argv[1], "open") == 0) return open(argv[2]);
    std::fprintf(stderr, "usage: %s make FILE MB catalog|narrow | open FILE\n", argv[0]);
    return 2;
}
