/*
 * Reads a solution script line by line. A "## " line opens a section or records a pitfall, and the
 * commands below it go to the section opened last, through one pointer that moves along. Faults of
 * a line throw at once with its number; what the script lacks as a whole is checked after the last
 * line.
 */
#include "tools/raiders/SolutionScript.h"

#include <sstream>

namespace raiders {

namespace {

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Without a blank, find_first_of gives npos and the whole text is the word.
std::string firstWord(const std::string& s) { return s.substr(0, s.find_first_of(" \t")); }

PageError at(int line, const std::string& what) { return PageError("line " + std::to_string(line) + ": " + what); }

} // namespace

SolutionScript SolutionScript::parse(const std::string& text) {
    SolutionScript script;
    // Where the next command goes: the opening, a step or the win; null after a pitfall.
    std::vector<ScriptLine>* commands = &script.opening;
    bool won = false;
    std::istringstream in(text);
    int number = 0;
    for (std::string raw; std::getline(in, raw);) {
        ++number;
        const std::string line = trim(raw);
        // The line is already trimmed, so a bare "##" fails this test and is skipped below as a
        // comment, as is "### note".
        if (line.starts_with("## ")) {
            const std::string rest = trim(line.substr(3));
            const std::string kind = firstWord(rest);
            // "## step Open the gate" gives the kind "step" and the caption "Open the gate".
            const std::string caption = trim(rest.substr(kind.size()));
            if (kind != "step" && kind != "win" && kind != "pitfall")
                throw at(number, "unknown directive \"## " + kind + "\" (step, win or pitfall)");
            if (caption.empty()) throw at(number, "\"## " + kind + "\" needs its text");
            if (kind == "pitfall") {
                script.pitfalls.push_back(caption);
                commands = nullptr;
                continue;
            }
            // Pitfalls were handled above, so they may also follow the win; a step or a second win
            // may not.
            if (won) throw at(number, "\"## " + kind + "\" after the win");
            // Adding a step may move the earlier ones in memory, which leaves `commands` dangling
            // until it is set again below.
            Section& section = kind == "win" ? script.win : script.steps.emplace_back();
            if (kind == "win") {
                if (script.steps.empty()) throw at(number, "the win comes before any step");
                won = true;
            }
            section.line = number;
            section.caption = caption;
            commands = &section.commands;
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        const std::string name = firstWord(line);
        // DriverScript takes its own screenshots, and a failed run is placed by counting them, so
        // a script must not add any.
        if (name == "screenshot" || name == "quit")
            throw at(number, name + " belongs to the page build, not to a solution script");
        if (!commands) throw at(number, "a command after a pitfall belongs to no step: \"" + line + "\"");
        // The trimmed text is kept because describeFailure finds the source line by comparing it
        // with the command the game reports.
        commands->push_back({number, line});
    }
    if (script.steps.empty()) throw PageError("no \"## step\": a solution script has at least one step");
    if (!won) throw PageError("no \"## win\": a solution script ends with the win");
    if (script.pitfalls.empty()) throw PageError("no \"## pitfall\": the page lists the moves that fail");
    return script;
}

} // namespace raiders
