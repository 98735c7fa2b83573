#pragma once

#include "PcmBuffer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace synth {

// Encodes samples as OGG Vorbis. The stream's serial number is fixed and nothing else varies,
// so the same samples always give the same bytes; the last page's granule position is the exact
// sample count, so a decoder gives back exactly the frames that were rendered.
class OggWriter {
public:
    static constexpr int SerialNumber = 0x57554721;
    static constexpr float Quality = 0.4f;

    // Empty with `error` set when the encoder refuses the format.
    static std::vector<std::uint8_t> encode(const PcmBuffer& pcm, std::string& error);
};

} // namespace synth
