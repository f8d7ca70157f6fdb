/*
 * Builds and reads the program's dynamic value, a std::variant whose alternatives follow the order
 * of Type. Constructors and factories fill one alternative, and each accessor reads its own,
 * falling back to an empty value of its kind, so reading the wrong type never throws. Arrays,
 * objects and actions are held through shared pointers, so copies of a value share them. Wrapping
 * an object also records its class name in a program-wide list that classesInUse returns.
 */
#include "platform/runtime/value.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace rt {

namespace {
// Returned by reference from text() for non-text values, so the reference it gives stays valid
// after the call.
const std::string kEmptyText;
}

Value::Value(int n) : v_(Num{static_cast<double>(n), 10, 0}) {}
Value::Value(long n) : v_(Num{static_cast<double>(n), 10, 0}) {}
// Integral finite numbers get 0 decimals and all others 2: 3.0 gives decimals 0, while 3.5,
// infinity and NaN give 2.
Value::Value(double n) : v_(Num{n, 10, (std::isfinite(n) && n == std::floor(n)) ? 0 : 2}) {}

Value Value::number(double n, int width, int decimals)
{
    Value r;
    r.v_ = Num{n, width, decimals};
    return r;
}

Value Value::date(long jdn)
{
    Value r;
    r.v_ = DateV{jdn};
    return r;
}

Value Value::dateTime(double stamp)
{
    Value r;
    r.v_ = DateTimeV{stamp};
    return r;
}

Value Value::array(std::size_t n)
{
    Value r;
    r.v_ = std::make_shared<rt::Array>(n);
    return r;
}

Value Value::array(rt::Array elements)
{
    Value r;
    r.v_ = std::make_shared<rt::Array>(std::move(elements));
    return r;
}

namespace {
// A function-local static, filled only by Value::object, holding each class name once in order of
// first use; classesInUse hands out a copy.
std::vector<std::string>& classList()
{
    static std::vector<std::string> names;
    return names;
}
}  // namespace

std::vector<std::string> classesInUse() { return classList(); }

Value Value::object(std::shared_ptr<rt::Object> o)
{
    Value r;
    // A null object leaves the value nil and records no class name.
    if (o) {
        auto& names = classList();
        const std::string name = o->className();
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
        r.v_ = std::move(o);
    }
    return r;
}

Value Value::action(rt::Action a)
{
    Value r;
    // An empty callable also leaves the value nil, so call() on it gives nil.
    if (a) r.v_ = std::make_shared<rt::Action>(std::move(a));
    return r;
}

Value::Type Value::type() const
{
    // The variant's alternatives are declared in the order of Type.
    return static_cast<Type>(v_.index());
}

char Value::typeLetter() const
{
    switch (type()) {
    case Type::Nil: return 'U';
    case Type::Text: return 'C';
    case Type::Number: return 'N';
    case Type::Date: return 'D';
    case Type::DateTime: return 'T';
    case Type::Logical: return 'L';
    case Type::Array: return 'A';
    case Type::Object: return 'O';
    case Type::Action: return 'B';
    }
    // Reached only for a Type outside the listed enumerators.
    return 'U';
}

const std::string& Value::text() const
{
    if (auto p = std::get_if<std::string>(&v_)) return *p;
    return kEmptyText;
}

double Value::number() const
{
    if (auto p = std::get_if<Num>(&v_)) return p->value;
    return 0;
}

int Value::width() const
{
    if (auto p = std::get_if<Num>(&v_)) return p->width;
    return 0;
}

int Value::decimals() const
{
    if (auto p = std::get_if<Num>(&v_)) return p->decimals;
    return 0;
}

long Value::date() const
{
    if (auto p = std::get_if<DateV>(&v_)) return p->jdn;
    return 0;
}

double Value::dateTime() const
{
    if (auto p = std::get_if<DateTimeV>(&v_)) return p->stamp;
    return 0;
}

bool Value::logical() const
{
    if (auto p = std::get_if<bool>(&v_)) return *p;
    return false;
}

std::shared_ptr<rt::Array> Value::array() const
{
    if (auto p = std::get_if<std::shared_ptr<rt::Array>>(&v_)) return *p;
    return nullptr;
}

std::size_t Value::len() const
{
    if (auto p = std::get_if<std::string>(&v_)) return p->size();
    if (auto p = std::get_if<std::shared_ptr<rt::Array>>(&v_)) return (*p)->size();
    return 0;
}

// The array and the object are reached without taking a share of them.
rt::Array* Value::arrayPtr() const
{
    auto p = std::get_if<std::shared_ptr<rt::Array>>(&v_);
    return p ? p->get() : nullptr;
}

Value& Value::at(std::size_t oneBased)
{
    rt::Array* a = arrayPtr();
    // Index 0 and anything past the size throw, as does a value holding no array: with three
    // elements, at(3) is slot 2 and at(4) throws.
    if (!a || oneBased == 0 || oneBased > a->size()) throw std::out_of_range("array index");
    return (*a)[oneBased - 1];
}

const Value& Value::at(std::size_t oneBased) const
{
    const rt::Array* a = arrayPtr();
    if (!a || oneBased == 0 || oneBased > a->size()) throw std::out_of_range("array index");
    return (*a)[oneBased - 1];
}

const std::shared_ptr<rt::Object>& Value::objectRef() const
{
    // A static empty pointer, so the reference returned outlives the call when no object is held.
    static const std::shared_ptr<rt::Object> none;
    auto p = std::get_if<std::shared_ptr<rt::Object>>(&v_);
    return p ? *p : none;
}

std::shared_ptr<rt::Object> Value::object() const
{
    if (auto p = std::get_if<std::shared_ptr<rt::Object>>(&v_)) return *p;
    return nullptr;
}

Value Value::call(Args args) const
{
    // args is this call's own copy, so changes the action makes to its Args& never reach the
    // caller's vector.
    if (auto a = actionPtr()) return (*a)(args);
    return Value();
}

const rt::Action* Value::actionPtr() const
{
    if (auto p = std::get_if<std::shared_ptr<rt::Action>>(&v_)) return p->get();
    return nullptr;
}

}  // namespace rt
