#pragma once

#include <functional>
#include <string>

namespace engine {

// Where the engine reports problems it recovers from (an unknown easing, a texture that
// failed to load). The game routes this into its own log; by default lines go to stderr.
using LogSink = std::function<void(const std::string& line)>;

void setLogSink(LogSink sink);
void engineLog(const std::string& line);

} // namespace engine
