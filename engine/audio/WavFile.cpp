/*
 * Walks the chunk list of a RIFF/WAVE buffer from behind its 12-byte header, reading only chunk
 * headers. It stops at the first length that overruns the buffer, and otherwise notes whether both
 * required chunks turned up.
 */
#include "engine/audio/WavFile.h"

#include <cstring>

namespace engine {

namespace {
// Assembled byte by byte, so neither alignment nor the host's byte order matters; four bytes must
// be readable.
std::uint32_t le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
} // namespace

bool wavChunksFit(const std::uint8_t* bytes, std::size_t size, std::string& why) {
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) {
        why = "not a RIFF/WAVE file";
        return false;
    }
    bool format = false, data = false;
    std::size_t at = 12;
    // Fewer than 8 bytes left cannot hold a chunk header and are ignored. The condition also keeps
    // `room` from wrapping below zero.
    while (at + 8 <= size) {
        const std::uint32_t length = le32(bytes + at + 4);
        const std::size_t room = size - at - 8;
        if (length > room) {
            why = "its '" + std::string(reinterpret_cast<const char*>(bytes + at), 4) + "' chunk claims " +
                  std::to_string(length) + " bytes, but only " + std::to_string(room) + " follow";
            return false;
        }
        if (std::memcmp(bytes + at, "fmt ", 4) == 0) format = true;
        if (std::memcmp(bytes + at, "data", 4) == 0) data = true;
        // Chunks are padded to an even length.
        at += 8 + length + (length & 1);
    }
    if (!format || !data) {
        why = format ? "no data chunk" : "no format chunk";
        return false;
    }
    return true;
}

} // namespace engine
