// The kit's test hook installed for one test, the previous one put back.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/guikit/guikit.h"
#include "platform/guikit/testing.h"

namespace guitest {

struct Hook {
    explicit Hook(gui::ShowHook h) : old(gui::setShowHook(std::move(h))) {}
    ~Hook() { gui::setShowHook(old); }
    Hook(const Hook&) = delete;
    Hook& operator=(const Hook&) = delete;
    gui::ShowHook old;
};

// The controls of one class in a dialog, in the order they were made.
template <class T> std::vector<std::shared_ptr<T>> controlsOf(const gui::DialogP& d)
{
    std::vector<std::shared_ptr<T>> out;
    if (d)
        for (const auto& c : d->controls())
            if (auto t = std::dynamic_pointer_cast<T>(c)) out.push_back(t);
    return out;
}

// Whether a window or box of that title is shown now.
inline bool isShown(const std::string& title)
{
    const auto titles = gui::shownTitles();
    for (const auto& t : titles)
        if (t == title) return true;
    return false;
}

}  // namespace guitest
