// The report driver and its row functions run as a listing runs them, on a
// temporary drive: a report definition, the settings files the destination
// dialog would have written (through the memory-variable files, with the
// dialog's masks), and a body routine registered by name that pushes the
// rows a test gives it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fixture.h"
#include "platform/guikit/guikit.h"
#include "platform/guikit/testing.h"
#include "platform/os/os.h"
#include "platform/runtime/error.h"
#include "platform/runtime/memvar.h"
#include "platform/runtime/routines.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"
#include "reports/generepo.h"
#include "reports/impresion.h"

namespace drivertest {

namespace fs = std::filesystem;

// What the registered body routine BODYPRUEBA does.
inline std::function<void()>& body()
{
    static std::function<void()> b;
    return b;
}
inline int& bodyRuns()
{
    static int n = 0;
    return n;
}
inline const rt::RoutineRegistrar kBody("BODYPRUEBA", [](rt::Args&) {
    ++bodyRuns();
    if (body()) body()();
    return rt::Value();
});

inline rt::Value row(std::vector<rt::Value> values) { return rt::Value::array(rt::Array(values.begin(), values.end())); }

inline rt::Value textArray(const std::vector<std::string>& texts)
{
    rt::Array a;
    for (const auto& t : texts) a.emplace_back(t);
    return rt::Value::array(std::move(a));
}

inline rt::Value numberArray(const std::vector<double>& numbers)
{
    rt::Array a;
    for (double n : numbers) a.emplace_back(n);
    return rt::Value::array(std::move(a));
}

// A line of a text page: texts at their columns (0-based), blanks between.
inline std::string at(std::initializer_list<std::pair<std::size_t, std::string>> parts)
{
    std::string line;
    for (const auto& [col, text] : parts) {
        if (line.size() < col + text.size()) line.resize(col + text.size(), ' ');
        line.replace(col, text.size(), text);
    }
    return line;
}

inline rt::Value constant(const std::string& text)
{
    return rt::Value::action([text](rt::Args&) { return rt::Value(text); });
}

class Driver : public ::testing::Test {
protected:
    static constexpr const char* kKey = "REPOPRUE";
    static constexpr const char* kName = "PRUEBA DEL REPORTE";

    void SetUp() override
    {
        testing_drive::strictRunTime();
        rt::releaseAll();
        body() = nullptr;
        bodyRuns() = 0;
        reports::setRunningProgramName("/opt/pruebas/impresion");
        previous = gui::setShowHook([this](gui::Shown& s) {
            if (s.kind == gui::Shown::MessageBox) {
                boxes.push_back(s.title + "|" + s.text);
                s.press("Aceptar");
            } else if (s.kind == gui::Shown::Dialog && onDialog) {
                onDialog(s);
            }
        });
        os::setCurrentFolder("\\TARVELON");
        // The text files go to no desktop program.
        setenv("TARVELON_TEXT_VIEWER", "/bin/true", 1);
    }
    void TearDown() override
    {
        gui::setShowHook(previous);
        unsetenv("TARVELON_TEXT_VIEWER");
        reports::setRunningProgramName("");
        // A progress window left by a failed case goes with it.
        if (const rt::Value* d = rt::findVar("REPO_ODLG"))
            if (auto dlg = d->as<gui::TDialog>()) {
                rt::setPublic("REPO_LBREAK", rt::Value(true));
                dlg->End();
            }
        gui::processEvents();
    }

    // The report definition of a listing with these columns.
    void define(const std::vector<double>& widths, const std::vector<double>& pads,
                const std::vector<std::vector<std::string>>& titles, const std::string& routine = "BODYPRUEBA()")
    {
        rt::setPublic("REPO_CARC", rt::Value(kKey));
        rt::setPublic("REPO_CNORE", rt::Value(kName));
        rt::setPublic("REPO_NLINEA", rt::Value(1));
        rt::setPublic("REPO_ASDC", numberArray(widths));
        rt::Array t;
        for (const auto& lines : titles) t.push_back(textArray(lines));
        rt::setPublic("REPO_ATDC", rt::Value::array(std::move(t)));
        rt::setPublic("REPO_APAD", numberArray(pads));
        rt::setPublic("REPO_AREPF", textArray({"#,###,###.##", "9999"}));
        rt::setPublic("REPO_AFMT", numberArray(std::vector<double>(widths.size(), 0)));
        rt::setPublic("REPO_CRUT", rt::Value(routine));
        rt::setPublic("REPO_OREP");
        rt::setPublic("REPO_ATDR", rt::Value::array(rt::Array{constant("IZQ"), constant("@ABTIT"), constant("DER")}));
        rt::setPublic("REPO_NREG", rt::Value(1));
        rt::setPublic("REPO_NREN", rt::Value(1));
        // What the destination dialog leaves behind.
        rt::setPublic("ILI_OFONT", rt::Value::object(gui::TFont::New("Courier New", 0, -10)));
        rt::setPublic("ILI_LCHK", rt::Value(false));
        rt::setPublic("GENE_LSCREEN", rt::Value(false));
        rt::setPublic("TXT_CARCH", rt::Value(textFileName()));
    }

public:
    static std::string textFileName() { return std::string("C:\\TARVELON\\TEMPORAL\\") + kKey + ".TXT"; }

protected:
    std::string setting(const char* extension) const { return std::string("\\TARVELON\\TEMPORAL\\") + kKey + extension; }

    // The settings files as the dialog writes them: each holds the variables
    // its mask takes, which exist only while it is written.
    void saveSettings(const char* extension, const char* mask, const std::vector<std::pair<std::string, rt::Value>>& vars)
    {
        std::vector<std::pair<std::string, rt::Value>> kept;
        for (const auto& [name, value] : vars) {
            if (const rt::Value* v = rt::findVar(name)) kept.emplace_back(name, *v);
            rt::setPublic(name, value);
        }
        rt::memSave(setting(extension), mask, true);
        for (const auto& [name, value] : vars) rt::releasePublic(name);
        for (const auto& [name, value] : kept) rt::setPublic(name, value);
    }
    void chooseDestination(double code, double port = 1, const std::string& textFile = textFileName())
    {
        rt::setPublic("IMP_TDR", rt::Value(code));
        saveSettings(".GEN", "GENE_n*",
                     {{"GENE_NPAG1", rt::Value(1)}, {"GENE_NPAG2", rt::Value(999999)}, {"GENE_NRDB1", rt::Value(1)},
                      {"GENE_NRDB2", rt::Value(code)}});
        saveSettings(".CIC", "ICO_*",
                     {{"ICO_CCOMP", rt::Value("\x0F")}, {"ICO_CDESC", rt::Value("Epson")}, {"ICO_CIMPR", rt::Value("Epson")},
                      {"ICO_CNORM", rt::Value("\x1BT")}, {"ICO_CSAHO", rt::Value("\x0C")}, {"ICO_NPTO", rt::Value(port)}});
        saveSettings(".CTX", "TXT_*", {{"TXT_CARCH", rt::Value(textFile)}});
    }

    // The body routine pushes these rows, one record each.
    void pushes(std::vector<rt::Value> rows)
    {
        body() = [rows] {
            INICIO();
            for (std::size_t i = 0; i < rows.size(); ++i) {
                IMPRESION(rows[i]);
                rt::setPublic("REPO_NREG", rt::Value(double(i + 1)));
            }
            FIN();
        };
    }

    // Run-time errors become records of "code|operation", and the failing
    // operation goes on (the error action returns nothing).
    void recordErrors()
    {
        rt::setErrorAction([this](rt::ErrorObject& e) {
            errors.push_back(std::to_string(e.GENCODE) + "|" + e.OPERATION);
            return rt::Value();
        });
    }

    fs::path host(const std::string& programPath) const { return fs::path(os::resolve(programPath)); }
    fs::path textFile() const { return host(textFileName()); }
    static std::string read(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The lines of a text file's pages, each without its line end.
    static std::vector<std::vector<std::string>> pagesOf(const std::string& bytes)
    {
        std::vector<std::vector<std::string>> out;
        std::size_t at = 0;
        while (at < bytes.size()) {
            auto ff = bytes.find('\x0C', at);
            if (ff == std::string::npos) ff = bytes.size();
            std::string page = bytes.substr(at, ff - at);
            at = ff + 1;
            if (!page.empty() && page[0] == '\x0F') page.erase(0, 1);
            std::vector<std::string> lines;
            for (std::size_t p = 0; p < page.size();) {
                auto e = page.find("\r\n", p);
                if (e == std::string::npos) e = page.size();
                lines.push_back(page.substr(p, e - p));
                p = e + 2;
            }
            out.push_back(lines);
        }
        return out;
    }
    // Waits (a bounded time) for a file a started program writes.
    static std::string waitFor(const fs::path& p)
    {
        for (int i = 0; i < 400 && !fs::exists(p); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return read(p);
    }

    testing_drive::Drive drive;
    std::vector<std::string> boxes, errors;
    std::function<void(gui::Shown&)> onDialog;
    gui::ShowHook previous;
};

}  // namespace drivertest
