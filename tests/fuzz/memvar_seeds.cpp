// Writes the seed corpus of the memory-variable fuzz target with the
// project's own writer: one file per kind of record, and a few mixed ones.
#include <cstdio>
#include <string>

#include "platform/runtime/memvar.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    auto save = [&](const char* file, auto fill) {
        rt::releaseAll();
        fill();
        rt::memSave(dir + "/" + file, "*", true);
    };
    save("descriptor.sis7", [] {
        rt::setPublic("SIS_NOMBRE", "Contabilidad 7.32");
        rt::setPublic("SIS_ICONO", "\\TARVELON\\SIS\\CONT.ICO");
        rt::setPublic("SIS_EXE", "\\TARVELON\\CONT.EXE");
    });
    save("numbers.gen", [] {
        rt::setPublic("GENE_NCOP", 1);
        rt::setPublic("GENE_NMARG", rt::Value::number(12.75, 10, 2));
        rt::setPublic("GENE_NNEG", rt::Value::number(-0.5, 1, 3));
    });
    save("kinds.mem", [] {
        rt::setPublic("UDS_DFECHA", rt::Value::date(2451545));
        rt::setPublic("UDS_TSELLO", rt::Value::dateTime(2460000.5));
        rt::setPublic("UDS_LACTIVO", true);
        rt::setPublic("UDS_CVACIO", "");
        rt::setPublic("UDS_CNOMBRE", rt::W("Peña Álvarez"));
    });
    save("empty.mem", [] {});
    return 0;
}
