#pragma once

#include "tools/raiders/SolutionScript.h"

#include <string>
#include <vector>

namespace raiders {

// A level of the catalogue as its page names it.
struct Level {
    int number = 0; // index + 1
    std::string tag, name, message;
};

// The driver script the page build plays for a solution script: the level's start, then each
// section's commands followed by its picture, then the check that the level was won.
// Sections are numbered 0 (the opening), 1 to n (the steps) and n + 1 (the win).
class DriverScript {
public:
    struct Line {
        std::string text;
        int section = 0;
        int sourceLine = 0; // 0: added by the build
    };

    DriverScript(const SolutionScript& script, const std::string& levelTag);

    const std::vector<Line>& lines() const { return _lines; }
    std::string text() const;
    // The picture file of each section, in order: "0.png", "1.png"... "win.png".
    const std::vector<std::string>& pictures() const { return _pictures; }

    // What the build prints when the run stopped at the command `cmd` because of `why`, having
    // written the first `picturesWritten` pictures: the level, the section and the command.
    std::string describeFailure(const SolutionScript& script, const Level& level, std::size_t picturesWritten,
                                const std::string& cmd, const std::string& why) const;

private:
    void add(const std::string& text, int section, int sourceLine = 0);

    std::vector<Line> _lines;
    std::vector<std::string> _pictures;
};

} // namespace raiders
