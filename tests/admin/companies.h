// The companies catalog's screens driven as a user drives them.
#pragma once

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "screens.h"
#include "platform/guikit/testing.h"

namespace admintest {

const std::string kCompanies = "Captura de empresas";
const std::string kCompanyForm = "Registrar y modificar datos de empresas";

// The open company form's controls by field number, and its folder of pages.
inline gui::GetP formGet(int field) { return rt::var("EMP1_O").at(field).as<gui::TGet>(); }
inline std::shared_ptr<gui::TComboBox> formList(int field)
{
    return rt::var("EMP1_O").at(field).as<gui::TComboBox>();
}
inline std::shared_ptr<gui::TFolder> formFolder() { return rt::var("EMP1_OFLD").as<gui::TFolder>(); }
// Whether the company form is still shown.
inline bool formShown()
{
    const auto titles = gui::shownTitles();
    return std::find(titles.begin(), titles.end(), kCompanyForm) != titles.end();
}

// Types a text into the focused control key by key, as the keyboard does.
inline void typeKeys(gui::Shown& s, const std::string& text)
{
    for (unsigned char c : text) s.key(c);
}

// The file dialog answered with the next path given (none when they ran out);
// installed while it lives.
struct ChosenFiles : gui::FileChooser {
    std::vector<std::string> paths;
    std::vector<std::string> asked;
    std::string open(const std::string& mask, const std::string& title, const std::string&) override
    {
        asked.push_back(mask + "|" + title);
        if (paths.empty()) return "";
        std::string p = paths.front();
        paths.erase(paths.begin());
        return p;
    }
};
class ChooserInstalled {
public:
    explicit ChooserInstalled(std::shared_ptr<ChosenFiles> c) : previous_(gui::setFileChooser(std::move(c))) {}
    ~ChooserInstalled() { gui::setFileChooser(previous_); }
    ChooserInstalled(const ChooserInstalled&) = delete;
    ChooserInstalled& operator=(const ChooserInstalled&) = delete;

private:
    std::shared_ptr<gui::FileChooser> previous_;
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

// The stored row, read by a query of its own: texts without trailing blanks,
// numbers as whole numbers.
inline std::map<std::string, std::string> storedRow(const std::string& where)
{
    std::map<std::string, std::string> row;
    auto q = MENU_OSERVER()->Query("SELECT * FROM empresas " + where);
    EXPECT_EQ(q->LastRec(), 1) << where;
    if (q->LastRec() == 1)
        for (int c = 1; c <= q->FCount(); ++c) {
            const rt::Value v = q->FieldGet(c);
            row[q->FieldName(c)] = v.isNumber() ? std::to_string(static_cast<long>(v.number())) : rt::trim(v.text());
        }
    q->End();
    return row;
}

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
    // From the desktop's menu: the list, a row clicked and a button pressed;
    // the body runs on the company form, which is closed afterwards when it
    // is still shown, then the list is left with "&Salir".
    void fromTheMenu(const std::string& button, int row, std::function<void(gui::Shown&)> body)
    {
        answers[kCompanyForm] = [body](gui::Shown& s) {
            body(s);
            if (formShown()) s.close();
        };
        answers[kCompanies] = [button, row](gui::Shown& s) {
            auto l = listOf(s);
            ASSERT_TRUE(l);
            l->Select(row);
            s.press(button);
            s.press("&Salir");
        };
        ASSERT_TRUE(gui::chooseMenu(*OWTARVE(), {"&Capturas", "&Empresas"}));
    }
    long companyCount()
    {
        auto q = MENU_OSERVER()->Query("SELECT COUNT(*) AS N FROM empresas");
        const long n = static_cast<long>(q->FieldGet("N").number());
        q->End();
        return n;
    }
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

}  // namespace admintest
