#pragma once

#include <optional>
#include <string>

namespace engine {

// Where a desktop window stood and how large it was, kept in a small JSON file between runs.
struct WindowPlacement {
    int x = 0, y = 0;          // top-left corner in desktop coordinates
    int width = 0, height = 0; // size in window points, fullscreen aside
    bool fullscreen = false;

    // The placement in the file; nothing (and a log line) when it is missing, damaged or holds a
    // size no window can have.
    static std::optional<WindowPlacement> load(const std::string& path);
    // Replaces the file as a whole, so a program killed meanwhile leaves the old one; false (and
    // a log line) when it cannot be written.
    bool save(const std::string& path) const;
};

} // namespace engine
