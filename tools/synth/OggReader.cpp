/*
 * Lets libvorbisfile pull a byte vector through a read callback and gathers the decoded floats per
 * channel. Rate and channel count are taken once, right after opening, and hold for the whole
 * result. A decoding error discards everything decoded so far.
 */
#include "OggReader.h"

#include <algorithm>
#include <cstring>
#include <vorbis/vorbisfile.h>

namespace synth {

namespace {
// Holds a reference, so the bytes must outlive the decoder that reads them.
struct Source {
    const std::vector<std::uint8_t>& bytes;
    std::size_t at = 0;
};
size_t read(void* out, size_t size, size_t count, void* data) {
    auto* source = static_cast<Source*>(data);
    // The clamp keeps the position within the vector; at the end the callback returns 0, which the
    // library takes as end of file.
    const std::size_t n = std::min(size * count, source->bytes.size() - source->at);
    std::memcpy(out, source->bytes.data() + source->at, n);
    source->at += n;
    return size ? n / size : 0;
}
} // namespace

std::optional<PcmBuffer> OggReader::decode(const std::vector<std::uint8_t>& bytes) {
    Source source{bytes};
    OggVorbis_File file;
    // Without a seek callback the library treats the data as a plain forward stream.
    const ov_callbacks callbacks{read, nullptr, nullptr, nullptr};
    if (ov_open_callbacks(&source, &file, nullptr, 0, callbacks) != 0) return std::nullopt;
    const vorbis_info* info = ov_info(&file, -1);
    PcmBuffer out;
    out.sampleRate = static_cast<int>(info->rate);
    out.channels.resize(static_cast<std::size_t>(info->channels));
    int section = 0;
    while (true) {
        float** pcm = nullptr;
        const long n = ov_read_float(&file, &pcm, 4096, &section);
        if (n < 0) {
            ov_clear(&file);
            return std::nullopt;
        }
        if (n == 0) break;
        // The sample arrays belong to the decoder and last only until the next read, so they are
        // copied now.
        for (std::size_t c = 0; c < out.channels.size(); ++c)
            out.channels[c].insert(out.channels[c].end(), pcm[c], pcm[c] + n);
    }
    ov_clear(&file);
    return out;
}

} // namespace synth
