/*
 * Converts a value of one kind into whichever type a caller asks for, and into the kind and text
 * pair that the save file holds. The to... conversions switch on the kind and fall back to zero,
 * false or the nearest limit instead of failing. storedKind and storedText produce what
 * KeyValueStore writes to a row, and fromStored turns that row back into a value, so the two
 * directions must change together. The parsing helpers serve both lenient conversion and strict
 * loading.
 */
#include "engine/store/StoreValue.h"

#include "engine/store/DoubleText.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace engine {

namespace {

// doubleToText would write "nan" and "inf"; these spellings are the ones parseDouble matches
// first. The sign of a NaN is dropped.
std::string formatDouble(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    return doubleToText(value);
}

std::optional<std::int64_t> parseInt64(std::string_view text) {
    std::int64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be consumed, so "12x" and "12.5" fail here, as does a number past 64
    // bits.
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

// A double in the form formatDouble writes, or any plain decimal a person would type.
std::optional<double> parseDouble(std::string_view text) {
    if (text == "NaN") return std::numeric_limits<double>::quiet_NaN();
    if (text == "Infinity") return std::numeric_limits<double>::infinity();
    if (text == "-Infinity") return -std::numeric_limits<double>::infinity();
    // doubleFromText takes only a leading '-', so "+5" would be refused without this.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    return doubleFromText(text);
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::int64_t truncateToInt64(double value) {
    // NaN compares false with both limits below and would reach the cast, which is undefined for
    // it.
    if (std::isnan(value)) return 0;
    // 2^63 is exactly representable; anything at or beyond it saturates.
    constexpr double limit = 9223372036854775808.0;
    if (value >= limit) return std::numeric_limits<std::int64_t>::max();
    // Strictly less, because -2^63 itself fits in an int64.
    if (value < -limit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(std::trunc(value));
}

std::string joinInts(const std::vector<std::int64_t>& values) {
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) out += ',';
        out += std::to_string(values[i]);
    }
    return out;
}

} // namespace

std::int64_t StoreValue::toInt64() const {
    switch (kind()) {
    case Kind::Boolean:
        return boolean() ? 1 : 0;
    case Kind::Integer:
        return integer();
    case Kind::Number:
        return truncateToInt64(number());
    case Kind::Text: {
        const auto text = trimmed(StoreValue::text());
        // Whole numbers are tried first to stay exact: 9007199254740993 would come back from a
        // double as 9007199254740992. Text such as "12.9" or "1e3" then goes through parseDouble
        // and gives 12 or 1000.
        if (auto whole = parseInt64(text)) return *whole;
        if (auto value = parseDouble(text)) return truncateToInt64(*value);
        return 0;
    }
    case Kind::IntArray:
        return 0;
    }
    return 0;
}

// Saturates instead of wrapping: 3000000000 reads as 2147483647.
std::int32_t StoreValue::toInt() const {
    const std::int64_t value = toInt64();
    if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

double StoreValue::toNumber() const {
    switch (kind()) {
    case Kind::Boolean:
        return boolean() ? 1.0 : 0.0;
    case Kind::Integer:
        // Integers beyond 2^53 in size may be rounded here.
        return static_cast<double>(integer());
    case Kind::Number:
        return number();
    case Kind::Text:
        return parseDouble(trimmed(text())).value_or(0.0);
    case Kind::IntArray:
        return 0.0;
    }
    return 0.0;
}

std::string StoreValue::toString() const {
    switch (kind()) {
    case Kind::Boolean:
        return boolean() ? "true" : "false";
    case Kind::Integer:
        return std::to_string(integer());
    case Kind::Number:
        return formatDouble(number());
    case Kind::Text:
        return text();
    case Kind::IntArray:
        return joinInts(intArray());
    }
    return {};
}

bool StoreValue::toBoolean() const {
    switch (kind()) {
    case Kind::Boolean:
        return boolean();
    case Kind::Integer:
        return integer() != 0;
    case Kind::Number:
        return number() != 0.0 && !std::isnan(number());
    case Kind::Text:
        // An exact match without trimming or case folding, so "TRUE", "1" and " true" are all
        // false.
        return text() == "true";
    case Kind::IntArray:
        return !intArray().empty();
    }
    return false;
}

// KeyValueStore binds this pointer as SQLITE_STATIC, so it must outlive the statement's use of it;
// string literals do. Renaming a kind makes rows already saved under it unreadable to fromStored.
const char* StoreValue::storedKind() const {
    switch (kind()) {
    case Kind::Boolean:
        return "bool";
    case Kind::Integer:
        return "int";
    case Kind::Number:
        return "double";
    case Kind::Text:
        return "text";
    case Kind::IntArray:
        return "ints";
    }
    return "";
}

// The file format is toString's output, so a change to how values are displayed also changes what
// is saved.
std::string StoreValue::storedText() const { return toString(); }

// Nothing is trimmed or defaulted here: an empty result makes KeyValueStore::load log the key and
// leave its row in the file.
std::optional<StoreValue> StoreValue::fromStored(const std::string& kind, const std::string& text) {
    if (kind == "bool") {
        if (text == "true") return StoreValue(true);
        if (text == "false") return StoreValue(false);
        return std::nullopt;
    }
    if (kind == "int") {
        if (auto value = parseInt64(text)) return StoreValue(*value);
        return std::nullopt;
    }
    if (kind == "double") {
        if (auto value = parseDouble(text)) return StoreValue(*value);
        return std::nullopt;
    }
    if (kind == "text") return StoreValue(text);
    if (kind == "ints") {
        std::vector<std::int64_t> values;
        std::string_view rest = text;
        // Empty text skips the loop and gives an empty array, matching what joinInts writes for
        // one. "1,,2" fails at the empty piece between the commas.
        while (!rest.empty()) {
            const auto comma = rest.find(',');
            // With no comma left, the npos length takes all the remaining text as the last number.
            auto value = parseInt64(rest.substr(0, comma));
            if (!value) return std::nullopt;
            values.push_back(*value);
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
            // A trailing comma would otherwise end the loop silently.
            if (rest.empty()) return std::nullopt;
        }
        return StoreValue(std::move(values));
    }
    return std::nullopt;
}

} // namespace engine
