#include "tools/raiders/DriverScript.h"

namespace raiders {

namespace {
// The screens the build waits for; generous, as a level loads its library first.
constexpr const char* kStart[] = {
    "until scene=GameStart max 600",
    "until curtain=idle max 300",
};
std::string quoted(const std::string& s) { return "\"" + s + "\""; }
} // namespace

void DriverScript::add(const std::string& text, int section, int sourceLine) {
    _lines.push_back({text, section, sourceLine});
}

DriverScript::DriverScript(const SolutionScript& script, const std::string& levelTag) {
    for (const char* line : kStart)
        add(line, 0);
    add("startgame " + levelTag, 0);
    add("until scene=" + levelTag + " max 600", 0);
    add("until top=GameState max 600", 0);
    add("until curtain=idle max 300", 0);
    for (const auto& line : script.opening)
        add(line.text, 0, line.number);
    _pictures.push_back("0.png");
    add("screenshot 0.png", 0);
    for (std::size_t i = 0; i < script.steps.size(); ++i) {
        const int section = static_cast<int>(i) + 1;
        for (const auto& line : script.steps[i].commands)
            add(line.text, section, line.number);
        // A step that runs into an ending other than the win stops here, not at the win.
        add("expect gameState \"\"", section);
        _pictures.push_back(std::to_string(section) + ".png");
        add("screenshot " + _pictures.back(), section);
    }
    const int win = static_cast<int>(script.steps.size()) + 1;
    for (const auto& line : script.win.commands)
        add(line.text, win, line.number);
    _pictures.push_back("win.png");
    add("screenshot win.png", win);
    add("until outcome max 1800", win);
    add("expect gameState \"gameWin\"", win);
    // Its last line is the state with the result panel's caption.
    add("state", win);
}

std::string DriverScript::text() const {
    std::string out;
    for (const auto& line : _lines)
        out += line.text + "\n";
    return out;
}

std::string DriverScript::describeFailure(const SolutionScript& script, const Level& level,
                                          std::size_t picturesWritten, const std::string& cmd,
                                          const std::string& why) const {
    std::string out = "level " + std::to_string(level.number) + " " + level.name + " (" + level.tag + "), ";
    const int steps = static_cast<int>(script.steps.size());
    // The run stops at its first error: the section whose picture is missing holds it.
    const bool afterWinPicture = picturesWritten >= _pictures.size();
    const int section = static_cast<int>(std::min(picturesWritten, _pictures.size() - 1));
    if (section == 0) {
        out += "the opening";
    } else if (section <= steps) {
        out += "step " + std::to_string(section) + " " + quoted(script.steps[section - 1].caption);
    } else {
        out += "the win " + quoted(script.win.caption);
    }
    // A run that stopped without an error line (a crash) names no command.
    if (cmd.empty()) return out + ": " + why;
    if (afterWinPicture) return out + ": the level was not won (" + why + ")";
    for (const auto& line : _lines) {
        if (line.section == section && line.sourceLine > 0 && line.text == cmd)
            return out + ", line " + std::to_string(line.sourceLine) + " " + quoted(cmd) + ": " + why;
    }
    if (section == 0) return out + ": the level did not start (" + why + ")";
    if (section <= steps) return out + ": the level ended during the step (" + why + ")";
    return out + ": " + quoted(cmd) + ": " + why;
}

} // namespace raiders
