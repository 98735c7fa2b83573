/*
 * Pushes samples through libvorbis and libogg: samples become blocks, blocks become packets,
 * packets become pages, and pages are appended to the result. The three header packets must go in
 * before any audio, and a final write of zero samples must follow the last chunk. The analysis
 * state, block, stream and page are shared by all these steps, so the calls cannot be reordered.
 */
#include "OggWriter.h"

#include <algorithm>
#include <vorbis/vorbisenc.h>

namespace synth {

namespace {
// A page only points into the stream's own memory, so both parts are copied before the next page
// is asked for.
void append(std::vector<std::uint8_t>& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}
} // namespace

std::vector<std::uint8_t> OggWriter::encode(const PcmBuffer& pcm, std::string& error) {
    std::vector<std::uint8_t> out;
    const int channels = static_cast<int>(pcm.channels.size());
    vorbis_info info;
    vorbis_info_init(&info);
    if (channels < 1 || vorbis_encode_init_vbr(&info, channels, pcm.sampleRate, Quality) != 0) {
        error = "the Vorbis encoder does not take " + std::to_string(channels) + " channels at " +
                std::to_string(pcm.sampleRate) + " Hz";
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, SerialNumber);

    ogg_packet identification, comments, codebooks;
    vorbis_analysis_headerout(&dsp, &comment, &identification, &comments, &codebooks);
    // The Vorbis format fixes this order: identification, comments, codebooks.
    ogg_stream_packetin(&stream, &identification);
    ogg_stream_packetin(&stream, &comments);
    ogg_stream_packetin(&stream, &codebooks);
    ogg_page page;
    // The headers on pages of their own, so the audio starts on a fresh page.
    while (ogg_stream_flush(&stream, &page) != 0)
        append(out, page);

    // Run after each write to take out whatever the encoder has ready, which may be nothing,
    // because it holds samples back until a block is full.
    auto drain = [&] {
        ogg_packet packet;
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                // pageout yields only pages that are full enough; what remains waits for later
                // packets or for the flush at the end.
                while (ogg_stream_pageout(&stream, &page) != 0)
                    append(out, page);
            }
        }
    };
    const std::size_t frames = pcm.frames();
    constexpr std::size_t chunk = 4096;
    // 100000 frames go in as 24 chunks of 4096 and one of 1696.
    for (std::size_t at = 0; at < frames; at += chunk) {
        const std::size_t n = std::min(chunk, frames - at);
        // The buffer is requested anew for each chunk, since it is valid only until the matching
        // wrote call.
        float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
        for (int c = 0; c < channels; ++c) {
            const auto& samples = pcm.channels[static_cast<std::size_t>(c)];
            for (std::size_t i = 0; i < n; ++i)
                buffer[c][i] = static_cast<float>(samples[at + i]);
        }
        vorbis_analysis_wrote(&dsp, static_cast<int>(n));
        drain();
    }
    // End of stream: the encoder marks the last packet with the exact total of samples.
    vorbis_analysis_wrote(&dsp, 0);
    drain();
    while (ogg_stream_flush(&stream, &page) != 0)
        append(out, page);

    // Torn down in reverse order of setup, because the block refers to the analysis state and that
    // state to the info.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

} // namespace synth
