/*
 * Finds how many sample frames a file lasts at the mixer's rate, and ends channels by comparing
 * frame counts. Loading reads the whole file and goes by its first bytes: an Ogg stream is walked
 * page by page, a WAV is converted by SDL and measured. The backend holds no state of its own, so
 * collectEnded depends on AudioSystem::update having advanced the channels just before.
 */
#include "engine/audio/HeadlessBackend.h"

#include "engine/audio/AudioSystem.h"
#include "engine/audio/Sound.h"
#include "engine/audio/SoundChannel.h"
#include "engine/audio/WavFile.h"

#include <SDL.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace engine {

namespace {

// An empty file is read successfully as zero bytes; load() then turns it down by its size checks.
std::optional<std::vector<std::uint8_t>> readFile(const std::string& path, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = "no such file or not readable";
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        why = "read error";
        return std::nullopt;
    }
    return bytes;
}

// Sample frames of a WAV file once converted to the mixer's format, as the device would play it.
std::optional<std::int64_t> wavFrames(const std::vector<std::uint8_t>& bytes, std::string& why) {
    // MixerBackend::load makes the same check, so a WAV whose chunks do not fit is refused on both
    // backends.
    if (!wavChunksFit(bytes.data(), bytes.size(), why)) return std::nullopt;
    SDL_AudioSpec spec;
    Uint8* data = nullptr;
    Uint32 length = 0;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    // The 1 hands the stream to SDL, which closes it on failure too. From here on, each way out
    // has to free `data`.
    if (!SDL_LoadWAV_RW(rw, 1, &spec, &data, &length)) {
        why = SDL_GetError();
        return std::nullopt;
    }
    SDL_AudioCVT cvt;
    // Negative is an error, 0 means the samples already have the mixer's format, and then `length`
    // stands as the result.
    const int built = SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS, 2,
                                        AudioSystem::SampleRate);
    std::int64_t outBytes = length;
    if (built < 0) {
        why = SDL_GetError();
        SDL_FreeWAV(data);
        return std::nullopt;
    }
    if (built > 0 && length > 0) {
        // SDL converts in place, and the data may grow on the way, so the buffer is `len_mult`
        // times the source. The final size is `len_cvt`, not the buffer's size.
        std::vector<Uint8> buffer(static_cast<std::size_t>(length) * static_cast<std::size_t>(cvt.len_mult));
        std::memcpy(buffer.data(), data, length);
        cvt.buf = buffer.data();
        cvt.len = static_cast<int>(length);
        if (SDL_ConvertAudio(&cvt) != 0) {
            why = SDL_GetError();
            SDL_FreeWAV(data);
            return std::nullopt;
        }
        outBytes = cvt.len_cvt;
    }
    SDL_FreeWAV(data);
    // A frame is 2 channels of 2 bytes: 176400 bytes are 44100 frames, one second.
    return outBytes / 4; // 16-bit stereo
}

// The CRC that Ogg pages use: highest bit first, starting from 0, with no final inversion, so a
// zlib-style CRC-32 would not match. The table holds the effect of each byte value after eight
// shifts; for the single byte 1 the result is the polynomial itself, 0x04c11db7.
std::uint32_t oggCrc(const std::uint8_t* data, std::size_t size) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k)
                r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < size; ++i)
        crc = (crc << 8) ^ table[((crc >> 24) ^ data[i]) & 0xff];
    return crc;
}

// Starts at the last byte, the most significant: 44 AC 00 00 (hex) gives 0xAC44, which is 44100.
// At most 8 bytes fit the result.
std::uint64_t readLe(const std::uint8_t* p, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// An Ogg Vorbis stream decodes to exactly the sample count its last page's granule position
// gives, so the length is known without decoding; every page is checked against its CRC.
std::optional<std::int64_t> oggFrames(const std::vector<std::uint8_t>& bytes, std::string& why) {
    std::size_t at = 0;
    std::int64_t rate = 0;
    std::int64_t granule = -1;
    bool ended = false;
    while (at < bytes.size()) {
        // `at` never passes the end, so the subtraction cannot wrap. The fixed part of a page
        // header is 27 bytes.
        if (bytes.size() - at < 27 || std::memcmp(&bytes[at], "OggS", 4) != 0) {
            why = "damaged Ogg page at byte " + std::to_string(at);
            return std::nullopt;
        }
        // Byte 26 counts the segment sizes that follow the fixed header, and their sum is the
        // body. Three segments of 255, 255 and 10 give a header of 30 bytes and a body of 520.
        const std::size_t segments = bytes[at + 26];
        const std::size_t headerSize = 27 + segments;
        if (bytes.size() - at < headerSize) {
            why = "truncated Ogg page";
            return std::nullopt;
        }
        std::size_t bodySize = 0;
        for (std::size_t i = 0; i < segments; ++i)
            bodySize += bytes[at + 27 + i];
        if (bytes.size() - at < headerSize + bodySize) {
            why = "truncated Ogg page";
            return std::nullopt;
        }
        // Works on a copy because the checksum is computed with its own four bytes set to zero.
        std::vector<std::uint8_t> page(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                       bytes.begin() +
                                           static_cast<std::ptrdiff_t>(at + headerSize + bodySize));
        const auto storedCrc = static_cast<std::uint32_t>(readLe(&page[22], 4));
        std::fill(page.begin() + 22, page.begin() + 26, 0);
        if (oggCrc(page.data(), page.size()) != storedCrc) {
            why = "Ogg page checksum mismatch";
            return std::nullopt;
        }
        const std::uint8_t* body = &page[headerSize];
        if (at == 0) {
            // The identification header: packet type 1, "vorbis", version, channels, rate.
            if (bodySize < 16 || body[0] != 1 || std::memcmp(body + 1, "vorbis", 6) != 0) {
                why = "not an Ogg Vorbis stream";
                return std::nullopt;
            }
            // The rate comes after 1 byte of type, 6 of "vorbis", 4 of version and 1 of channels,
            // hence offset 12 and the minimum body of 16.
            rate = static_cast<std::int64_t>(readLe(body + 12, 4));
        }
        const auto pageGranule = static_cast<std::int64_t>(readLe(&page[6], 8));
        // A page on which no packet ends carries -1; the last real position is kept.
        if (pageGranule >= 0) granule = pageGranule;
        // Overwritten by each page, so only the end-of-stream flag of the last one counts. A file
        // cut off cleanly between two pages is caught by this.
        ended = (page[5] & 4) != 0;
        at += headerSize + bodySize;
    }
    if (rate <= 0 || granule < 0 || !ended) {
        why = rate <= 0 ? "no sample rate" : "the stream has no end";
        return std::nullopt;
    }
    // The position counts samples at the stream's own rate: 96000 at 48000 Hz become 88200 frames
    // here.
    return static_cast<std::int64_t>(
        std::llround(static_cast<double>(granule) * AudioSystem::SampleRate / static_cast<double>(rate)));
}

} // namespace

int HeadlessBackend::slotCount() const { return AudioSystem::Channels; }

std::shared_ptr<Sound> HeadlessBackend::load(const std::string& path, std::string& why) {
    auto bytes = readFile(path, why);
    if (!bytes) return nullptr;
    std::optional<std::int64_t> frames;
    // The content decides, not the file extension.
    if (bytes->size() >= 4 && std::memcmp(bytes->data(), "OggS", 4) == 0) {
        frames = oggFrames(*bytes, why);
    } else if (bytes->size() >= 12 && std::memcmp(bytes->data(), "RIFF", 4) == 0) {
        frames = wavFrames(*bytes, why);
    } else {
        why = "neither an OGG nor a WAV file";
    }
    if (!frames) return nullptr;
    // No chunk: such a sound has a length but no samples, and MixerBackend::begin refuses it.
    return std::make_shared<Sound>(std::filesystem::path(path).stem().string(), *frames, nullptr);
}

void HeadlessBackend::collectEnded(const Slots& slots, std::vector<int>& ended) {
    std::vector<const SoundChannel*> done;
    for (const auto& channel : slots) {
        if (!channel) continue;
        const std::int64_t total = channel->totalFrames();
        // A negative total marks a channel without an end, which is never collected.
        if (total >= 0 && channel->elapsedFrames() >= total) done.push_back(channel.get());
    }
    // Slots are reused, so slot order is not starting order. If slot 0 holds sequence 5 and slot 1
    // sequence 3, and both end in one update, slot 1 is reported first.
    std::sort(done.begin(), done.end(), [](auto* a, auto* b) { return a->sequence() < b->sequence(); });
    for (const auto* channel : done)
        ended.push_back(channel->slot());
}

} // namespace engine
