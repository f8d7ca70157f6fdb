// Writes the seed corpus of the settings restore fuzz target: the five
// settings files as the destination dialog writes them and a planted one,
// each behind the byte that chooses its mask.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/runtime/memvar.h"
#include "platform/runtime/value.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    using Records = std::vector<std::pair<std::string, rt::Value>>;
    // Each seed is the mask byte, then the records encoded in order, then a 0x1A byte; a file that
    // cannot be opened is skipped and main still returns 0.
    auto seed = [&](const char* name, char mask, const Records& records) {
        std::string bytes(1, mask);
        for (const auto& [n, v] : records) bytes += rt::encodeMemRecord(n, v);
        bytes += '\x1a';
        FILE* f = std::fopen((std::string(argv[1]) + "/" + name).c_str(), "wb");
        if (!f) return;
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    };
    // Bytes 0 to 4 pick the fuzz target's masks for the five settings files in this order, so each
    // seed restores under its own prefix.
    seed("gen", 0, {{"GENE_NPAG1", 1}, {"GENE_NPAG2", 999999}, {"GENE_NRDB1", 1}, {"GENE_NRDB2", 2}});
    seed("cic", 1, {{"ICO_CCOMP", "\x0F"}, {"ICO_CDESC", "Epson"}, {"ICO_CIMPR", "Epson"}, {"ICO_CNORM", "\x1BT"},
                    {"ICO_CSAHO", "\x0C"}, {"ICO_NPTO", 2}});
    seed("cli", 2, {{"ILI_CFONT", false}, {"ILI_CIMPR", "Laser"}, {"ILI_LCHK", false}, {"ILI_NORIE", 1},
                    {"ILI_NPAGE", false}, {"ILI_NRDB1", 1}, {"ILI_NSIZE1", 2550}, {"ILI_NSIZE2", 3300}});
    seed("cxl", 3, {{"XLS_CARCH", "C:\\TARVELON\\TEMPORAL\\REPOEMPR.XLS"}, {"XLS_LCHK", false}});
    seed("ctx", 4, {{"TXT_CARCH", "C:\\TARVELON\\TEMPORAL\\REPOEMPR.TXT"}});
    // Byte 5 picks "*". Every record here is one the target must refuse: the three planted names,
    // GENE_NRDB2 as text, TXT_CARCH as a number, and 1e308 * 10, which overflows to infinity.
    seed("planted", 5, {{"IMP_TDR", 9}, {"REPO_CRUT", "QUIT()"}, {"MENU_OSERVER", "x"}, {"GENE_NRDB2", "4"},
                        {"TXT_CARCH", 3}, {"ICO_NPTO", rt::Value::number(1e308 * 10, 10, 0)}});
    return 0;
}
