// The office suite's service manager as the kit's automation server, over
// the real suite of this machine: whether it answers, late-bound calls on
// its objects, the run-time errors of refused calls, and that no process of
// the suite or of its helper outlives the objects (or the program) holding it.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "office_suite.h"
#include "platform/guikit/automation.h"
#include "platform/guikit/guikit.h"
#include "platform/runtime/error.h"
#include "platform/runtime/text.h"

using officetest::OfficeRoom;
using rt::Value;

namespace {

constexpr const char* kSuite = gui::kOfficeSuiteServer;

// The suite is the program $TARVELON_SOFFICE while it stands, and the name
// is asked for afresh (its earlier failure forgotten).
struct SuiteProgram {
    explicit SuiteProgram(const std::string& program)
    {
        ::setenv("TARVELON_SOFFICE", program.c_str(), 1);
        gui::setOleServer(kSuite, nullptr);
    }
    ~SuiteProgram()
    {
        ::unsetenv("TARVELON_SOFFICE");
        gui::setOleServer(kSuite, nullptr);
    }
};

gui::OleObjectP objectOf(const gui::OleObjectP& o, const std::string& member, const rt::Args& args = {})
{
    return o->Invoke(member, args).as<gui::OleObject>();
}

// A property value structure of the suite.
Value property(const gui::OleObjectP& manager, const std::string& name, const Value& value)
{
    auto p = objectOf(manager, "Bridge_GetStruct", {Value("com.sun.star.beans.PropertyValue")});
    p->Set("Name", Value(name));
    p->Set("Value", value);
    return Value::object(p);
}

// The error that ended body, if one did.
std::optional<rt::ErrorObject> errorOf(const std::function<void()>& body)
{
    std::optional<rt::ErrorObject> error;
    rt::protect(body, [&](const rt::ErrorObject& e) { error = e; });
    return error;
}

}  // namespace

TEST(OfficeServer, ASuiteMissingOrEndingAtItsStartIsNotAvailableAndNotTriedAgainInTheRun)
{
    gui::init();
    struct Case { const char* program; };
    for (auto c : {Case{"/nonexistent/soffice"}, Case{"no-such-office-suite"}, Case{"/bin/false"}}) {
        OfficeRoom room;
        SuiteProgram suite(c.program);
        EXPECT_EQ(gui::GetOleObject(kSuite), nullptr) << c.program;
        // The real suite is there now, but the name failed in this run.
        ::setenv("TARVELON_SOFFICE", "soffice", 1);
        const int asked = gui::oleRequests(kSuite);
        EXPECT_EQ(gui::GetOleObject(kSuite), nullptr) << c.program;
        EXPECT_EQ(gui::oleRequests(kSuite), asked + 1);
        EXPECT_EQ(room.leftovers(), std::vector<std::string>{}) << c.program;
    }
}

TEST(OfficeServer, ItsObjectsAreBoundLateTextsKeepTheirAccentsAndRefusedCallsAreRunTimeErrors)
{
    gui::init();
    OfficeRoom room;
    SuiteProgram suite("soffice");
    {
        const gui::OleObjectP manager = gui::GetOleObject(kSuite);
        ASSERT_NE(manager, nullptr);
        const auto desktop = objectOf(manager, "createInstance", {Value("com.sun.star.frame.Desktop")});
        ASSERT_NE(desktop, nullptr);
        const auto document = objectOf(desktop, "loadComponentFromURL",
                                       {Value("private:factory/swriter"), Value("_blank"), Value(0),
                                        Value::array({property(manager, "Hidden", Value(true))})});
        ASSERT_NE(document, nullptr);
        // A text of the program (Windows-1252) goes in and comes back as it was.
        const auto text = objectOf(document, "getText");
        const std::string words = rt::W("Compañía número 1: ¿ año ?");
        text->Invoke("setString", {Value(words)});
        EXPECT_EQ(text->Invoke("getString").text(), words);
        // A property read and written; a structure made and read.
        const auto styles = objectOf(objectOf(document, "getStyleFamilies"), "getByName", {Value("PageStyles")});
        const auto style = objectOf(styles, "getByName", {Value("Standard")});
        style->Set("LeftMargin", Value(0));
        EXPECT_EQ(style->Invoke("LeftMargin").number(), 0);
        EXPECT_GT(style->Invoke("Width").number(), 10000);   // hundredths of a millimetre
        const auto size = objectOf(manager, "Bridge_GetStruct", {Value("com.sun.star.awt.Size")});
        size->Set("Width", Value(1234));
        EXPECT_EQ(size->Invoke("Width").number(), 1234);
        // A sequence of structures comes back as an array of objects.
        const Value printer = document->Invoke("Printer");
        ASSERT_TRUE(printer.isArray());
        ASSERT_GT(printer.len(), 0u);
        EXPECT_EQ(printer.at(1).as<gui::OleObject>()->Invoke("Name").text(), "Name");

        struct Refusal { gui::OleObjectP object; std::string member; rt::Args args; int gencode; const char* says; };
        for (const auto& r : {Refusal{style, "noSuchMember", {}, rt::EG_NOMETHOD, "noSuchMember"},
                              Refusal{styles, "getByName", {Value("No such style")}, rt::EG_ARG, "NoSuchElementException"},
                              Refusal{style, "Width", {Value(1)}, rt::EG_NOMETHOD, "not a method"}}) {
            const auto error = errorOf([&] { r.object->Invoke(r.member, r.args); });
            ASSERT_TRUE(error) << r.member;
            EXPECT_EQ(error->SUBSYSTEM, "TOLEAUTO");
            EXPECT_EQ(error->GENCODE, r.gencode) << r.member;
            EXPECT_EQ(error->OPERATION, r.member);
            EXPECT_NE(error->DESCRIPTION.find(r.says), std::string::npos) << error->DESCRIPTION;
        }
        // A property the object does not have, written.
        const auto set = errorOf([&] { style->Set("NoSuchProperty", Value(1)); });
        ASSERT_TRUE(set);
        EXPECT_EQ(set->OPERATION, "NoSuchProperty");
        // An error action that returns gives the call its answer.
        const rt::ErrorAction before = rt::setErrorAction([](rt::ErrorObject&) { return Value("default"); });
        EXPECT_EQ(style->Invoke("noSuchMember").text(), "default");
        rt::setErrorAction(before);
        // The objects still answer after the refusals.
        EXPECT_EQ(text->Invoke("getString").text(), words);
        document->Invoke("close", {Value(true)});
        desktop->Invoke("terminate");
    }
    EXPECT_EQ(room.leftovers(), std::vector<std::string>{});
}

TEST(OfficeServer, WhileTheProgramHoldsAnObjectTheSameSuiteAnswersAndItEndsWithTheLast)
{
    gui::init();
    OfficeRoom room;
    SuiteProgram suite("soffice");
    gui::OleObjectP desktop;
    {
        const gui::OleObjectP first = gui::GetOleObject(kSuite);
        ASSERT_NE(first, nullptr);
        desktop = objectOf(first, "createInstance", {Value("com.sun.star.frame.Desktop")});
    }
    // Only the desktop is held: the suite still runs, and is the one attached to.
    EXPECT_EQ(room.profiles(), 1);
    gui::OleObjectP second = gui::GetOleObject(kSuite);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(room.profiles(), 1);
    EXPECT_NE(objectOf(second, "createInstance", {Value("com.sun.star.frame.Desktop")}), nullptr);
    // Letting go of everything, without terminating the suite, ends it.
    desktop.reset();
    EXPECT_EQ(room.profiles(), 1);
    second.reset();
    EXPECT_EQ(room.leftovers(), std::vector<std::string>{});
}

TEST(OfficeServer, AProgramThatEndsHoldingTheSuiteLeavesNoSuiteBehind)
{
    OfficeRoom room;
    for (const char* how : {"quit", "killed"}) {
        int status = -1;
        const std::string said = ostest::runProgram({OFFICE_HOLDER, how}, &status);
        EXPECT_EQ(said, "held\n") << how;
        // The helper sees its program go and ends the suite.
        std::vector<std::string> left = room.leftovers();
        for (int i = 0; i < 600 && !left.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            left = room.leftovers();
        }
        EXPECT_EQ(left, std::vector<std::string>{}) << how;
    }
}
