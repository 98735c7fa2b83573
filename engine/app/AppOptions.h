#pragma once

#include <map>
#include <optional>
#include <string>

namespace engine {

// Command-line options. The engine knows --headless, --screen WxH and --script FILE; every
// other "--name value" pair is kept for the game to read (--data, --assets, --host...).
struct AppOptions {
    bool headless = false;
    int screenWidth = 0; // 0: the default of the mode (540 × 960 window, 720 × 1280 headless)
    int screenHeight = 0;
    std::string script; // headless commands; "-" is standard input
    std::string title = "wugo";
    // A desktop window only: the PNG shown as the window's icon, and the file that keeps the
    // window's size and position between runs (nothing is kept when empty).
    std::string iconFile;
    std::string windowStateFile;
    std::map<std::string, std::string> extra;

    // Parses argv; on a malformed command line returns nothing and sets `error`.
    static std::optional<AppOptions> parse(int argc, char** argv, std::string& error);
    std::string get(const std::string& name, const std::string& fallback = {}) const;
};

} // namespace engine
