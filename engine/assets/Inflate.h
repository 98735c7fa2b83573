#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// The largest symbol data file the runtime inflates; a level's data is a few megabytes.
inline constexpr std::size_t kMaxInflatedSize = 256u << 20;

// Inflates a zlib (RFC 1950) stream. A damaged or truncated stream, or one that inflates past
// `maxSize` bytes, gives nullopt with the reason in `error`. Bytes after the stream's end are
// ignored.
std::optional<std::string> inflateZlib(std::string_view compressed, std::size_t maxSize, std::string& error);

} // namespace engine
