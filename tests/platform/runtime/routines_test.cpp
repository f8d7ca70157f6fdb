/*
 * Tests the routine table, where functions are registered by name and found or called regardless
 * of letter case. A call to an unknown name is routed to the installed error action.
 */
#include <gtest/gtest.h>

#include "platform/runtime/error.h"
#include "platform/runtime/routines.h"

namespace {
// A registrar at namespace scope runs during static initialisation, so the routine is registered
// before any test body looks it up.
rt::RoutineRegistrar twice("Repo_Doble", [](rt::Args& a) { return rt::Value(a.at(0).number() * 2); });
}

TEST(Routines, RegisteredAtStartAndCalledByNameWithoutCase)
{
    ASSERT_NE(rt::findRoutine("REPO_DOBLE"), nullptr);
    EXPECT_EQ(rt::callRoutine("repo_doble", {rt::Value(21)}).number(), 42);
}

TEST(Routines, UnknownNameRaisesUndefinedFunction)
{
    rt::ErrorObject seen;
    // The action's return value replaces the failed call's result, which is why the call below
    // yields "sustituto".
    rt::setErrorAction([&](rt::ErrorObject& e) {
        seen = e;
        return rt::Value("sustituto");
    });
    EXPECT_EQ(rt::callRoutine("NoExiste", {rt::Value(1)}).text(), "sustituto");
    EXPECT_EQ(seen.GENCODE, rt::EG_NOFUNC);
    EXPECT_EQ(seen.SUBCODE, 1001);
    EXPECT_EQ(seen.DESCRIPTION, "Undefined function");
    EXPECT_EQ(seen.OPERATION, "NOEXISTE");
    EXPECT_EQ(seen.ARGS.size(), 1u);
    // The action is global state and is cleared so later tests see the default handling.
    rt::setErrorAction(nullptr);
}
