// The companies catalog's screens driven as a user drives them.
#pragma once

#include <chrono>
#include <filesystem>
#include <thread>

#include "screens.h"

namespace admintest {

const std::string kCompanies = "Captura de empresas";

class Companies : public Screens {
protected:
    static void openCompanies(gui::Shown& desktop)
    {
        ASSERT_TRUE(gui::chooseMenu(*desktop.window, {"&Capturas", "&Empresas"}));
    }
    void plantCompany(const std::string& number, const std::string& name)
    {
        ASSERT_TRUE(MENU_OSERVER()->SqlQuery("INSERT INTO empresas (NUMERO, NOMBRE) VALUES (" + db::quote(number) +
                                             ", " + db::quote(name) + ")"));
    }
    // What the recording opener wrote in the picture folder: its command line.
    std::string openerRan()
    {
        const std::filesystem::path ran = drive.tarvelon() / "BitMap" / "RAN.TXT";
        auto done = [&] {
            const std::string text = std::filesystem::exists(ran) ? drive.read(ran) : std::string();
            return !text.empty() && text.back() == '\n';
        };
        for (int i = 0; i < 500 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return drive.read(ran);
    }
    void emptyCompanies() { ASSERT_TRUE(MENU_OSERVER()->SqlQuery("DELETE FROM empresas")); }
    // The table's numbers in order.
    std::vector<std::string> numbers()
    {
        std::vector<std::string> out;
        auto q = MENU_OSERVER()->Query("SELECT NUMERO FROM empresas ORDER BY NUMERO");
        for (long r = 1; r <= q->LastRec(); ++r) {
            q->GetRow(r);
            out.push_back(q->FieldGet("NUMERO").text());
        }
        q->End();
        return out;
    }
};

// The list's lines as "number|name" with the name trimmed.
inline std::vector<std::string> listed(const gui::BrowseP& list)
{
    std::vector<std::string> out;
    for (int r = 1; r <= list->rows(); ++r) out.push_back(list->cellText(r, 1) + "|" + rt::trim(list->cellText(r, 2)));
    return out;
}

inline gui::BrowseP listOf(const gui::Shown& s)
{
    auto lists = controlsOf<gui::TBrowse>(s);
    return lists.size() == 1 ? lists[0] : nullptr;
}

}  // namespace admintest
