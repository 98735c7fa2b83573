#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {

// The shortest text that reads back as the same double, laid out as the C++ library's
// std::to_chars(double) lays it out: fixed or scientific, whichever is shorter (fixed on a tie),
// "1e+21"-style exponents, large integers in fixed form written exactly, "inf", "-inf", "nan",
// "-nan". Our own code so that the save files are the same on toolchains without a
// floating-point to_chars.
std::string doubleToText(double value);

// The whole text read as std::from_chars(double) reads it in its general format: an optional
// '-', decimal digits with an optional point and exponent, or inf/infinity/nan/nan(chars) in any
// case. Anything else, and a value beyond the range of a double (overflow, or a nonzero value
// that rounds to zero), gives nothing. Independent of the process's locale.
std::optional<double> doubleFromText(std::string_view text);

} // namespace engine
