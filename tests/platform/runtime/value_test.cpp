/*
 * Tests rt::Value, the runtime's tagged value. It covers numbers that carry a display width and
 * decimals, one-letter type codes, empty results from accessors of the wrong kind, shared
 * one-based arrays, callable actions and objects.
 */
#include <gtest/gtest.h>

#include "platform/runtime/value.h"

using rt::Value;

TEST(Value, NumbersCarryWholeWidthAndDecimals)
{
    struct Case { Value v; double n; int width; int decimals; };
    // Integers and whole doubles get width 10 and no decimals, while 2.5 gets two decimals.
    // Value::number sets both explicitly.
    for (const auto& c : {Case{Value(7), 7, 10, 0}, Case{Value(-3L), -3, 10, 0}, Case{Value(2.0), 2, 10, 0},
                          Case{Value(2.5), 2.5, 10, 2}, Case{Value::number(1.125, 4, 3), 1.125, 4, 3}}) {
        EXPECT_EQ(c.v.typeLetter(), 'N');
        EXPECT_EQ(c.v.number(), c.n);
        EXPECT_EQ(c.v.width(), c.width) << c.n;
        EXPECT_EQ(c.v.decimals(), c.decimals) << c.n;
    }
}

TEST(Value, TypeLettersAndEmptyAccessorsOfOtherKinds)
{
    struct Case { Value v; char letter; };
    for (const auto& c : {Case{Value(), 'U'}, Case{Value("x"), 'C'}, Case{Value(1), 'N'}, Case{Value::date(2451545), 'D'},
                          Case{Value::dateTime(2451545.5), 'T'}, Case{Value(true), 'L'}, Case{Value::array(2), 'A'},
                          Case{Value::object(std::make_shared<rt::Object>()), 'O'},
                          Case{Value::action([](rt::Args&) { return Value(); }), 'B'}})
        EXPECT_EQ(c.v.typeLetter(), c.letter);
    // Accessors for another kind return that kind's empty value (empty text, false, zero or null)
    // instead of throwing.
    Value n(5);
    EXPECT_EQ(n.text(), "");
    EXPECT_FALSE(n.logical());
    EXPECT_EQ(n.date(), 0);
    EXPECT_EQ(n.array(), nullptr);
    EXPECT_EQ(Value("abc").number(), 0);
}

TEST(Value, ArraysAreSharedAndOneBased)
{
    Value a = Value::array({Value(1), Value("b")});
    // Copying a Value shares the array, so a write through b is seen through a.
    Value b = a;
    b.at(2) = Value("changed");
    EXPECT_EQ(a.at(2).text(), "changed");
    EXPECT_EQ(a.len(), 2u);
    EXPECT_EQ(a.at(1).number(), 1);
    // Indexes run from 1 to len(). Index 0, an index past the end and indexing a non-array all
    // throw std::out_of_range.
    EXPECT_THROW(a.at(0), std::out_of_range);
    EXPECT_THROW(a.at(3), std::out_of_range);
    EXPECT_THROW(Value("x").at(1), std::out_of_range);
}

TEST(Value, ActionsAreCalledWithTheirArgumentsAndOthersGiveNil)
{
    Value add = Value::action([](rt::Args& a) { return Value(a.at(0).number() + a.at(1).number()); });
    EXPECT_EQ(add.call({Value(2), Value(3)}).number(), 5);
    // Calling a non-action returns nil rather than failing, and actionPtr is null.
    EXPECT_TRUE(Value("x").call().isNil());
    EXPECT_EQ(Value("x").actionPtr(), nullptr);
}

TEST(Value, ObjectsAreCastToTheirClass)
{
    struct Font : rt::Object {
        std::string className() const override { return "TFONT"; }
    };
    Value v = Value::object(std::make_shared<Font>());
    ASSERT_NE(v.as<Font>(), nullptr);
    EXPECT_EQ(v.object()->className(), "TFONT");
    // Wrapping a null object pointer gives nil, not an object value.
    EXPECT_TRUE(Value::object(nullptr).isNil());
}
