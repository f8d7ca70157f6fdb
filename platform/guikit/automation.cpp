#include "platform/guikit/automation.h"

#include <map>
#include <set>

#include "platform/guikit/guikit.h"
#include "platform/guikit/officeserver_p.h"
#include "platform/runtime/text.h"

namespace gui {

namespace {

struct Servers {
    std::map<std::string, std::function<OleObjectP()>> standIns;
    std::set<std::string> failed;
    std::map<std::string, int> requests;
};

Servers& servers()
{
    static Servers s;
    return s;
}

}  // namespace

OleObjectP GetOleObject(const std::string& progId)
{
    Servers& s = servers();
    const std::string key = rt::upper(progId);
    ++s.requests[key];
    if (s.failed.count(key)) return nullptr;
    auto it = s.standIns.find(key);
    OleObjectP object;
    if (it != s.standIns.end()) object = it->second();
    else if (key == rt::upper(kOfficeSuiteServer)) object = detail::officeServiceManager();
    // A name that did not answer fails for the rest of the run.
    if (!object) s.failed.insert(key);
    return object;
}

int oleRequests(const std::string& progId)
{
    auto& r = servers().requests;
    auto it = r.find(rt::upper(progId));
    return it == r.end() ? 0 : it->second;
}

void setOleServer(const std::string& progId, std::function<OleObjectP()> start)
{
    Servers& s = servers();
    const std::string key = rt::upper(progId);
    s.failed.erase(key);
    if (start) s.standIns[key] = std::move(start);
    else s.standIns.erase(key);
}

bool MapiSendMail(const MapiMessage&)
{
    MsgStop("Error initializing mail");
    return false;
}

}  // namespace gui
