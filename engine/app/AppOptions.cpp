/*
 * Reads the command line from left to right into an AppOptions, giving up at the first problem
 * with a message in `error`; names it does not know go into the map that get() searches.
 */
#include "engine/app/AppOptions.h"

#include <cstdio>

namespace engine {

std::optional<AppOptions> AppOptions::parse(int argc, char** argv, std::string& error) {
    AppOptions o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Moves `i` onto the value it takes, so the loop's own ++i then steps past it.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) {
                error = a + " needs a value";
                return std::nullopt;
            }
            return std::string(argv[++i]);
        };
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--screen") {
            auto v = value();
            if (!v) return std::nullopt;
            int w = 0, h = 0;
            char x = 0;
            // For 720x1280 the three conversions give 720, 'x' and 1280; each side must be 1 to
            // 16384.
            if (std::sscanf(v->c_str(), "%d%c%d", &w, &x, &h) != 3 || (x != 'x' && x != 'X') || w <= 0 ||
                h <= 0 || w > 16384 || h > 16384) {
                error = "--screen takes WxH in pixels, e.g. 720x1280, not " + *v;
                return std::nullopt;
            }
            o.screenWidth = w;
            o.screenHeight = h;
        } else if (a == "--script") {
            auto v = value();
            if (!v) return std::nullopt;
            o.script = *v;
        } else if (a.rfind("--", 0) == 0 && a.size() > 2) {
            auto v = value();
            if (!v) return std::nullopt;
            // Stored without the dashes; a repeated name keeps its last value.
            o.extra[a.substr(2)] = *v;
        } else {
            error = "unknown argument " + a;
            return std::nullopt;
        }
    }
    // Checked after the loop, so the two options may come in either order.
    if (!o.script.empty() && !o.headless) {
        error = "--script needs --headless";
        return std::nullopt;
    }
    return o;
}

std::string AppOptions::get(const std::string& name, const std::string& fallback) const {
    auto it = extra.find(name);
    return it == extra.end() ? fallback : it->second;
}

} // namespace engine
