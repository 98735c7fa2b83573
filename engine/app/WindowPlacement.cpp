/*
 * Keeps a window's position, size and fullscreen flag in a JSON file. Loading yields a placement
 * only when the whole file passes its checks, so the caller gets full values or none. Saving
 * writes a neighbouring file first and then renames it over the target.
 */
#include "engine/app/WindowPlacement.h"

#include "engine/core/EngineLog.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

namespace engine {

namespace {
// The largest window SDL makes, as for --screen.
constexpr int kMaxSide = 16384;
constexpr int kMinSide = 100;
} // namespace

std::optional<WindowPlacement> WindowPlacement::load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt; // the first run: nothing kept yet
    // With exceptions off, damaged text parses to a discarded value, which the is_object() test
    // below turns away.
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    WindowPlacement p;
    try {
        if (!j.is_object()) throw std::runtime_error("not a JSON object");
        // at() throws for a missing key and get() for a wrong type; both end in the catch.
        // Negative coordinates pass.
        p.x = j.at("x").get<int>();
        p.y = j.at("y").get<int>();
        p.width = j.at("width").get<int>();
        p.height = j.at("height").get<int>();
        // A missing flag means windowed, but one that is not a boolean still throws.
        p.fullscreen = j.value("fullscreen", false);
    } catch (const std::exception& e) {
        engineLog("window: ignoring the kept placement in " + path + " (" + e.what() + ")");
        return std::nullopt;
    }
    if (p.width < kMinSide || p.height < kMinSide || p.width > kMaxSide || p.height > kMaxSide) {
        engineLog("window: ignoring the kept size " + std::to_string(p.width) + "x" + std::to_string(p.height) +
                  " in " + path);
        return std::nullopt;
    }
    return p;
}

bool WindowPlacement::save(const std::string& path) const {
    namespace fs = std::filesystem;
    nlohmann::json j = {{"x", x}, {"y", y}, {"width", width}, {"height", height}, {"fullscreen", fullscreen}};
    const fs::path target(path);
    const fs::path temporary = fs::path(path + ".new");
    std::error_code error;
    // The error is not looked at here: without the folder the file cannot open, and the flush test
    // below reports that.
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), error);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << j.dump() << '\n';
        if (!out.flush()) {
            engineLog("window: cannot write " + temporary.string());
            return false;
        }
    }
    // The block above has closed the stream, so the whole text is in the file before it takes the
    // target's name.
    fs::rename(temporary, target, error);
    if (error) {
        engineLog("window: cannot keep the placement in " + path + " (" + error.message() + ")");
        fs::remove(temporary, error);
        return false;
    }
    return true;
}

} // namespace engine
