// Reports on the text-file device, read back from their files byte for byte.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/guikit/trfile.h"
#include "report_fixture.h"

namespace fs = std::filesystem;
using rt::Value;

namespace {

class TextReport : public ReportFixture {
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        rt::setPublic("IMP_TDR", Value(4));
        dir = fs::temp_directory_path() / ("text_report_test_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        file = (dir / "EMPRESAS.TXT").string();
    }
    void TearDown() override { fs::remove_all(dir); }

    ReportP text(const std::vector<Col>& cols) { return build(nullptr, cols, {.cFile = file}); }

    std::string bytes() const
    {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The pages of the file: each its lines, without the line ends.
    std::vector<std::vector<std::string>> pages() const
    {
        std::vector<std::vector<std::string>> out;
        std::string all = bytes();
        std::size_t at = 0;
        while (at < all.size()) {
            auto ff = all.find('\x0C', at);
            std::string page = all.substr(at, ff - at);
            at = ff + 1;
            if (!page.empty() && page[0] == '\x0F') page.erase(0, 1);
            std::vector<std::string> lines;
            for (std::size_t p = 0; p < page.size();) {
                auto e = page.find("\r\n", p);
                lines.push_back(page.substr(p, e - p));
                p = e + 2;
            }
            out.push_back(lines);
        }
        return out;
    }

    fs::path dir;
    std::string file;
};

// A page as the device writes it: 64 lines, trailing blanks dropped, each
// ended by CR LF, a form feed after them; condensed print first when a line
// is longer than 80 characters.
struct Page {
    std::vector<std::string> lines = std::vector<std::string>(64);
    void put(std::size_t row, std::size_t col, const std::string& s)
    {
        auto& l = lines[row];
        if (l.size() < col + s.size()) l.resize(col + s.size(), ' ');
        l.replace(col, s.size(), s);
    }
    std::string bytes() const
    {
        std::string out;
        bool wide = false;
        for (auto l : lines) {
            while (!l.empty() && l.back() == ' ') l.pop_back();
            wide = wide || l.size() > 80;
            out += l + "\r\n";
        }
        return (wide ? "\x0F" : "") + out + "\x0C";
    }
};

}  // namespace

TEST_F(TextReport, FourColumnsOn133CharactersByteForByte)
{
    auto r = text({{4, "RIGHT", "CVE"}, {66, "LEFT", "NOMBRE"}, {30, "LEFT", "CIUDAD"}, {20, "RIGHT", "SALDO"}});
    run(r, [&](TReport& rep) {
        push(rep, {Value("12"), Value(rt::W("COMPAÑÍA ÁGUILA, S.A.")), Value(rt::W("MÉRIDA")), Value("1,234.50")});
        push(rep, {Value("7"), Value(rt::W("ÑANDÚ")), Value(rt::W("LEÓN")), Value("-15.00")});
        push(rep, {Value("3"), Value(std::string(70, 'X')), Value(""), Value("0.00")});
    });
    // 4 + 66 + 30 + 20 characters and three one-character separators; five
    // separators to spare on each side.
    EXPECT_EQ(r->nRptWidth, 123);
    EXPECT_EQ(r->nWidth, 133);
    EXPECT_EQ(r->nMargin, 5);
    EXPECT_EQ(r->aCols, (std::vector<double>{5, 10, 77, 108}));

    Page p;
    // The title triple: the big title's marker dropped, centred on the block.
    p.put(0, 5, "31/12/2026");
    p.put(0, 5 + 61 - 8, "LISTA DE EMPRESAS");
    p.put(0, 5 + 123 - 8, "Pagina 1");
    for (std::size_t row : {1, 3}) {   // single rules above and below the column titles
        p.put(row, 5, std::string(4, '-'));
        p.put(row, 10, std::string(66, '-'));
        p.put(row, 77, std::string(30, '-'));
        p.put(row, 108, std::string(20, '-'));
    }
    p.put(2, 6, "CVE");
    p.put(2, 10, "NOMBRE");
    p.put(2, 77, "CIUDAD");
    p.put(2, 123, "SALDO");
    // Right-aligned "12" starts 2 characters into its column of 4; Windows-1252
    // accents in the DOS code page.
    p.put(4, 7, "12");
    p.put(4, 10, "COMPA\xA5\xD6" "A \xB5GUILA, S.A.");
    p.put(4, 77, "M\x90RIDA");
    p.put(4, 120, "1,234.50");
    p.put(5, 8, "7");
    p.put(5, 10, "\xA5" "AND\xE9");
    p.put(5, 77, "LE\xE0N");
    p.put(5, 122, "-15.00");
    // A value longer than its column runs into the next one.
    p.put(6, 8, "3");
    p.put(6, 10, std::string(70, 'X'));
    p.put(6, 124, "0.00");
    EXPECT_EQ(bytes(), p.bytes());
    ASSERT_EQ(bytes().front(), '\x0F');
}

TEST_F(TextReport, ATextPageEndsWhereTheNextRowWouldReachLine64)
{
    auto r = text({{6, "RIGHT", "NUM"}});
    run(r, [&](TReport& rep) {
        for (int k = 1; k <= 60; ++k) push(rep, {Value(std::to_string(k))});
    });
    // Rows from line 4 while line + 1 stays below 64: 59 on the first page.
    auto pp = pages();
    ASSERT_EQ(pp.size(), 2u);
    for (const auto& page : pp) ASSERT_EQ(page.size(), 64u);
    EXPECT_EQ(rt::alltrim(pp[0][4]), "1");
    EXPECT_EQ(rt::alltrim(pp[0][62]), "59");
    EXPECT_EQ(pp[0][63], "");
    EXPECT_NE(pp[1][0].find("Pagina 2"), std::string::npos);
    EXPECT_EQ(rt::alltrim(pp[1][2]), "NUM");
    EXPECT_EQ(rt::alltrim(pp[1][4]), "60");
    EXPECT_EQ(bytes().find('\x0F'), std::string::npos);   // no line reaches past 80 characters
}

TEST_F(TextReport, RuleKindsOfTheTitleRules)
{
    struct Case { int kind; const char* rule; std::size_t titleRow; };
    for (auto c : {Case{0, nullptr, 1}, Case{1, "----", 2}, Case{2, "====", 2}}) {
        rt::setPublic("REPO_NLINEA", Value(c.kind));
        auto r = text({{4, "LEFT", "COL"}});
        run(r, [&](TReport& rep) { push(rep, {Value("dato")}); });
        auto page = pages().at(0);
        EXPECT_EQ(rt::alltrim(page[c.titleRow]), "COL") << c.kind;
        EXPECT_EQ(rt::alltrim(page[c.titleRow + (c.rule ? 2 : 1)]), "dato") << c.kind;
        if (c.rule) {
            EXPECT_EQ(rt::alltrim(page[1]), c.rule);
            EXPECT_EQ(rt::alltrim(page[3]), c.rule);
        }
    }
}

TEST_F(TextReport, GridSeparatorAndClosingRuleInBoxDrawingBytes)
{
    rt::setPublic("REPO_ATDR", Value::array(rt::Array{Value("")}));   // no title block
    auto r = text({{2, "LEFT", "A"}, {3, "LEFT", "B"}});
    r->aColumns[0]->lGrid = r->aColumns[1]->lGrid = true;
    r->lSeparator = true;
    run(r, [&](TReport& rep) {
        push(rep, {Value("x"), Value("yy")});
        push(rep, {Value("x2"), Value("yy2")});
    });
    EXPECT_EQ(r->nMargin, 5);
    auto page = pages().at(0);
    std::vector<std::string> top(page.begin(), page.begin() + 8);
    EXPECT_EQ(top, (std::vector<std::string>{
                       "    \xDA--\xC2---\xBF",   // the rule opening the titles, the grid leaving it
                       "    \xB3" "A \xB3" "B  \xB3",
                       "    \xC3--\xC5---\xB4",   // between titles and rows
                       "    \xB3x \xB3yy \xB3",
                       "    \xC3--\xC5---\xB4",   // the separator between two rows
                       "    \xB3x2\xB3yy2\xB3",
                       "    \xD4==\xCF===\xBE",   // the page's closing double rule
                       ""}));
}
