#pragma once

#include <string>
#include <vector>

namespace raiders {

// Runs the game's program with `args` in `folder`, its standard output written to
// folder/out.jsonl and its errors to folder/err.txt; returns its exit status (-1 when it could
// not be started or did not exit normally).
int runProgram(const std::string& program, const std::vector<std::string>& args, const std::string& folder);

} // namespace raiders
