// The older printer catalog "IMPRESOR.REG" in the installation root, with
// three printers (and a deleted one), and its screens driven by title.
#pragma once

#include <filesystem>

#include "admin/captimpr.h"
#include "legacy.h"
#include "platform/guikit/testing.h"
#include "platform/os/os.h"
#include "reports/impresoras.h"

namespace legacytest {

const std::string kCatalog = "Captura de impresoras convencionales";
const std::string kPrinterForm = "Registrar y modificar impresoras convencionales";
const char* const kCatalogTable = "\\TARVELON\\IMPRESOR.REG";
const char* const kCatalogIndex = "\\TARVELON\\IMPRESOR.IND";

// A printer as python3-dbfread shows it: the five fields, trimmed.
inline std::string printerLine(const std::string& clave, const std::string& descripcio, const std::string& salthoja,
                               const std::string& letrnorm, const std::string& letrchic)
{
    return rt::cp1252ToUtf8(clave + "|" + descripcio + "|" + salthoja + "|" + letrnorm + "|" + letrchic);
}

class Printers : public Legacy {
protected:
    void SetUp() override
    {
        Legacy::SetUp();
        // Record order is not key order; the third one is deleted.
        makeTable(kCatalogTable, reports::impresorStruct(),
                  {{rt::Value("STAR"), rt::Value("Star NX-1000"), rt::Value("\\12"), rt::Value("\\18"), rt::Value("\\15")},
                   {rt::Value("EPSON"), rt::Value("Epson FX-850"), rt::Value("\\12"), rt::Value("\\27\\80"),
                    rt::Value("\\27\\77")},
                   {rt::Value("BORRADA"), rt::Value("Dada de baja"), rt::Value(""), rt::Value(""), rt::Value("")},
                   {rt::Value("OKI"), rt::Value(rt::W("Okidata Microline 320 Año 2000")), rt::Value("\\12"),
                    rt::Value("\\18"), rt::Value("\\15")}},
                  kCatalogIndex);
        ASSERT_TRUE(rt::dbUseArea(true, kCatalogTable, "MAKING", false));
        rt::dbGoto(3);
        rt::dbDelete();
        rt::dbCloseArea();
        before = bytes();
    }
    std::filesystem::path table() const { return drive.tarvelon() / "IMPRESOR.REG"; }
    std::string bytes() const { return bytesOf(table()); }
    std::vector<std::string> read() const { return dbfread(table()); }
    std::vector<std::string> printers() const { return linesOf(read(), "R "); }
    // The catalog screen runs the body, then is left with "Salir" when it is still shown.
    void onCatalog(std::function<void(gui::Shown&)> body)
    {
        answers[kCatalog] = [this, body](gui::Shown& s) {
            body(s);
            if (isShown(kCatalog)) s.press("Salir");
        };
        CAPTIMPR();
    }
    // The form's answer: the body, then "&Cancelar" when the form is still shown.
    void onForm(std::function<void(gui::Shown&)> body)
    {
        answers[kPrinterForm] = [this, body](gui::Shown& s) {
            body(s);
            if (isShown(kPrinterForm)) s.press("&Cancelar");
        };
    }
    static gui::GetP field(int n) { return rt::var("IMP1_O").at(std::size_t(n)).as<gui::TGet>(); }
    static gui::BrowseP list() { return rt::var("IMPR_OBRW").as<gui::TBrowse>(); }
    // The list's rows as "key|description", trimmed.
    static std::vector<std::string> listed()
    {
        std::vector<std::string> out;
        auto l = list();
        for (int r = 1; l && r <= l->rows(); ++r) out.push_back(rt::trim(l->cellText(r, 1)) + "|" + rt::trim(l->cellText(r, 2)));
        return out;
    }
    // Types into the focused field key by key.
    static void type(gui::Shown& s, const std::string& text)
    {
        for (unsigned char c : text) s.key(c);
    }
    std::string before;
};

const std::vector<std::string> kThree = {
    printerLine("STAR", "Star NX-1000", "\\12", "\\18", "\\15"),
    printerLine("EPSON", "Epson FX-850", "\\12", "\\27\\80", "\\27\\77"),
    printerLine("OKI", rt::W("Okidata Microline 320 Año 2000"), "\\12", "\\18", "\\15"),
};

}  // namespace legacytest
