#include "engine/store/DoubleText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace engine {

namespace {

// strtod follows LC_NUMERIC; the store's text always has a '.' point.
locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return locale;
}

// Text of digits, one '.', 'e' and exponent signs only.
double readDecimal(const std::string& text) { return strtod_l(text.c_str(), nullptr, cLocale()); }

// digits[0].digits[1..] × 10^exponent.
struct Decimal {
    std::string digits;
    int exponent = 0;
};

std::string scientific(const Decimal& decimal) {
    std::string out(1, decimal.digits[0]);
    if (decimal.digits.size() > 1) {
        out += '.';
        out.append(decimal.digits, 1);
    }
    char exponent[16];
    std::snprintf(exponent, sizeof exponent, "e%c%02d", decimal.exponent < 0 ? '-' : '+', std::abs(decimal.exponent));
    return out + exponent;
}

bool readsBackAs(const Decimal& decimal, double magnitude) { return readDecimal(scientific(decimal)) == magnitude; }

// The magnitude correctly rounded to `count` significant digits. Only digits and the exponent
// are taken from printf's text: its decimal point is the locale's.
Decimal rounded(double magnitude, int count) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*e", count - 1, magnitude);
    Decimal decimal;
    const char* at = text;
    for (; *at && *at != 'e'; ++at)
        if (*at >= '0' && *at <= '9') decimal.digits += *at;
    if (*at == 'e') decimal.exponent = std::atoi(at + 1);
    return decimal;
}

// The next decimal of as many digits above (step +1) or below (step -1).
Decimal stepped(Decimal decimal, int step) {
    std::string& digits = decimal.digits;
    if (step > 0) {
        std::size_t at = digits.size();
        while (at > 0 && digits[at - 1] == '9') digits[--at] = '0';
        if (at == 0) {
            digits.insert(digits.begin(), '1');
            digits.pop_back();
            ++decimal.exponent;
        } else {
            ++digits[at - 1];
        }
        return decimal;
    }
    if (digits.find_first_not_of('0', 1) == std::string::npos && digits[0] == '1' && digits.size() > 1) {
        // Below a power of ten the digits get one place finer.
        digits.assign(digits.size(), '9');
        --decimal.exponent;
        return decimal;
    }
    std::size_t at = digits.size();
    while (at > 0 && digits[at - 1] == '0') digits[--at] = '9';
    if (at > 0) --digits[at - 1];
    return decimal;
}

// The decimal of `count` digits nearest the magnitude that reads back as it, if there is one. Only
// the two neighbours on the grid of that many digits can: usually the rounded one, but just above a
// power of two the gap below is half the gap above and the one on the far side may be it.
std::optional<Decimal> roundTripping(double magnitude, int count) {
    Decimal near = rounded(magnitude, count);
    if (readsBackAs(near, magnitude)) return near;
    Decimal far = stepped(near, readDecimal(scientific(near)) < magnitude ? 1 : -1);
    if (readsBackAs(far, magnitude)) return far;
    return std::nullopt;
}

// The fewest digits that read back as the magnitude (finite, positive). Fewer digits never work
// where more do not, so the count is found by halving; 17 always suffice.
Decimal shortest(double magnitude) {
    int low = 1, high = 17;
    Decimal best = *roundTripping(magnitude, high);
    while (low < high) {
        const int middle = (low + high) / 2;
        if (auto found = roundTripping(magnitude, middle)) {
            best = *found;
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    while (best.digits.size() > 1 && best.digits.back() == '0') best.digits.pop_back();
    return best;
}

std::string fixed(const Decimal& decimal, double magnitude) {
    const int count = static_cast<int>(decimal.digits.size());
    const int exponent = decimal.exponent;
    if (exponent >= count) {
        // An integer past the shortest digits is written as its exact value, not padded with zeros.
        char text[400];
        std::snprintf(text, sizeof text, "%.0f", magnitude);
        return text;
    }
    if (exponent >= 0) {
        std::string out = decimal.digits.substr(0, exponent + 1);
        if (exponent + 1 < count) out += '.' + decimal.digits.substr(exponent + 1);
        return out;
    }
    return "0." + std::string(-exponent - 1, '0') + decimal.digits;
}

int decimalWidth(int value) {
    int width = 1;
    for (value = std::abs(value); value >= 10; value /= 10) ++width;
    return width;
}

bool equalsIgnoringCase(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((text[i] | 0x20) != lower[i]) return false;
    return true;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

std::string doubleToText(double value) {
    const std::string sign = std::signbit(value) ? "-" : "";
    if (std::isnan(value)) return sign + "nan";
    if (std::isinf(value)) return sign + "inf";
    if (value == 0) return sign + "0";
    const double magnitude = std::fabs(value);
    const Decimal decimal = shortest(magnitude);
    const int count = static_cast<int>(decimal.digits.size());
    const int exponent = decimal.exponent;
    const int scientificLength = count + (count > 1 ? 1 : 0) + 2 + std::max(2, decimalWidth(exponent));
    const int fixedLength = exponent >= count - 1 ? exponent + 1 : exponent >= 0 ? count + 1 : count + 1 - exponent;
    return sign + (fixedLength <= scientificLength ? fixed(decimal, magnitude) : scientific(decimal));
}

std::optional<double> doubleFromText(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    const double sign = negative ? -1.0 : 1.0;
    if (equalsIgnoringCase(text, "inf") || equalsIgnoringCase(text, "infinity"))
        return sign * HUGE_VAL;
    if (text.size() >= 3 && equalsIgnoringCase(text.substr(0, 3), "nan")) {
        std::string_view rest = text.substr(3);
        bool wellFormed = rest.empty();
        if (rest.size() >= 2 && rest.front() == '(' && rest.back() == ')') {
            wellFormed = true;
            for (const char c : rest.substr(1, rest.size() - 2))
                if (!isDigit(c) && !((c | 0x20) >= 'a' && (c | 0x20) <= 'z') && c != '_') wellFormed = false;
        }
        if (!wellFormed) return std::nullopt;
        return std::copysign(std::numeric_limits<double>::quiet_NaN(), sign);
    }

    std::size_t at = 0;
    bool anyDigit = false, nonzeroDigit = false;
    const auto digitsRun = [&] {
        for (; at < text.size() && isDigit(text[at]); ++at) {
            anyDigit = true;
            nonzeroDigit = nonzeroDigit || text[at] != '0';
        }
    };
    digitsRun();
    if (at < text.size() && text[at] == '.') {
        ++at;
        digitsRun();
    }
    if (!anyDigit) return std::nullopt;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        const std::size_t exponentStart = at;
        while (at < text.size() && isDigit(text[at])) ++at;
        if (at == exponentStart) return std::nullopt;
    }
    if (at != text.size()) return std::nullopt;

    const double magnitude = readDecimal(std::string(text));
    // Out of range: too large, or a nonzero value too small for even the least denormal.
    if (std::isinf(magnitude) || (magnitude == 0 && nonzeroDigit)) return std::nullopt;
    return sign * magnitude;
}

} // namespace engine
