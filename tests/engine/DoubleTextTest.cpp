// The save store's text of a double against the C++ library's to_chars/from_chars, which wrote
// and read the files so far: the same text out, the same values and refusals in.
#include "engine/store/DoubleText.h"

#include "support/TempFolder.h"

#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <vector>

using engine::doubleFromText;
using engine::doubleToText;

namespace {

std::string libraryText(double value) {
    char buffer[512];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// What the library reads from the whole text, or nothing when it refuses or stops short.
std::optional<double> libraryValue(const std::string& text) {
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

std::uint64_t bitsOf(double value) { return std::bit_cast<std::uint64_t>(value); }

// Empty when both agree, else a line saying how they differ.
std::string writeMismatch(double value) {
    const std::string ours = doubleToText(value), theirs = libraryText(value);
    if (ours == theirs) return {};
    char bits[32];
    std::snprintf(bits, sizeof bits, "%016llx", static_cast<unsigned long long>(bitsOf(value)));
    return std::string(bits) + ": ours " + ours + ", library " + theirs;
}

std::string readMismatch(const std::string& text) {
    const auto ours = doubleFromText(text), theirs = libraryValue(text);
    const auto shown = [](const std::optional<double>& v) { return v ? libraryText(*v) : std::string("refused"); };
    const bool same = ours.has_value() == theirs.has_value() &&
                      (!ours || (std::isnan(*ours) ? std::isnan(*theirs) && std::signbit(*ours) == std::signbit(*theirs)
                                                   : bitsOf(*ours) == bitsOf(*theirs)));
    if (same) return {};
    return "\"" + text + "\": ours " + shown(ours) + ", library " + shown(theirs);
}

std::vector<double> hardValues() {
    using limits = std::numeric_limits<double>;
    std::vector<double> values = {
        0.0, -0.0, 1.0, -1.0, 0.1, 0.2, 0.3, 1.0 / 3, 2.0 / 3, 0.5, 1.5, 100.0, 123.456, 1e-5, 1e-6, 1e-7,
        1.5e-7, 1.234e-5, 1e15, 1e16, 1e17, 1e20, 1e21, 1e22, 1e23, 9.999999999999999e20, 1.2345e21, 123456789012345678.0,
        limits::max(), -limits::max(), limits::min(), limits::denorm_min(), -limits::denorm_min(),
        limits::min() - limits::denorm_min(), 2.2250738585072014e-308 / 3, limits::epsilon(), 1 + limits::epsilon(),
        9007199254740991.0, 9007199254740992.0, 9007199254740994.0, 18014398509481984.0, 1152921504606846976.0,
        1180591620717411303424.0, 12345678901234567890.0, 1e300, 1.7e308, 5e-324, 1e-323, 2.5e-300, 4.35, 0.3e-7,
        1700000000000.0, 1735185296123.0, 1735185296123.25, 1735185296123.5, 86400000.0, // milliseconds of a save
        limits::infinity(), -limits::infinity(), limits::quiet_NaN(), -limits::quiet_NaN(),
    };
    // Every power of two and of ten, and their neighbours: where the gap below a value halves.
    for (int e = -1074; e <= 1023; ++e) {
        const double p = std::ldexp(1.0, e);
        values.insert(values.end(), {p, std::nextafter(p, 0.0), std::nextafter(p, HUGE_VAL)});
    }
    for (int e = -323; e <= 308; ++e) {
        const double p = std::strtod(("1e" + std::to_string(e)).c_str(), nullptr);
        values.insert(values.end(), {p, std::nextafter(p, 0.0), std::nextafter(p, HUGE_VAL)});
    }
    // Whole numbers up to 2^53 and past it, where fixed notation ends.
    for (std::int64_t n = 1; n <= (std::int64_t(1) << 53); n = n * 3 + 1) values.push_back(static_cast<double>(n));
    for (int digits = 1; digits <= 24; ++digits) {
        const double p = std::pow(10.0, digits);
        values.insert(values.end(), {p - 1, p + 1, p * 1.5, p * 1.2345678901234567, p / 7});
    }
    return values;
}

TEST(DoubleText, WritesHardValuesAsTheLibraryDoes) {
    for (const double value : hardValues()) EXPECT_EQ(writeMismatch(value), "");
}

TEST(DoubleText, WritesRandomDoublesAsTheLibraryDoes) {
    std::mt19937_64 random(20261226);
    int mismatches = 0;
    for (int i = 0; i < 300000; ++i) {
        // Half all bit patterns, half whole numbers and short decimals as a game stores them.
        double value;
        if (i % 2 == 0) value = std::bit_cast<double>(random());
        else if (i % 4 == 1) value = static_cast<double>(random() >> (random() % 64));
        else value = static_cast<double>(static_cast<std::int64_t>(random() % 2000000) - 1000000) / std::pow(10.0, random() % 12);
        const std::string mismatch = writeMismatch(value);
        if (!mismatch.empty() && ++mismatches <= 10) ADD_FAILURE() << mismatch;
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(DoubleText, ReadsBackEveryTextItWrites) {
    for (const double value : hardValues()) {
        const auto read = doubleFromText(doubleToText(value));
        ASSERT_TRUE(read) << doubleToText(value);
        if (std::isnan(value)) EXPECT_TRUE(std::isnan(*read));
        else EXPECT_EQ(bitsOf(*read), bitsOf(value)) << doubleToText(value);
    }
}

TEST(DoubleText, ReadsTextsAsTheLibraryDoes) {
    const std::string zeros(400, '0');
    const std::vector<std::string> texts = {
        // plain forms
        "0", "-0", "1", "-1", "0.1", ".5", "-.5", "1.", "00012", "1e5", "1E5", "1e+5", "1e-5", "1.5e-7", "0e99999",
        "123456789012345678901234567890", "0." + zeros + "1e310", "1" + zeros, "1" + zeros + "e-300",
        // range edges
        "1.7976931348623157e308", "1.7976931348623158e308", "1.7976931348623159e308", "1e309", "-1e309",
        "4.9e-324", "5e-324", "3e-324", "2.5e-324", "2.4703282292062328e-324", "2.4703282292062327e-324", "2e-324",
        "1e-400", "-1e-400", "0e-400", "1e-99999999999", "1e99999999999", "0e99999999999", "2.2250738585072011e-308",
        // named values
        "inf", "-inf", "INF", "Inf", "infinity", "Infinity", "-INFINITY", "infinit", "infinityy", "nan", "NaN", "-nan",
        "nan()", "nan(123)", "nan(abc_XYZ)", "nan(1.2)", "nan(", "nanx",
        // refused
        "", "-", "+", ".", "-.", "e5", ".e5", "1e", "1e+", "1e-", "1.2.3", "1..", "--1", "+1", " 1", "1 ", "0x10",
        "0x1p3", "1,5", "1_000", "١", "1f", "1d", "٫5",
    };
    for (const std::string& text : texts) EXPECT_EQ(readMismatch(text), "");
}

TEST(DoubleText, ReadsRandomTextsAsTheLibraryDoes) {
    std::mt19937_64 random(122026);
    const std::string alphabet = "0123456789.eE+-infatyNI()";
    int mismatches = 0;
    for (int i = 0; i < 100000; ++i) {
        std::string text;
        if (i % 2 == 0) {
            // A double written in a form a person or a printf might use.
            const double value = std::bit_cast<double>(random());
            char buffer[128];
            std::snprintf(buffer, sizeof buffer, i % 4 == 0 ? "%.*e" : "%.*g", static_cast<int>(random() % 25), value);
            text = buffer;
        } else {
            // Random characters of the grammar: mostly refusals, some numbers.
            const std::size_t length = 1 + random() % 8;
            for (std::size_t k = 0; k < length; ++k) text += alphabet[random() % alphabet.size()];
        }
        const std::string mismatch = readMismatch(text);
        if (!mismatch.empty() && ++mismatches <= 10) ADD_FAILURE() << mismatch;
    }
    EXPECT_EQ(mismatches, 0);
}

// A locale with a decimal comma must change neither what is written nor what is read. Where none
// is installed, one is compiled into a temporary folder from the system's locale sources.
TEST(DoubleText, IgnoresTheProcessLocale) {
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    TempFolder folder;
    bool switched = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    if (!switched) {
        const std::string compile = "localedef -i de_DE -f UTF-8 '" + (folder.path() / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
        if (std::system(compile.c_str()) == 0) {
            ::setenv("LOCPATH", folder.path().c_str(), 1);
            switched = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
            ::unsetenv("LOCPATH");
        }
    }
    if (!switched) GTEST_SKIP() << "no locale with a decimal comma here";
    char printed[16];
    std::snprintf(printed, sizeof printed, "%.1f", 2.5);
    EXPECT_STREQ(printed, "2,5"); // the locale really is in force
    EXPECT_EQ(doubleToText(0.1), "0.1");
    EXPECT_EQ(doubleToText(1.5e-7), "1.5e-07");
    EXPECT_EQ(doubleToText(1735185296123.25), "1735185296123.25");
    EXPECT_EQ(doubleFromText("2.5"), 2.5);
    EXPECT_EQ(doubleFromText("1.5e-7"), 1.5e-7);
    EXPECT_FALSE(doubleFromText("2,5"));
    std::setlocale(LC_NUMERIC, saved.c_str());
}

} // namespace
