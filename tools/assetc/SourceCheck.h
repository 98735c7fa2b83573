#pragma once

#include "tools/assetc/CompileError.h"

#include <array>
#include <filesystem>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace assetc {

// Strict reading of the JSON sources: every value must have the expected type and every key
// must be known, so that a typo fails the build instead of silently doing nothing. Errors are
// CompileErrors that start with `where` ("sprite spr_game child 2").
class SourceCheck {
public:
    SourceCheck() = delete;

    // Parses a JSON file. A key given twice in one object is an error; at depth two (a name in
    // one of the symbol tables) it reads "img_x is defined twice". `what` names the file in errors.
    static nlohmann::json readFile(const std::filesystem::path& file, const std::string& what);
    static nlohmann::json parse(const std::string& text, const std::string& what);

    // `value` must be an object whose keys are all in `allowed`.
    static void keys(const nlohmann::json& value, std::initializer_list<std::string_view> allowed,
                     const std::string& where);
    static void object(const nlohmann::json& value, const std::string& where);

    // Typed fields of an object, or the fallback when the key is absent.
    static double number(const nlohmann::json& object, const char* key, double fallback,
                         const std::string& where);
    static int integer(const nlohmann::json& object, const char* key, int fallback, const std::string& where);
    static bool boolean(const nlohmann::json& object, const char* key, bool fallback,
                        const std::string& where);
    static std::string string(const nlohmann::json& object, const char* key, const std::string& fallback,
                              const std::string& where);
    // An array of exactly N numbers.
    template <std::size_t N>
    static std::array<double, N> numbers(const nlohmann::json& object, const char* key,
                                         std::array<double, N> fallback, const std::string& where) {
        auto it = object.find(key);
        if (it == object.end()) return fallback;
        if (!it->is_array() || it->size() != N) {
            throw typeError(where, key, "an array of " + std::to_string(N) + " numbers");
        }
        std::array<double, N> out{};
        for (std::size_t i = 0; i < N; ++i) {
            if (!(*it)[i].is_number() || !inRange((*it)[i].get<double>())) {
                throw typeError(where, key, "an array of " + std::to_string(N) + " numbers" + kRangeText);
            }
            out[i] = (*it)[i].get<double>();
        }
        return out;
    }

    // Numbers in the sources are sizes, positions and the like; anything larger is a typo, and
    // would overflow on the way to pixels.
    static constexpr double kLargest = 1e6;
    static constexpr const char* kRangeText = " from -1000000 to 1000000";
    static bool inRange(double v) { return v >= -kLargest && v <= kLargest; }

private:
    static CompileError typeError(const std::string& where, const char* key, const std::string& expected);
};

} // namespace assetc
