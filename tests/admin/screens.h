// The administrator screens driven as a user drives them: the launcher's
// desktop, its menu, the boxes answered through the GUI kit's test hook.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fixture.h"
#include "launcher/helpers/utileria.h"
#include "launcher/menu.h"
#include "platform/dbkit/dbkit.h"
#include "platform/guikit/guikit.h"
#include "platform/guikit/testing.h"
#include "platform/os/os.h"
#include "platform/runtime/error.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"

namespace admintest {

// The hook's answers are keyed by title, so these texts must match the shown titles exactly,
// spelling included.
const std::string kLogin = "Administrador de sistemas";
const std::string kScreen = "Administrador de los sistema";

// A box or dialog as it was shown: title, text and the texts of its says.
struct Seen {
    // Value-initialized, so a default Seen has the enumeration's zero kind.
    gui::Shown::Kind kind{};
    std::string title, text;
    std::vector<std::string> says;
    // Joins the parts with "|", empty ones kept: title "Aviso", no text and one say "Hecho" give
    // "Aviso||Hecho".
    std::string line() const
    {
        std::string l = title + "|" + text;
        for (const auto& s : says) l += "|" + s;
        return l;
    }
};

// Keeps the dialog's controls whose dynamic type is T, in the dialog's own order; a box shown
// without a dialog gives an empty list.
template <class T> std::vector<std::shared_ptr<T>> controlsOf(const gui::Shown& s)
{
    std::vector<std::shared_ptr<T>> out;
    if (s.dialog)
        for (const auto& c : s.dialog->controls())
            if (auto t = std::dynamic_pointer_cast<T>(c)) out.push_back(t);
    return out;
}

class Screens : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the hook so that run-time errors raised while a screen is answered are not
        // passed over.
        testing_drive::strictRunTime();
        // The hook it replaces is kept in previous and put back by TearDown, so answers never
        // outlive the test.
        previous = gui::setShowHook([this](gui::Shown& s) {
            // Wait boxes are neither recorded in seen nor answered.
            if (s.kind == gui::Shown::WaitBox) return;
            if (s.kind == gui::Shown::Dialog && s.title.empty()) return;   // the backup window
            // Windows are never recorded in seen, so shown() and messages() count only boxes and
            // dialogs.
            if (s.kind == gui::Shown::Window) {
                // Another window than the desktop (the preview) is answered by its title.
                auto other = answers.find(s.title);
                if (other != answers.end() && other->second) {
                    // The answer is copied out of the map before it runs, so an answer that
                    // reassigns or erases its own entry does not destroy the function being
                    // executed.
                    auto answer = other->second;
                    answer(s);
                    return;
                }
                if (onDesktop) onDesktop(s);
                // Closed after the body in every case, which is what lets MAIN return.
                s.close();
                return;
            }
            // Records the box before it is answered, so a box the answer closes at once is still
            // counted.
            Seen r{s.kind, s.title, s.text, {}};
            for (const auto& say : controlsOf<gui::TSay>(s)) r.says.push_back(say->text());
            seen.push_back(r);
            auto it = answers.find(s.title);
            if (it != answers.end() && it->second) {
                auto answer = it->second;
                answer(s);
            } else if (s.kind == gui::Shown::MessageBox || s.title == "Aviso") {
                s.press("Aceptar");
            } else {
                s.close();
            }
        });
    }
    void TearDown() override { gui::setShowHook(previous); }

    // The launcher runs; on its desktop the body runs, then the desktop closes.
    void onTheDesktop(std::function<void(gui::Shown&)> body)
    {
        onDesktop = std::move(body);
        MAIN();
        // Reset so that windows shown after MAIN are closed without running this body again.
        onDesktop = nullptr;
    }
    static void openAdministrator(gui::Shown& desktop)
    {
        // A failed ASSERT returns only from this function, and the test goes on.
        ASSERT_TRUE(gui::chooseMenu(*desktop.window, {"&Capturas", "&Administrador"}));
    }
    int shown(const std::string& title) const
    {
        int n = 0;
        for (const auto& s : seen) n += s.title == title;
        return n;
    }
    std::vector<std::string> messages() const
    {
        std::vector<std::string> out;
        for (const auto& s : seen)
            if (s.title == "Aviso") out.push_back(s.text.empty() && !s.says.empty() ? s.says[0] : s.text);
        return out;
    }
    // The table's rows as "key|name|password|mail", trimmed.
    std::vector<std::string> rows()
    {
        std::vector<std::string> out;
        // Ordered by key, so rows() can be compared with a fixed list; the query is ended once
        // every row has been read.
        auto q = MENU_OSERVER()->Query("SELECT * FROM administrador ORDER BY CLVADM");
        for (long r = 1; r <= q->LastRec(); ++r) {
            q->GetRow(r);
            std::string row;
            for (const char* c : {"CLVADM", "NOMADM", "PWDADM", "CELADM"})
                row += (row.empty() ? "" : "|") + rt::alltrim(q->FieldGet(c).text());
            out.push_back(row);
        }
        q->End();
        return out;
    }
    void plant(const std::string& key, const std::string& name, const std::string& password,
               const std::string& mail = "")
    {
        // Each value goes through db::quote, so names and passwords can hold quotes.
        ASSERT_TRUE(MENU_OSERVER()->SqlQuery("INSERT INTO administrador (CLVADM, NOMADM, PWDADM, CELADM) VALUES (" +
                                             db::quote(key) + ", " + db::quote(name) + ", " + db::quote(password) +
                                             ", " + db::quote(mail) + ")"));
    }

    testing_drive::Drive drive;
    std::vector<Seen> seen;
    // An entry holding an empty function counts as no answer, and the default handling applies.
    std::map<std::string, std::function<void(gui::Shown&)>> answers;
    std::function<void(gui::Shown&)> onDesktop;
    gui::ShowHook previous;
};

// Types into the login's key and password and presses a button (or a key).
inline void typeLogin(gui::Shown& s, const std::string& key, const std::string& password)
{
    // Sets the texts directly rather than key by key: the first get takes the key and the second
    // the password.
    auto gets = controlsOf<gui::TGet>(s);
    ASSERT_EQ(gets.size(), 2u);
    gets[0]->SetText(key);
    gets[1]->SetText(password);
}

}  // namespace admintest
