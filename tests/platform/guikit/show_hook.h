// The kit's test hook installed for one test, the previous one put back.
#pragma once

#include "platform/guikit/guikit.h"

namespace guitest {

struct Hook {
    explicit Hook(gui::ShowHook h) : old(gui::setShowHook(std::move(h))) {}
    ~Hook() { gui::setShowHook(old); }
    Hook(const Hook&) = delete;
    Hook& operator=(const Hook&) = delete;
    gui::ShowHook old;
};

}  // namespace guitest
