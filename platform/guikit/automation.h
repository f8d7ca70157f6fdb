// Windows' application services as the kit reaches them: automation servers
// by their program name ("Word.Application", "com.sun.star.ServiceManager")
// and mail through Simple MAPI. Of these, this machine has the office suite's
// service manager (LibreOffice, see officeserver.cpp); the word processor
// does not answer (tests can stand a server in for a program name). Mail goes
// to the user's mail program through the desktop (xdg-email).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/value.h"

namespace gui {

// An automation server's object, bound late by member name: Invoke reads a
// property or calls a method, Set gives a property its value. A call the
// server refuses, once it has been reached, is a run-time error (sub-system
// "TOLEAUTO": general code 13 for a member the object does not have, 33 for
// an argument the server cannot take, 1 for any other refusal); when the
// error action returns, Invoke gives its answer.
class OleObject : public rt::Object {
public:
    std::string className() const override { return "TOLEAUTO"; }
    virtual rt::Value Invoke(const std::string& member, const rt::Args& args = {}) { return {}; }
    virtual void Set(const std::string& property, const rt::Value& value) {}
};
using OleObjectP = std::shared_ptr<OleObject>;

// The office suite's program name.
inline constexpr const char* kOfficeSuiteServer = "com.sun.star.ServiceManager";

// The server of a program name: attaches to a running instance, else starts
// one. nullptr when it is not available; a program name that failed once in
// the run is not tried again (it answers nullptr at once). The office suite
// is the program $TARVELON_SOFFICE (a path, or a name looked for on PATH;
// by default "soffice").
OleObjectP GetOleObject(const std::string& progId);
// How many times a program name was asked for, failed or not (for tests).
int oleRequests(const std::string& progId);
// For tests: a stand-in server for a program name (names compare without
// regard to case); an empty start removes it. Installing one forgets an
// earlier failure of that name.
void setOleServer(const std::string& progId, std::function<OleObjectP()> start);

// A message handed to the mail program through Simple MAPI.
struct MapiMessage {
    std::string subject, text;
    bool receipt = false;
    bool fromUser = true;                 // composed by the user in the mail program's dialog
    std::vector<std::string> recipients;
    std::vector<std::pair<std::string, std::string>> attachments;   // file (program path), name shown
};
// Hands the message to the user's mail program, Simple MAPI's part on this
// desktop: xdg-email opens its composer with the subject, the text, the
// recipients and the attachments (each under its own file name) filled in,
// and the user sends it from there, so the message is always composed by the
// user and asks for no receipt. The hand-off is waited for up to
// $TARVELON_MAIL_WAIT_MS milliseconds (default 10000) with the windows
// repainting: when xdg-email cannot start, or ends by then with a failure
// (no mail program it can run, or one that failed), the kit's stop box
// "Error initializing mail" shows and false comes back. A hand-off still
// running then has reached a mail program that stays in the foreground: true.
bool MapiSendMail(const MapiMessage& message);

}  // namespace gui
