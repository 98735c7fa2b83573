#pragma once

#include "PcmBuffer.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace synth {

// Decodes OGG Vorbis bytes back into samples, with libvorbisfile (as the game's mixer does).
class OggReader {
public:
    static std::optional<PcmBuffer> decode(const std::vector<std::uint8_t>& bytes);
};

} // namespace synth
