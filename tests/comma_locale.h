// The process's C numeric locale switched to one whose decimal separator is
// a comma (scripts/setup.sh generates it) for as long as the guard lives, as
// a user's locale taken by the GUI toolkit at its start would set it.
#pragma once

#include <clocale>
#include <string>

namespace testlocale {

class CommaDecimals {
public:
    CommaDecimals()
    {
        const char* before = std::setlocale(LC_NUMERIC, nullptr);
        before_ = before ? before : "C";
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "es_ES.UTF-8", "fr_FR.UTF-8"})
            if (std::setlocale(LC_NUMERIC, name) && std::localeconv()->decimal_point == std::string(",")) {
                active_ = true;
                return;
            }
        std::setlocale(LC_NUMERIC, before_.c_str());
    }
    ~CommaDecimals() { std::setlocale(LC_NUMERIC, before_.c_str()); }
    CommaDecimals(const CommaDecimals&) = delete;
    CommaDecimals& operator=(const CommaDecimals&) = delete;
    bool active() const { return active_; }

private:
    std::string before_;
    bool active_ = false;
};

}  // namespace testlocale
