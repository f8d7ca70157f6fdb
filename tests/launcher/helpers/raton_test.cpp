// The mouse position of a get as a text.
#include "launcher/helpers/raton.h"

#include <gtest/gtest.h>

#include "fixture.h"
#include "platform/runtime/routines.h"
#include "platform/runtime/vars.h"

using rt::Value;

// The cases show row and column each halved, with two decimals only when the half is fractional
// (11 gives 5.50, 41 gives 20.50, -3 gives -1.50, but 10 gives 5), and the flags copied unchanged,
// all joined by colons.
TEST(Raton, HalvesTheRowAndTheColumnAndWritesEachNumberAsTheRunTimeLayerDoes)
{
    testing_drive::strictRunTime();
    gui::TDialog::Options o;
    o.right = 200;
    o.bottom = 100;
    auto dlg = gui::TDialog::New(o);
    auto say = gui::TSay::New(dlg, "posición", {});
    struct Case { Value row, column, flags; const char* text; };
    const Case cases[] = {
        {Value(10), Value(20), Value(0), "5:10:0"},
        {Value(11), Value(20), Value(1), "5.50:10:1"},
        {Value(0), Value(41), Value(8), "0:20.50:8"},
        {Value(-3), Value(7), Value(2), "-1.50:3.50:2"},
    };
    for (const Case& c : cases) {
        // VF_VAR is emptied each round so the check below sees only what this call wrote.
        rt::setPublic("VF_VAR", Value(""));
        Value target("antes");
        // The same text must land both in the public VF_VAR and in the variable given by pointer,
        // replacing its "antes".
        RATON(c.row, c.column, c.flags, say, &target);
        EXPECT_EQ(rt::var("VF_VAR").text(), c.text);
        EXPECT_EQ(target.text(), c.text);
        // By name: the fifth argument is the caller's variable passed by reference.
        const rt::Action* raton = rt::findRoutine("RATON");
        ASSERT_NE(raton, nullptr);
        // The routine writes its result back into the fifth slot of the argument list.
        rt::Args args = {c.row, c.column, c.flags, Value::object(say), Value("antes")};
        (*raton)(args);
        EXPECT_EQ(args[4].text(), c.text);
        // Without a target or a control.
        rt::setPublic("VF_VAR", Value(""));
        // With no control and no target, VF_VAR is still filled.
        RATON(c.row, c.column, c.flags, nullptr, nullptr);
        EXPECT_EQ(rt::var("VF_VAR").text(), c.text);
    }
}
