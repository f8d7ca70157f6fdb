// The dynamic value of the program: what a memory variable, an array element
// or an argument of a named routine holds.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace rt {

// Root of every object a value can hold (windows, fonts, connections, ...).
class Object {
public:
    virtual ~Object() = default;
    virtual std::string className() const { return "OBJECT"; }
};

// The classes of the objects the program has put into values, in the order
// of their first use.
std::vector<std::string> classesInUse();

class Value;
using Array = std::vector<Value>;
using Args = std::vector<Value>;
using Action = std::function<Value(Args&)>;

class Value {
public:
    enum class Type : std::uint8_t { Nil, Text, Number, Date, DateTime, Logical, Array, Object, Action };

    struct Num {
        double value = 0;
        int width = 10;   // width of the whole part, as the run-time layer keeps it
        int decimals = 0;
    };
    struct DateV { long jdn = 0; };        // Julian day number, 0 = empty date
    struct DateTimeV { double stamp = 0; }; // day number plus the elapsed fraction of the day

    Value() = default;
    Value(bool b) : v_(b) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(int n);
    Value(long n);
    Value(double n);

    static Value number(double n, int width, int decimals);
    static Value date(long jdn);
    static Value dateTime(double stamp);
    static Value array(std::size_t n);          // n nil elements
    static Value array(rt::Array elements);
    static Value object(std::shared_ptr<rt::Object> o);
    static Value action(rt::Action a);

    Type type() const;
    bool isNil() const { return type() == Type::Nil; }
    bool isText() const { return type() == Type::Text; }
    bool isNumber() const { return type() == Type::Number; }
    bool isDate() const { return type() == Type::Date; }
    bool isDateTime() const { return type() == Type::DateTime; }
    bool isLogical() const { return type() == Type::Logical; }
    bool isArray() const { return type() == Type::Array; }
    bool isObject() const { return type() == Type::Object; }
    bool isAction() const { return type() == Type::Action; }

    // Type letter as the run-time layer reports it: C N D T L A O B U.
    char typeLetter() const;

    // Accessors; each returns an empty value of its kind when the type differs.
    const std::string& text() const;
    double number() const;
    int width() const;
    int decimals() const;
    long date() const;
    double dateTime() const;
    bool logical() const;

    // Arrays are shared: copying a value copies the reference.
    std::shared_ptr<rt::Array> array() const;
    std::size_t len() const;                  // elements of an array, bytes of a text
    Value& at(std::size_t oneBased);          // array element, 1-based; throws std::out_of_range
    const Value& at(std::size_t oneBased) const;

    std::shared_ptr<rt::Object> object() const;
    template <class T> std::shared_ptr<T> as() const { return std::dynamic_pointer_cast<T>(objectRef()); }

    Value call(Args args = {}) const;         // an action; nil for anything else
    const rt::Action* actionPtr() const;

private:
    const std::shared_ptr<rt::Object>& objectRef() const;   // an empty pointer when it holds no object
    rt::Array* arrayPtr() const;                             // nullptr when it holds no array

    std::variant<std::monostate, std::string, Num, DateV, DateTimeV, bool,
                 std::shared_ptr<rt::Array>, std::shared_ptr<rt::Object>, std::shared_ptr<rt::Action>>
        v_;
};

}  // namespace rt
