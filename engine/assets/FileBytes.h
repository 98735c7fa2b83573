#pragma once

#include <optional>
#include <string>

namespace engine {

// The whole content of a file, or nullopt with the reason in `error` (missing, unreadable).
std::optional<std::string> readFileBytes(const std::string& path, std::string& error);

} // namespace engine
