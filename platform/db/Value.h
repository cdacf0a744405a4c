#pragma once
// One field value as a recordset gives it: Null, a whole number, a real number, a text
// or a blob. Conversions follow what the programs expect of a Jet field: a Null text
// reads as "" only through textOrEmpty(); a Null number or flag is an error.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform::db {

class Value {
public:
    using Blob = std::vector<uint8_t>;
    using Storage = std::variant<std::monostate, int64_t, double, std::string, Blob>;

    Value() = default;
    Value(std::nullptr_t) { }
    Value(bool b)
        : v_(int64_t { b ? 1 : 0 })
    {
    }
    Value(int i)
        : v_(int64_t { i })
    {
    }
    Value(long i)
        : v_(int64_t { i })
    {
    }
    Value(long long i)
        : v_(int64_t { i })
    {
    }
    Value(unsigned i)
        : v_(int64_t { i })
    {
    }
    Value(double d)
        : v_(d)
    {
    }
    Value(std::string s)
        : v_(std::move(s))
    {
    }
    Value(std::string_view s)
        : v_(std::string(s))
    {
    }
    Value(const char* s)
        : v_(std::string(s ? s : ""))
    {
    }
    Value(Blob b)
        : v_(std::move(b))
    {
    }

    bool isNull() const { return std::holds_alternative<std::monostate>(v_); }
    bool isInteger() const { return std::holds_alternative<int64_t>(v_); }
    bool isReal() const { return std::holds_alternative<double>(v_); }
    bool isText() const { return std::holds_alternative<std::string>(v_); }
    bool isBlob() const { return std::holds_alternative<Blob>(v_); }
    const Storage& storage() const { return v_; }

    // Numbers: integers as they are, reals rounded half to even, texts parsed as
    // decimal numbers ("True"/"False" as -1/0). Null, an unreadable text or a value
    // outside the target type throws DbError.
    int64_t toInt64() const;
    int32_t toInt32() const;
    int16_t toInt16() const;
    double toDouble() const;
    // Flags: a number is true when not zero; the texts True/False are accepted.
    bool toBool() const;
    // Text of any non-Null value; Null throws.
    std::string toText() const;
    // Text, a Null giving the empty text.
    std::string textOrEmpty() const;

    friend bool operator==(const Value&, const Value&) = default;

private:
    Storage v_;
};

} // namespace platform::db
