/*
 * Parses JSON text while watching for repeated keys, and reads single fields with a check of their
 * type. The field readers give the fallback only for an absent key; a key that is present with the
 * wrong type, null included, throws. On a value that is not an object they find nothing and also
 * give the fallback, so the object or key check belongs before them.
 */
#include "tools/assetc/SourceCheck.h"

#include "tools/assetc/CompileError.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

namespace assetc {

nlohmann::json SourceCheck::readFile(const std::filesystem::path& file, const std::string& what) {
    // Binary mode gives the parser the bytes as stored, without newline translation.
    std::ifstream in(file, std::ios::binary);
    if (!in) throw CompileError("no file " + what + " (" + file.string() + ")");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parse(text, what);
}

// The JSON library accepts a repeated key silently, so a callback looks for one during the parse.
// Only the first is kept, and it is reported after the parse, so a syntax error takes precedence.
nlohmann::json SourceCheck::parse(const std::string& text, const std::string& what) {
    std::vector<std::set<std::string>> open; // the keys seen so far in each open object
    std::string duplicate;
    std::size_t duplicateDepth = 0;
    auto watch = [&](int, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
        using Event = nlohmann::json::parse_event_t;
        if (event == Event::object_start) {
            // Each open object has its own set, so the same key in a nested or neighbouring object
            // is no duplicate.
            open.emplace_back();
        } else if (event == Event::object_end) {
            if (!open.empty()) open.pop_back();
        } else if (event == Event::key && !open.empty() && duplicate.empty()) {
            const std::string key = parsed.get<std::string>();
            if (!open.back().insert(key).second) {
                duplicate = key;
                // Objects count towards the depth, arrays do not: at the second "a" in {"images":
                // {"a": 1, "a": 2}} two objects are open, so the depth is 2.
                duplicateDepth = open.size();
            }
        }
        // True keeps the value in the document; the callback only observes.
        return true;
    };
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text, watch);
    } catch (const nlohmann::json::parse_error& e) {
        throw CompileError(what + ": not valid JSON: " + e.what());
    }
    if (!duplicate.empty()) {
        if (duplicateDepth == 2) throw CompileError(duplicate + " is defined twice (" + what + ")");
        throw CompileError(what + ": the key \"" + duplicate + "\" is given twice in one object");
    }
    return doc;
}

void SourceCheck::object(const nlohmann::json& value, const std::string& where) {
    if (!value.is_object()) throw CompileError(where + ": must be a JSON object");
}

// Checks the names only: a missing key passes, and the values are left to the typed readers.
void SourceCheck::keys(const nlohmann::json& value, std::initializer_list<std::string_view> allowed,
                       const std::string& where) {
    object(value, where);
    for (const auto& [key, unused] : value.items()) {
        bool known = false;
        for (std::string_view a : allowed)
            known = known || a == key;
        if (!known) throw CompileError(where + ": unknown key \"" + key + "\"");
    }
}

CompileError SourceCheck::typeError(const std::string& where, const char* key, const std::string& expected) {
    return CompileError(where + ": \"" + key + "\" must be " + expected);
}

double SourceCheck::number(const nlohmann::json& object, const char* key, double fallback,
                           const std::string& where) {
    auto it = object.find(key);
    if (it == object.end()) return fallback;
    // The type is tested first because get<double> on a non-number throws the library's own
    // exception, not a CompileError.
    if (!it->is_number() || !inRange(it->get<double>())) {
        throw typeError(where, key, std::string("a number") + kRangeText);
    }
    return it->get<double>();
}

int SourceCheck::integer(const nlohmann::json& object, const char* key, int fallback,
                         const std::string& where) {
    auto it = object.find(key);
    if (it == object.end()) return fallback;
    if (!it->is_number()) throw typeError(where, key, "a whole number");
    const double v = it->get<double>();
    // Wholeness is judged by value, so 3.0 passes and 3.5 does not. The limit of 1e9 keeps the
    // cast below within a 32-bit int.
    if (v != std::floor(v) || std::abs(v) > 1e9) throw typeError(where, key, "a whole number");
    return static_cast<int>(v);
}

bool SourceCheck::boolean(const nlohmann::json& object, const char* key, bool fallback,
                          const std::string& where) {
    auto it = object.find(key);
    if (it == object.end()) return fallback;
    // Nothing is converted: 1 or "true" in quotes is refused.
    if (!it->is_boolean()) throw typeError(where, key, "true or false");
    return it->get<bool>();
}

std::string SourceCheck::string(const nlohmann::json& object, const char* key, const std::string& fallback,
                                const std::string& where) {
    auto it = object.find(key);
    if (it == object.end()) return fallback;
    if (!it->is_string()) throw typeError(where, key, "a string");
    return it->get<std::string>();
}

} // namespace assetc
