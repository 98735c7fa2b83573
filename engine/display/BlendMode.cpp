/*
 * Translates blend modes to and from their names through one table, so an entry added there works
 * in both directions.
 */
#include "engine/display/BlendMode.h"

namespace engine {

namespace {
struct NamedMode {
    const char* name;
    BlendMode mode;
};
constexpr NamedMode kModes[] = {
    {"auto", BlendMode::Auto},   {"none", BlendMode::None},         {"normal", BlendMode::Normal},
    {"add", BlendMode::Add},     {"multiply", BlendMode::Multiply}, {"screen", BlendMode::Screen},
    {"erase", BlendMode::Erase}, {"below", BlendMode::Below},
};
} // namespace

// The match is exact and case-sensitive: "Add" gives Auto, just as an unknown name does.
BlendMode blendModeFromName(std::string_view name) {
    for (const NamedMode& m : kModes) {
        if (name == m.name) return m.mode;
    }
    return BlendMode::Auto;
}

const char* blendModeName(BlendMode mode) {
    for (const NamedMode& m : kModes) {
        if (m.mode == mode) return m.name;
    }
    return "auto";
}

} // namespace engine
