// Windows' application services as the kit reaches them: automation servers
// by their program name ("Word.Application", "com.sun.star.ServiceManager")
// and mail through Simple MAPI. Of these, this machine has the office suite's
// service manager (LibreOffice, see officeserver.cpp); the word processor
// does not answer and mail cannot start. Tests can stand a server in for a
// program name.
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
// Sends through Simple MAPI. There is no MAPI here: the kit's stop box
// "Error initializing mail" shows and false comes back.
bool MapiSendMail(const MapiMessage& message);

}  // namespace gui
