#include "platform/guikit/automation.h"

#include <QCoreApplication>

#include <cstdlib>
#include <map>
#include <set>

#include "platform/guikit/application.h"
#include "platform/guikit/boxes.h"
#include "platform/guikit/guikit_p.h"
#include "platform/os/os.h"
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

bool MapiSendMail(const MapiMessage& message)
{
    // The desktop's mail hand-off: xdg-email opens the user's mail program
    // with the message filled in, and the user goes on there. Every part goes
    // as one argument of its own, never through a shell.
    std::vector<std::string> args = {"xdg-email", "--utf8"};
    if (!message.subject.empty()) args.insert(args.end(), {"--subject", rt::cp1252ToUtf8(message.subject)});
    if (!message.text.empty()) args.insert(args.end(), {"--body", rt::cp1252ToUtf8(message.text)});
    for (const auto& [file, shownAs] : message.attachments) args.insert(args.end(), {"--attach", os::resolve(file)});
    for (const auto& to : message.recipients) args.insert(args.end(), {"--to", rt::cp1252ToUtf8(to)});
    // xdg-email says quickly when it finds no mail program; one that stays in
    // the foreground keeps it running until the user leaves the mail program,
    // so a hand-off still running after the wait has reached it. Meanwhile
    // the windows repaint and timers run; the user's input waits.
    detail::ensureApp();
    CursorWait();
    const long waitMs = std::atol(os::setting("MAIL_WAIT_MS", "10000").c_str());
    const os::Watched run = os::startAndWatch(
        args, waitMs, [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    CursorArrow();
    detail::rethrowPending();
    if (run.state == os::Watched::Running || (run.state == os::Watched::Ended && run.exitStatus == 0)) return true;
    MsgStop("Error initializing mail");
    return false;
}

}  // namespace gui
