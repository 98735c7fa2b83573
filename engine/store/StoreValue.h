#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace engine {

// One value of the save store: a boolean, a 64-bit integer, a double, a text or an array of integers.
// The conversions follow what the game's code expects of a loosely typed table: they never fail, and a
// value of another kind converts the way the comment of each one says.
class StoreValue {
public:
    enum class Kind { Boolean, Integer, Number, Text, IntArray };

    StoreValue() : _value(false) {}
    StoreValue(bool value) : _value(value) {}
    // Any integer type is kept as a 64-bit integer (so 42 and 42LL both work).
    template <std::integral T>
    requires(!std::same_as<T, bool>) StoreValue(T value) : _value(static_cast<std::int64_t>(value)) {}
    StoreValue(double value) : _value(value) {}
    StoreValue(std::string value) : _value(std::move(value)) {}
    StoreValue(const char* value) : _value(std::string(value)) {}
    StoreValue(std::vector<std::int64_t> value) : _value(std::move(value)) {}

    Kind kind() const { return static_cast<Kind>(_value.index()); }
    bool isBoolean() const { return kind() == Kind::Boolean; }
    bool isInteger() const { return kind() == Kind::Integer; }
    bool isNumber() const { return kind() == Kind::Number; }
    bool isText() const { return kind() == Kind::Text; }
    bool isIntArray() const { return kind() == Kind::IntArray; }
    // An integer or a double.
    bool isNumeric() const { return isInteger() || isNumber(); }

    // The stored alternative itself; only valid for the matching kind.
    bool boolean() const { return std::get<bool>(_value); }
    std::int64_t integer() const { return std::get<std::int64_t>(_value); }
    double number() const { return std::get<double>(_value); }
    const std::string& text() const { return std::get<std::string>(_value); }
    const std::vector<std::int64_t>& intArray() const { return std::get<std::vector<std::int64_t>>(_value); }

    // Integers clamp to the 32-bit range, doubles truncate toward zero and then clamp (NaN is 0),
    // booleans are 0 or 1, text holding a whole decimal number converts as that number; anything else is 0.
    std::int32_t toInt() const;
    // As toInt without the 32-bit clamp (play times in milliseconds go far beyond it).
    std::int64_t toInt64() const;
    // Integers and booleans as doubles, text holding a decimal number as that number; anything else is 0.
    double toNumber() const;
    // Text as it is; numbers in their shortest exact decimal form ("3", "0.1", "NaN", "Infinity"),
    // booleans as "true"/"false", arrays as their elements joined with commas.
    std::string toString() const;
    // Numbers are true when non-zero (NaN is false), text only when it is "true", arrays when not empty.
    bool toBoolean() const;

    // The kind's name and the value's text as the store file keeps them, and back. fromStored gives
    // nothing for an unknown kind or a text that does not parse, so a damaged row cannot slip in.
    const char* storedKind() const;
    std::string storedText() const;
    static std::optional<StoreValue> fromStored(const std::string& kind, const std::string& text);

    bool operator==(const StoreValue& other) const = default;

private:
    std::variant<bool, std::int64_t, double, std::string, std::vector<std::int64_t>> _value;
};

} // namespace engine
