/*
 * Tests the runtime's variable table and call frames. Publics live until released. Privates belong
 * to a frame opened by FrameGuard or ROUTINE() and vanish when it closes, and the newest visible
 * private hides older ones and the public. Names are matched without case. Frames also expose
 * routine name, module, line, their privates and the parameters passed to ROUTINE. Typed handles
 * (rt::Var, rt::VarRef) reach the same variables as the by-name functions.
 */
#include <gtest/gtest.h>

#include "platform/runtime/error.h"
#include "platform/runtime/vars.h"

namespace {

struct Vars : ::testing::Test {
    // The table and the error action are process-wide, so each test starts and ends with them
    // cleared to keep tests independent.
    void SetUp() override { rt::releaseAll(); }
    void TearDown() override
    {
        rt::releaseAll();
        rt::setErrorAction(nullptr);
    }
};

std::string innerSees;
// ROUTINE() opens a frame for this function, so the private created here hides the caller's one
// only until inner returns.
void inner()
{
    ROUTINE();
    rt::createPrivate("cNombre", "inner");
    innerSees = rt::var("CNOMBRE").text();
}

}  // namespace

TEST_F(Vars, PrivateLookupFindsMostRecentAndVanishesOnReturn)
{
    rt::setPublic("cNombre", "public");
    {
        rt::FrameGuard outer("OUTER", "test", 1);
        rt::createPrivate("CNOMBRE", "outer");
        EXPECT_EQ(rt::var("cnombre").text(), "outer");
        inner();
        EXPECT_EQ(innerSees, "inner");
        EXPECT_EQ(rt::var("cNombre").text(), "outer");
    }
    EXPECT_EQ(rt::var("CNOMBRE").text(), "public");
}

TEST_F(Vars, AVariableFoundOnceIsTheOneItsNameFindsThroughCreationsAndReleases)
{
    // A VarRef looks the name up by itself. Each call to sees checks that it agrees with a fresh
    // findVar, and -1 stands for no variable.
    rt::VarRef ref("NREN");
    auto sees = [&] {
        const rt::Value* v = ref.get();
        EXPECT_EQ(v, rt::findVar("NREN"));
        return v ? v->number() : -1;
    };
    EXPECT_EQ(sees(), -1) << "none yet";
    rt::setPublic("nRen", 1);
    EXPECT_EQ(sees(), 1);
    rt::setPublic("NREN", 2);                        // the same variable, a new value
    EXPECT_EQ(sees(), 2);
    // Adding 200 more publics makes the table grow. The reference must still find NREN, not stale
    // storage.
    for (int k = 0; k < 200; ++k) rt::setPublic("V" + std::to_string(k), k);   // the table grows around it
    EXPECT_EQ(sees(), 2);
    {
        rt::FrameGuard f("R", "test", 1);
        rt::createPrivate("nren", 3);                // a private hides the public
        EXPECT_EQ(sees(), 3);
        rt::FrameGuard g("S", "test", 2);
        rt::createPrivate("NREN", 4);                // and a newer one the older
        EXPECT_EQ(sees(), 4);
    }
    EXPECT_EQ(sees(), 2) << "the privates gone with their frames";
    rt::releasePublic("NREN");
    EXPECT_EQ(sees(), -1);
    rt::setPublic("NREN", 5);
    EXPECT_EQ(sees(), 5);
    rt::releaseAll();
    EXPECT_EQ(sees(), -1);
}

TEST_F(Vars, CreatedWithoutValueHoldsFalseAndAssignmentCreatesPrivate)
{
    {
        rt::FrameGuard f("R", "test", 1);
        // Declared without a value, a public holds logical false.
        rt::setPublic("lFlag");
        ASSERT_TRUE(rt::var("LFLAG").isLogical());
        EXPECT_FALSE(rt::var("LFLAG").logical());
        rt::assignVar("lFlag", true);       // visible: replaced
        // assignVar replaces a visible variable. For an unknown name it creates a private of the
        // current frame, so NNUEVO is gone after the frame closes while LFLAG keeps true.
        rt::assignVar("nNuevo", 3);         // not visible: private of this frame
        EXPECT_TRUE(rt::var("LFLAG").logical());
        EXPECT_EQ(rt::var("NNUEVO").number(), 3);
    }
    EXPECT_TRUE(rt::var("LFLAG").logical());
    EXPECT_FALSE(rt::varExists("NNUEVO"));
}

TEST_F(Vars, PrivateCreatedInCallersFrameLivesUntilCallerReturns)
{
    rt::FrameGuard caller("CALLER", "test", 1);
    {
        rt::FrameGuard callee("CALLEE", "test", 2);
        // The private is created in the caller's frame, not the callee's, so it outlives the
        // callee's FrameGuard.
        rt::createPrivateIn(callee.frame.caller, "X", 1);
    }
    EXPECT_EQ(rt::var("X").number(), 1);
}

TEST_F(Vars, MissingVariableRaisesUndefinedVariable)
{
    rt::ErrorObject seen;
    rt::setErrorAction([&](rt::ErrorObject& e) {
        seen = e;
        return rt::Value(99);
    });
    // The error action's return, 99, stands in for the missing variable's value.
    EXPECT_EQ(rt::var("nada").number(), 99);
    EXPECT_EQ(seen.GENCODE, rt::EG_NOVAR);
    EXPECT_EQ(seen.SUBCODE, 1003);
    EXPECT_EQ(seen.SUBSYSTEM, "BASE");
    EXPECT_EQ(seen.DESCRIPTION, "Variable does not exist");
    EXPECT_EQ(seen.OPERATION, "NADA");
}

TEST_F(Vars, VisibleNamesAscendingWithoutDuplicatesAndReleaseAll)
{
    rt::FrameGuard f("R", "test", 1);
    rt::setPublic("b");
    rt::setPublic("A");
    rt::createPrivate("b");
    rt::createPrivate("C");
    // B is both public and private but is listed once. Names come back uppercase and sorted.
    EXPECT_EQ(rt::visibleNames(), (std::vector<std::string>{"A", "B", "C"}));
    rt::releasePublic("a");
    EXPECT_FALSE(rt::varExists("A"));
    rt::releaseAll();
    EXPECT_TRUE(rt::visibleNames().empty());
}

TEST_F(Vars, CallStackInnermostFirstAndRoutineActive)
{
    // No frame is open before the first guard.
    EXPECT_EQ(rt::currentFrame(), nullptr);
    rt::FrameGuard a("MAIN", "menu.cpp", 10);
    rt::FrameGuard b("ErrorDialog", "errsys.cpp", 20);
    auto stack = rt::callStack();
    ASSERT_EQ(stack.size(), 2u);
    EXPECT_STREQ(stack[0]->routine, "ErrorDialog");
    EXPECT_EQ(stack[1]->line, 10);
    EXPECT_TRUE(rt::routineActive("ERRORDIALOG"));
    EXPECT_FALSE(rt::routineActive("COPISEGU"));
}

TEST_F(Vars, FramesByLevelGiveRoutineModuleLineAndTheirPrivates)
{
    struct Inner {
        static void run(std::vector<std::string>& out)
        {
            ROUTINE();
            rt::createPrivate("X_UNO", rt::Value(1));
            // Level 0 is run itself, named by ROUTINE from the function name. procLine is only
            // checked to be positive.
            out.push_back(rt::procName(0) + "|" + rt::procModule(0) + "|" + std::to_string(rt::procLine(0) > 0));
            out.push_back(rt::procName(1));
            // A level beyond the stack gives an empty name, as frameAt gives null for level 50
            // below.
            out.push_back(rt::procName(5));
            const auto privates = rt::framePrivates(rt::frameAt(0));
            out.push_back(privates.size() == 1 ? privates[0].first + "=" + std::to_string(privates[0].second.number())
                                               : "?");
        }
    };
    ROUTINE();
    std::vector<std::string> out;
    Inner::run(out);
    // The privates line prints the number with std::to_string, hence six decimals.
    EXPECT_EQ(out, (std::vector<std::string>{"run|vars_test.cpp|1", "TestBody", "", "X_UNO=1.000000"}));
    EXPECT_EQ(rt::frameAt(50), nullptr);
}

namespace {

class Thing : public rt::Object {
public:
    std::string className() const override { return "TTHING"; }
};
struct Plain {
    int n = 0;
};

// What a routine's frame shows of each parameter, as "type letter:text".
std::vector<std::string> shownParams(const rt::Frame* frame)
{
    // Numbers use std::to_string, arrays their length, objects their class name or "null" and
    // logicals T or F. Any other kind shows an empty text after its letter.
    std::vector<std::string> out;
    for (const rt::Value& v : rt::frameParams(frame)) {
        std::string text;
        if (v.isText()) text = v.text();
        else if (v.isNumber()) text = std::to_string(v.number());
        else if (v.isArray()) text = std::to_string(v.len());
        else if (v.type() == rt::Value::Type::Object) text = v.object() ? v.object()->className() : "null";
        else if (v.type() == rt::Value::Type::Logical) text = v.logical() ? "T" : "F";
        out.push_back(std::string(1, v.typeLetter()) + ":" + text);
    }
    return out;
}

std::vector<std::string> seenInside;
void withParams(const std::string& cKey, int nCount, double nAmount, bool lFlag, const rt::Value& aRow,
                const std::vector<int>& aCols, const std::shared_ptr<Thing>& oThing, const Thing& oRef,
                const Plain& plain, const char* cName, const rt::ErrorObject& e)
{
    // ROUTINE records these arguments in the frame. The test below expects a std::vector as an
    // array, a pointer or reference to an Object as that object, a struct of no known kind as nil,
    // a C string as text and the error object as class ERROR.
    ROUTINE(cKey, nCount, nAmount, lFlag, aRow, aCols, oThing, oRef, plain, cName, e);
    seenInside = shownParams(rt::frameAt(0));
}

}  // namespace

// An interface of an object, as a routine may take it.
class Face {
public:
    virtual ~Face() = default;
};
class FacedThing : public Thing, public Face {};

void withOtherParams(std::optional<double> nSome, std::optional<double> nNone, bool* lByAddress, int* nNoAddress,
                     const Face& oFace, const std::function<void()>& bDo, const std::function<int(int)>& bWith,
                     const std::shared_ptr<Thing>& oNone)
{
    // The expected result is an engaged optional as a number and an empty one as nil. The bool
    // pointer shows its pointee, the null int pointer shows nil, the interface reference shows the
    // class of the object passed, each std::function is an action, and the null shared_ptr is nil.
    ROUTINE(nSome, nNone, lByAddress, nNoAddress, oFace, bDo, bWith, oNone);
    seenInside = shownParams(rt::frameAt(0));
    *lByAddress = false;
    // After writing through the pointer, the frame shows L:F. The parameter is read through the
    // address each time, not copied when the frame was made.
    seenInside.push_back("then " + shownParams(rt::frameAt(0))[2]);
    const std::vector<rt::Value> values = rt::frameParams(rt::frameAt(0));
    // Calling the stored action runs the caller's lambda. The one-argument callable, called with
    // none, is expected to return nil.
    values[5].call();
    seenInside.push_back("called " + std::to_string(values[6].call().isNil()));
}

TEST_F(Vars, OptionalAddressedInterfaceAndCallableParametersShowWhatTheyHold)
{
    bool flag = true;
    int calls = 0;
    const FacedThing faced;
    withOtherParams(3, std::nullopt, &flag, nullptr, faced, [&calls] { ++calls; }, [](int n) { return n; }, nullptr);
    EXPECT_EQ(seenInside, (std::vector<std::string>{"N:3.000000", "U:", "L:T", "U:", "O:TTHING", "B:", "B:", "U:",
                                                    "then L:F", "called 1"}));
    EXPECT_EQ(calls, 1) << "a callable without parameters is called through its value";
}

TEST_F(Vars, AFrameShowsItsRoutinesParametersInOrderAsValues)
{
    // This frame is the test's own and gets no parameters, which the check after the call relies
    // on.
    ROUTINE();
    const Thing thing;
    rt::ErrorObject e;
    withParams("CLAVE", 7, 2.5, true, rt::Value::array({rt::Value(1), rt::Value(2)}), {4, 5, 6},
               std::make_shared<Thing>(), thing, Plain{}, "uno", e);
    EXPECT_EQ(seenInside, (std::vector<std::string>{"C:CLAVE", "N:7.000000", "N:2.500000", "L:T", "A:2", "A:3",
                                                    "O:TTHING", "O:TTHING", "U:", "C:uno", "O:ERROR"}));
    EXPECT_TRUE(rt::frameParams(rt::frameAt(0)).empty()) << "a routine without parameters shows none";
    EXPECT_TRUE(rt::frameParams(nullptr).empty());
}

namespace {
// Each handle only names a variable and holds no value, so it can be constexpr. Reads and writes
// go to the shared table at call time.
constexpr rt::Var<std::string> kName{"CNOMBRE"};
constexpr rt::Var<double> kAmount{"NIMPORTE"};
constexpr rt::Var<bool> kDone{"LLISTO"};
constexpr rt::Var<std::shared_ptr<rt::Object>> kObject{"OCOSA"};
}  // namespace

// A typed handle reads the same variable the by-name functions do, gives its
// type's empty value for a missing variable or one of another type, and
// writes where they write: set() the visible variable (a private when none),
// declare() the public one underneath a private, declarePrivate() a private
// of the current frame that hides the public one until the frame returns.
TEST_F(Vars, TypedHandleReadsAndWritesTheVisibleVariable)
{
    EXPECT_EQ(kName.get(), "");
    EXPECT_EQ(kAmount.get(), 0);
    EXPECT_FALSE(kDone.get());
    EXPECT_EQ(kObject.get(), nullptr);
    EXPECT_FALSE(kName.exists());

    kName.declare("público");
    kAmount.declare(12.5);
    kDone.declare(true);
    EXPECT_EQ(rt::textVar("cNombre"), "público");
    EXPECT_EQ(rt::var("NIMPORTE").number(), 12.5);
    EXPECT_TRUE(rt::var("LLISTO").logical());

    // Overwriting the variable with text makes the number handle read 0, its type's empty value.
    rt::setPublic("NIMPORTE", "no es número");
    EXPECT_EQ(kAmount.get(), 0);
    kDone.declare();
    EXPECT_FALSE(kDone.get());
    EXPECT_TRUE(kDone.exists());

    {
        ROUTINE();
        kName.declarePrivate("privado");
        EXPECT_EQ(rt::textVar("CNOMBRE"), "privado");
        kName.set("cambiado");
        EXPECT_EQ(kName.get(), "cambiado");
        // declare writes the public hidden under the private, so the handle still reads the
        // private until the frame closes.
        kName.declare("público 2");
        EXPECT_EQ(kName.get(), "cambiado");
    }
    EXPECT_EQ(kName.get(), "público 2");

    {
        ROUTINE();
        // set on a name with no variable creates a private of this frame holding nil, which
        // disappears with the frame.
        kObject.set(nullptr);   // no such variable: a private of this frame
        EXPECT_TRUE(kObject.exists());
        EXPECT_TRUE(kObject.value().isNil());
    }
    EXPECT_FALSE(kObject.exists());
    kName.release();
    EXPECT_EQ(kName.find(), nullptr);
}
