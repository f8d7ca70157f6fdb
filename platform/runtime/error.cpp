/*
 * Keeps one process-wide state: the error action, the quit handler and the cleanups. raise hands
 * each error to the current action, or prints its description and quits when there is none.
 * protect puts in an action that throws BlockExit, so an error unwinds out of the body instead of
 * returning to the failing operation, and it restores the previous action on every way out. quit
 * runs the cleanups last-registered first, then the handler, then ends the process.
 */
#include "platform/runtime/error.h"

#include <cstdio>
#include <cstdlib>

namespace rt {

namespace {

struct ErrorState {
    ErrorAction action;
    QuitHandler quitHandler;
    std::vector<std::function<void()>> cleanups;
};

ErrorState& state()
{
    // A function-local static is built on its first use, so actions and cleanups registered during
    // static initialisation of other files still find it.
    static ErrorState s;
    return s;
}

}  // namespace

ErrorAction setErrorAction(ErrorAction action)
{
    ErrorAction previous = std::move(state().action);
    state().action = std::move(action);
    return previous;
}

const ErrorAction& errorAction() { return state().action; }

ErrorObject errorOf(int gencode, int subcode, std::string subsystem, std::string description, std::string operation,
                    std::string file)
{
    ErrorObject e;
    e.GENCODE = gencode;
    e.SUBCODE = subcode;
    e.SUBSYSTEM = std::move(subsystem);
    e.DESCRIPTION = std::move(description);
    e.OPERATION = std::move(operation);
    e.FILENAME = std::move(file);
    return e;
}

Value raise(ErrorObject e)
{
    if (state().action) {
        // Call a copy: the action may replace itself while it runs.
        ErrorAction action = state().action;
        return action(e);
    }
    // With no action installed the error ends the program: the description goes to stderr and
    // quit(1) never returns.
    std::fprintf(stderr, "%s\n", e.DESCRIPTION.c_str());
    quit(1);
}

Value divide(const Value& dividend, const Value& divisor)
{
    if (divisor.number() != 0) return Value(dividend.number() / divisor.number());
    ErrorObject e;
    e.GENCODE = EG_ZERODIV;
    e.SUBCODE = 1340;
    e.SUBSYSTEM = "BASE";
    e.DESCRIPTION = "Zero divisor";
    e.OPERATION = "/";
    e.ARGS = {dividend, divisor};
    e.CANSUBSTITUTE = true;
    const Value answer = raise(std::move(e));
    // An answer that is not a number, such as nil or a logical, makes the quotient 0.
    return answer.isNumber() ? answer : Value(0);
}

void protect(const std::function<void()>& body, const std::function<void(const ErrorObject&)>& recover)
{
    ErrorAction previous = setErrorAction([](ErrorObject& e) -> Value { throw BlockExit{e}; });
    try {
        body();
    } catch (BlockExit& exit) {
        // The previous action comes back before recover runs, so an error raised inside recover
        // goes to the outer action.
        setErrorAction(previous);
        if (recover) recover(exit.error);
        return;
    } catch (...) {
        setErrorAction(previous);
        throw;
    }
    setErrorAction(previous);
}

void quit(int exitCode)
{
    auto& s = state();
    // Each cleanup is taken off before it runs, so a second quit does not repeat it.
    while (!s.cleanups.empty()) {
        auto cleanup = std::move(s.cleanups.back());
        s.cleanups.pop_back();
        if (cleanup) cleanup();
    }
    if (s.quitHandler) {
        // A copy is called; the handler catchQuit installs throws QuitCalled, which skips the
        // flush and exit below after the cleanups have already run.
        QuitHandler handler = s.quitHandler;
        handler(exitCode);
    }
    std::fflush(nullptr);
    std::exit(exitCode);
}

QuitHandler setQuitHandler(QuitHandler handler)
{
    QuitHandler previous = std::move(state().quitHandler);
    state().quitHandler = std::move(handler);
    return previous;
}

void atQuit(std::function<void()> cleanup) { state().cleanups.push_back(std::move(cleanup)); }

void catchQuit()
{
    setQuitHandler([](int code) { throw QuitCalled{code}; });
}

}  // namespace rt
