// The GUI kit's timer: an action run every so many milliseconds by the
// message loop (so it runs only while messages are let run).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/guikit/controls.h"

namespace gui {

class TTimer : public rt::Object {
public:
    // owner: the control whose window owns the timer (it dies with that
    // window); nil for a timer of its own.
    static std::shared_ptr<TTimer> New(int intervalMs, std::function<void()> action, const ControlP& owner = nullptr);
    ~TTimer() override;
    std::string className() const override { return "TTIMER"; }
    void Activate();     // starts it (again, from a full interval, when running)
    void DeActivate();   // stops it; Activate starts it again
    void End();          // stops and releases it for good
    bool active() const;
    int interval() const;
    // Timers of the kit running now, all owners together.
    static int running();

private:
    friend struct detail::Kit;
    struct Impl;
    std::unique_ptr<Impl> impl;
};
using TimerP = std::shared_ptr<TTimer>;

}  // namespace gui
