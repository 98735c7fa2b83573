/*
 * Builds a standalone SVG document for a named icon from the set's icons.json. The file is read on
 * the first request and kept for later ones. An alias is followed from parent to parent until an
 * entry with a body is reached, gathering box values, flips and turns on the way. These then
 * become the viewBox and a transform around the body.
 */
#include "tools/assetc/IconSet.h"

#include "tools/assetc/CompileError.h"

#include <fstream>
#include <sstream>

namespace assetc {

namespace {

// Alias chains are short; a longer one is a loop in the data.
constexpr int kMaxAliasDepth = 8;

double numberOr(const nlohmann::json& object, const char* key, double fallback) {
    auto it = object.find(key);
    return it != object.end() && it->is_number() ? it->get<double>() : fallback;
}

// Stream output drops trailing zeros and keeps six significant digits, so 32.0 is written as 32.
std::string format(double v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

} // namespace

void IconSet::load() {
    if (_loaded) return;
    if (_dir.empty()) throw CompileError("no icon set given (--icons)");
    const std::filesystem::path file = _dir / "icons.json";
    std::ifstream in(file, std::ios::binary);
    if (!in) throw CompileError("no icon set at " + file.string());
    // Parsing without exceptions yields a discarded value on bad JSON, so damaged text and a wrong
    // structure end in the same error.
    _set = nlohmann::json::parse(in, nullptr, false);
    if (_set.is_discarded() || !_set.is_object() || !_set.contains("icons") || !_set["icons"].is_object()) {
        throw CompileError("the icon set " + file.string() + " is damaged");
    }
    // Set only after all checks passed, so a failed load is tried again on the next request.
    _loaded = true;
}

std::string IconSet::svg(const std::string& name) {
    load();
    const nlohmann::json& icons = _set["icons"];
    // Static because `aliases` is a reference and needs an object that outlives this statement.
    static const nlohmann::json kNoAliases = nlohmann::json::object();
    const nlohmann::json& aliases =
        _set.contains("aliases") && _set["aliases"].is_object() ? _set["aliases"] : kNoAliases;

    // An alias names a parent and may flip or turn it; its own box values win over the parent's.
    bool hFlip = false, vFlip = false;
    int quarterTurns = 0;
    nlohmann::json box = nlohmann::json::object();
    std::string current = name;
    for (int depth = 0;; ++depth) {
        const nlohmann::json* entry = nullptr;
        if (auto it = icons.find(current); it != icons.end() && it->is_object())
            entry = &*it;
        else if (auto at = aliases.find(current); at != aliases.end() && at->is_object())
            entry = &*at;
        // Depth 0 is the name itself, so up to eight steps to a parent are followed; a ninth is
        // taken for a loop.
        if (!entry || depth > kMaxAliasDepth) {
            throw CompileError("icon " + name + " does not exist in Fluent Emoji Flat");
        }
        // The walk goes from alias to parent, so the first value found wins: an alias with width
        // 20 keeps it over a parent's 32.
        for (const char* key : {"left", "top", "width", "height"}) {
            if (!box.contains(key) && entry->contains(key)) box[key] = (*entry)[key];
        }
        // Flips toggle, so a flipped alias of a flipped parent comes out unflipped, while quarter
        // turns add up along the chain.
        hFlip ^= entry->value("hFlip", false);
        vFlip ^= entry->value("vFlip", false);
        quarterTurns += entry->value("rotate", 0);
        if (entry->contains("body")) {
            if (!(*entry)["body"].is_string()) throw CompileError("icon " + name + " has no usable body");
            box["body"] = (*entry)["body"];
            break;
        }
        if (!entry->contains("parent") || !(*entry)["parent"].is_string()) {
            throw CompileError("icon " + name + " does not exist in Fluent Emoji Flat");
        }
        current = (*entry)["parent"].get<std::string>();
    }

    // A value missing along the whole chain comes from the set's own defaults, and after that from
    // a 16 × 16 box at the origin.
    const double left = numberOr(box, "left", numberOr(_set, "left", 0));
    const double top = numberOr(box, "top", numberOr(_set, "top", 0));
    const double width = numberOr(box, "width", numberOr(_set, "width", 16));
    const double height = numberOr(box, "height", numberOr(_set, "height", 16));

    std::string transform;
    // Full circles drop out: five quarter turns leave one, a turn of 90 degrees about the box's
    // centre.
    if (quarterTurns % 4 != 0) {
        transform += "rotate(" + format(90.0 * (quarterTurns % 4)) + " " + format(left + width / 2) + " " +
                     format(top + height / 2) + ")";
    }
    // SVG applies the rightmost transform first, so the flips act before the rotation. Scaling by
    // -1 mirrors about 0 and the shift brings the picture back into its box: with left 0 and width
    // 32, x = 5 lands on 27.
    if (hFlip) transform += " translate(" + format(2 * left + width) + " 0) scale(-1 1)";
    if (vFlip) transform += " translate(0 " + format(2 * top + height) + ") scale(1 -1)";

    std::string out =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
        "viewBox=\"" +
        format(left) + " " + format(top) + " " + format(width) + " " + format(height) + "\" width=\"" +
        format(width) + "\" height=\"" + format(height) + "\">";
    const std::string body = box["body"].get<std::string>();
    if (transform.empty()) {
        out += body;
    } else {
        out += "<g transform=\"" + transform + "\">" + body + "</g>";
    }
    return out + "</svg>";
}

} // namespace assetc
