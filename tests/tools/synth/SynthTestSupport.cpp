#include "SynthTestSupport.h"

#include "Renderer.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <vorbis/vorbisfile.h>

namespace synth_test {

std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

synth::Recipe parseOrFail(const std::string& text, const std::string& source) {
    std::string error;
    auto recipe = synth::Recipe::parse(text, source, error);
    EXPECT_TRUE(recipe) << error;
    return recipe ? *recipe : synth::Recipe{};
}

synth::PcmBuffer renderOrFail(const synth::Recipe& recipe) {
    std::string error;
    auto pcm = synth::Renderer::render(recipe, error);
    EXPECT_TRUE(pcm) << error;
    return pcm ? *pcm : synth::PcmBuffer{};
}

namespace {
struct Reader {
    const std::vector<std::uint8_t>& bytes;
    std::size_t at = 0;
};
size_t readBytes(void* out, size_t size, size_t count, void* source) {
    auto* r = static_cast<Reader*>(source);
    const std::size_t n = std::min(size * count, r->bytes.size() - r->at);
    std::memcpy(out, r->bytes.data() + r->at, n);
    r->at += n;
    return size ? n / size : 0;
}
} // namespace

std::optional<Decoded> decodeOgg(const std::vector<std::uint8_t>& bytes) {
    Reader reader{bytes};
    OggVorbis_File file;
    const ov_callbacks callbacks{readBytes, nullptr, nullptr, nullptr};
    if (ov_open_callbacks(&reader, &file, nullptr, 0, callbacks) != 0) return std::nullopt;
    Decoded out;
    const vorbis_info* info = ov_info(&file, -1);
    out.channels = info->channels;
    out.rate = info->rate;
    out.samples.resize(static_cast<std::size_t>(out.channels));
    int section = 0;
    while (true) {
        float** pcm = nullptr;
        const long n = ov_read_float(&file, &pcm, 4096, &section);
        if (n < 0) {
            ov_clear(&file);
            return std::nullopt;
        }
        if (n == 0) break;
        for (int c = 0; c < out.channels; ++c) {
            out.samples[static_cast<std::size_t>(c)].insert(out.samples[static_cast<std::size_t>(c)].end(),
                                                            pcm[c], pcm[c] + n);
        }
    }
    ov_clear(&file);
    return out;
}

} // namespace synth_test
