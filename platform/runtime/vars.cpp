#include "platform/runtime/vars.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "platform/runtime/error.h"
#include "platform/runtime/text.h"

namespace rt {

namespace {

struct PrivateSlot {
    Frame* owner;  // nullptr: created outside any routine, lives until released
    Value value;
};

// The innermost routine frame, read and set by every routine's opening and
// end: a plain pointer of the module, without the guard of a local static.
Frame* innermost = nullptr;

// Found by hashing: a routine that runs once a row reads its variables by
// name every time. A variable stays where it is until it is released.
struct Table {
    // Counts the creations and releases of variables, which move what a name finds.
    unsigned long long generation = 1;
    std::unordered_map<std::string, Value> publics;
    // Per name, the privates in order of creation; the last one is visible.
    std::unordered_map<std::string, std::vector<PrivateSlot>> privates;
};

Table& table()
{
    static Table t;
    return t;
}

void dropPrivates(Frame* frame)
{
    auto& t = table();
    for (const auto& name : frame->privates) {
        auto it = t.privates.find(name);
        if (it == t.privates.end()) continue;
        auto& slots = it->second;
        slots.erase(std::remove_if(slots.begin(), slots.end(),
                                   [frame](const PrivateSlot& s) { return s.owner == frame; }),
                    slots.end());
        if (slots.empty()) t.privates.erase(it);
        ++t.generation;
    }
    frame->privates.clear();
}

}  // namespace

FrameGuard::FrameGuard(const char* routine, const char* module, int line)
{
    frame.routine = routine ? routine : "";
    frame.module = module ? module : "";
    frame.line = line;
    frame.caller = innermost;
    innermost = &frame;
}

FrameGuard::~FrameGuard()
{
    if (!frame.privates.empty()) dropPrivates(&frame);
    // Frames end in reverse order of opening; be tolerant if one is skipped.
    if (innermost == &frame) innermost = frame.caller;
}

Frame* currentFrame() { return innermost; }

std::vector<const Frame*> callStack()
{
    std::vector<const Frame*> out;
    for (const Frame* f = innermost; f; f = f->caller) out.push_back(f);
    return out;
}

bool routineActive(const std::string& routineName)
{
    const std::string wanted = upper(routineName);
    for (const Frame* f = innermost; f; f = f->caller)
        if (upper(f->routine) == wanted) return true;
    return false;
}

const Frame* frameAt(int level)
{
    const Frame* f = innermost;
    for (; f && level > 0; --level) f = f->caller;
    return level == 0 ? f : nullptr;
}

std::string procName(int level)
{
    const Frame* f = frameAt(level);
    return f ? f->routine : "";
}

std::string procModule(int level)
{
    const Frame* f = frameAt(level);
    if (!f) return "";
    const std::string path = f->module;
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

int procLine(int level)
{
    const Frame* f = frameAt(level);
    return f ? f->line : 0;
}

std::vector<Value> frameParams(const Frame* frame)
{
    std::vector<Value> out;
    for (std::size_t i = 0; frame && i < frame->paramCount; ++i) out.push_back(frame->params[i].read(frame->params[i].at));
    return out;
}

namespace {
class ErrorParam : public Object {
public:
    std::string className() const override { return "ERROR"; }
};
}  // namespace

Value paramValue(const ErrorObject&) { return Value::object(std::make_shared<ErrorParam>()); }

std::vector<std::pair<std::string, Value>> framePrivates(const Frame* frame)
{
    std::vector<std::pair<std::string, Value>> out;
    if (!frame) return out;
    auto& t = table();
    for (const auto& name : frame->privates) {
        auto it = t.privates.find(name);
        if (it == t.privates.end()) continue;
        for (const auto& slot : it->second)
            if (slot.owner == frame) out.emplace_back(name, slot.value);
    }
    return out;
}

std::string varName(const std::string& name) { return upper(alltrim(name)); }

namespace {

// A name given as it is stored (upper-case ASCII, no blanks around it), as
// the program's own names are: its own key, without making one.
bool storedForm(const std::string& name)
{
    if (name.empty() || name.front() == ' ' || name.back() == ' ') return false;
    for (unsigned char c : name)
        if (c >= 0x80 || (c >= 'a' && c <= 'z')) return false;
    return true;
}

}  // namespace

void setPublic(const std::string& name, Value v)
{
    auto& t = table();
    auto [at, made] = storedForm(name) ? t.publics.try_emplace(name) : t.publics.try_emplace(varName(name));
    at->second = std::move(v);
    if (made) ++t.generation;
}

void createPrivate(const std::string& name, Value v) { createPrivateIn(innermost, name, std::move(v)); }

void createPrivateIn(Frame* frame, const std::string& name, Value v)
{
    const std::string key = varName(name);
    auto& slots = table().privates[key];
    // A second creation of the same name in the same frame re-uses its variable.
    for (auto& s : slots)
        if (s.owner == frame) {
            s.value = std::move(v);
            return;
        }
    slots.push_back(PrivateSlot{frame, std::move(v)});
    ++table().generation;
    if (frame) frame->privates.push_back(key);
}

Value* findVar(const std::string& name)
{
    auto& t = table();
    std::string made;
    if (!storedForm(name)) made = varName(name);
    const std::string& key = made.empty() ? name : made;
    auto p = t.privates.find(key);
    if (p != t.privates.end() && !p->second.empty()) return &p->second.back().value;
    auto g = t.publics.find(key);
    if (g != t.publics.end()) return &g->second;
    return nullptr;
}

bool varExists(const std::string& name) { return findVar(name) != nullptr; }

Value* VarRef::get()
{
    const unsigned long long now = table().generation;
    if (generation_ != now) {
        at_ = findVar(name_);
        generation_ = now;
    }
    return at_;
}

std::string textVar(const std::string& name)
{
    const Value* v = findVar(name);
    return v && v->isText() ? v->text() : std::string();
}

Value& var(const std::string& name)
{
    if (Value* v = findVar(name)) return *v;
    ErrorObject e;
    e.GENCODE = EG_NOVAR;
    e.SUBCODE = 1003;
    e.SUBSYSTEM = "BASE";
    e.DESCRIPTION = "Variable does not exist";
    e.OPERATION = varName(name);
    Value answer = raise(e);
    // The error action may have created the variable; otherwise its answer stands in.
    if (Value* v = findVar(name)) return *v;
    static Value substitute;
    substitute = answer;
    return substitute;
}

void assignVar(const std::string& name, Value v)
{
    if (Value* p = findVar(name)) {
        *p = std::move(v);
        return;
    }
    createPrivate(name, std::move(v));
}

void releasePublic(const std::string& name)
{
    auto& t = table();
    if (t.publics.erase(varName(name)) > 0) ++t.generation;
}

void releaseAll()
{
    auto& t = table();
    t.publics.clear();
    t.privates.clear();
    ++t.generation;
    for (Frame* f = innermost; f; f = f->caller) f->privates.clear();
}

std::vector<std::string> visibleNames()
{
    auto& t = table();
    std::set<std::string> names;
    for (const auto& [k, v] : t.publics) names.insert(k);
    for (const auto& [k, slots] : t.privates)
        if (!slots.empty()) names.insert(k);
    return {names.begin(), names.end()};
}

}  // namespace rt
