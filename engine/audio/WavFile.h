#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace engine {

// Checks a RIFF/WAVE file's chunk list against the file before a decoder sees it: every chunk's
// size must fit in the bytes that are there, and the file needs a format and a data chunk. A
// damaged file that claims gigabytes is refused here instead of being allocated. False, with the
// reason, when the file cannot be trusted.
bool wavChunksFit(const std::uint8_t* bytes, std::size_t size, std::string& why);

} // namespace engine
