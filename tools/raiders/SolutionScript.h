#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace raiders {

// A fault in a solution script, a template or a run that stops the page build; the message says
// where ("line 7: ...").
class PageError : public std::runtime_error {
public:
    explicit PageError(const std::string& message) : std::runtime_error(message) {}
};

// One driver command of a solution script, with its line number there.
struct ScriptLine {
    int number = 0;
    std::string text;
};

// A captioned part of the walkthrough and the commands that play it.
struct Section {
    int line = 0; // of its "## " line
    std::string caption;
    std::vector<ScriptLine> commands;
};

// A level's winning path as a player plays it (see the README): the commands before the first
// step, the steps, the win and the moves that fail.
struct SolutionScript {
    std::vector<ScriptLine> opening;
    std::vector<Section> steps;
    Section win;
    std::vector<std::string> pitfalls;

    // Throws PageError naming the line of the first fault.
    static SolutionScript parse(const std::string& text);
};

} // namespace raiders
