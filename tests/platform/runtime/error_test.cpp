/*
 * Tests the runtime's error path. raise passes an error object to the installed error action and
 * returns its answer. protect runs a block, ends it at the first raise and hands the error to a
 * recovery callback. quit runs registered cleanups before the quit handler. The fixture clears the
 * error action and quit handler after each test, so no test sees another's handlers.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/runtime/error.h"

namespace {
rt::ErrorObject zeroDivision()
{
    rt::ErrorObject e;
    e.GENCODE = rt::EG_ZERODIV;
    e.DESCRIPTION = "Zero divisor";
    return e;
}
// An error action whose answer is always 42, so a raise made outside any protect is seen to reach
// it.
rt::Value answer42(rt::ErrorObject&) { return rt::Value(42); }

struct Error : ::testing::Test {
    void TearDown() override
    {
        rt::setErrorAction(nullptr);
        rt::setQuitHandler(nullptr);
    }
};
}  // namespace

TEST_F(Error, RaiseHandsTheErrorToTheActionAndReturnsItsAnswer)
{
    int seen = 0;
    auto previous = rt::setErrorAction([&](rt::ErrorObject& e) {
        seen = e.GENCODE;
        return rt::Value(0);
    });
    // setErrorAction returns the action it replaces, and none is installed when a test starts
    // because TearDown clears it.
    EXPECT_FALSE(previous);
    EXPECT_EQ(rt::raise(zeroDivision()).number(), 0);
    EXPECT_EQ(seen, rt::EG_ZERODIV);
}

TEST_F(Error, ProtectLeavesTheBlockAndRestoresThePreviousActionOnEveryPath)
{
    rt::setErrorAction(answer42);
    bool after = false, recovered = false;
    rt::protect([&] {
        rt::raise(zeroDivision());
        after = true;
    }, [&](const rt::ErrorObject& e) { recovered = e.GENCODE == rt::EG_ZERODIV; });
    EXPECT_FALSE(after);
    EXPECT_TRUE(recovered);
    // A raise after protect returns 42 again, which shows the action installed before protect is
    // back in place.
    EXPECT_EQ(rt::raise(zeroDivision()).number(), 42);

    // A block that raises nothing must never call the recovery callback.
    rt::protect([] {}, [](const rt::ErrorObject&) { FAIL(); });
    EXPECT_EQ(rt::raise(zeroDivision()).number(), 42);

    // A foreign exception passes through protect, here with no recovery callback, and still leaves
    // the earlier action restored.
    EXPECT_THROW(rt::protect([] { throw std::runtime_error("x"); }, nullptr), std::runtime_error);
    EXPECT_EQ(rt::raise(zeroDivision()).number(), 42);
}

TEST_F(Error, NestedProtectEndsOnlyTheInnerBlock)
{
    std::vector<std::string> trail;
    rt::protect([&] {
        // The inner protect takes the first raise, so the outer block goes on, and the second
        // raise ends the outer block before "never".
        rt::protect([&] { rt::raise(zeroDivision()); }, [&](const rt::ErrorObject&) { trail.push_back("inner"); });
        trail.push_back("outer goes on");
        rt::raise(zeroDivision());
        trail.push_back("never");
    }, [&](const rt::ErrorObject&) { trail.push_back("outer"); });
    EXPECT_EQ(trail, (std::vector<std::string>{"inner", "outer goes on", "outer"}));
}

TEST_F(Error, QuitRunsCleanupsInReverseOnceThenTheHandler)
{
    // With catchQuit in effect, quit throws QuitCalled carrying the exit code, which the test
    // catches instead of the process ending.
    rt::catchQuit();
    std::string order;
    rt::atQuit([&] { order += "1"; });
    rt::atQuit([&] { order += "2"; });
    try {
        rt::quit(3);
        FAIL();
    } catch (const rt::QuitCalled& q) {
        EXPECT_EQ(q.code, 3);
    }
    EXPECT_EQ(order, "21");
    // A second quit still throws, but cleanups that already ran are not run again.
    EXPECT_THROW(rt::quit(1), rt::QuitCalled);
    EXPECT_EQ(order, "21");
}

TEST_F(Error, WithoutAnActionRaisePrintsTheDescriptionAndEndsWithOne)
{
    // The death test runs in a child process; with no action and no quit handler, raise must print
    // the description and exit with code 1.
    EXPECT_EXIT({
        rt::setErrorAction(nullptr);
        rt::setQuitHandler(nullptr);
        rt::raise(zeroDivision());
    }, ::testing::ExitedWithCode(1), "Zero divisor");
}

TEST_F(Error, DivisionByZeroIsAnErrorWhoseAnswerIsTheResult)
{
    std::vector<rt::ErrorObject> seen;
    struct Case { rt::Value answer; double result; };
    // Each answer from the action becomes divide's result: 0 and 7 pass through, and false gives
    // 0.
    for (const auto& c : {Case{rt::Value(0), 0}, Case{rt::Value(7), 7}, Case{rt::Value(false), 0}}) {
        rt::setErrorAction([&](rt::ErrorObject& e) {
            seen.push_back(e);
            return c.answer;
        });
        EXPECT_EQ(rt::divide(rt::Value(5), rt::Value(0)).number(), c.result);
    }
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].GENCODE, rt::EG_ZERODIV);
    EXPECT_EQ(seen[0].OPERATION, "/");
    EXPECT_EQ(seen[0].ARGS.size(), 2u);
    EXPECT_EQ(rt::divide(rt::Value(9), rt::Value(3)).number(), 3);
    EXPECT_EQ(seen.size(), 3u) << "a division that can be made raises nothing";
}
