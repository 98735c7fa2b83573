/*
 * Inflates a zlib stream chunk by chunk into a growing string, under a hard limit on the output
 * size. Each pass refills the input if it has run dry, makes room for output, inflates and trims.
 * Every way out of the loop leads through inflateEnd, and only a stream that reached its end is
 * returned.
 */
#include "engine/assets/Inflate.h"

#include <algorithm>
#include <climits>
#include <zlib.h>

namespace engine {

std::optional<std::string> inflateZlib(std::string_view compressed, std::size_t maxSize, std::string& error) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) {
        error = "cannot start inflating";
        return std::nullopt;
    }
    std::string out;
    const auto* next = reinterpret_cast<const Bytef*>(compressed.data());
    std::size_t inLeft = compressed.size();
    constexpr std::size_t kChunk = 64 * 1024;
    int ret = Z_OK;
    while (ret != Z_STREAM_END) {
        // zlib counts in uInt: feed very large inputs in pieces.
        if (zs.avail_in == 0 && inLeft > 0) {
            auto piece = static_cast<uInt>(std::min<std::size_t>(inLeft, UINT_MAX));
            zs.next_in = const_cast<Bytef*>(next);
            zs.avail_in = piece;
            next += piece;
            inLeft -= piece;
        }
        if (out.size() >= maxSize) {
            error = "inflates to more than " + std::to_string(maxSize) + " bytes";
            break;
        }
        // Capped so the output cannot pass the limit: with maxSize 100000 the first pass offers
        // 65536 bytes and a second, after a full first, 34464.
        std::size_t room = std::min(kChunk, maxSize - out.size());
        std::size_t used = out.size();
        out.resize(used + room);
        zs.next_out = reinterpret_cast<Bytef*>(out.data() + used);
        zs.avail_out = static_cast<uInt>(room);
        ret = inflate(&zs, Z_NO_FLUSH);
        // Cuts off the part zlib did not fill, so the next pass appends right after the last real
        // byte.
        out.resize(used + (room - zs.avail_out));
        if (ret == Z_STREAM_END || ret == Z_OK) continue;
        if (ret == Z_BUF_ERROR) {
            // Room was given for output, so no progress means the input ran out.
            error = "truncated (the stream ends early)";
        } else if (ret == Z_NEED_DICT) {
            error = "needs a preset dictionary";
        } else if (ret == Z_MEM_ERROR) {
            error = "out of memory";
        } else {
            error = std::string("damaged: ") + (zs.msg ? zs.msg : "invalid data");
        }
        break;
    }
    inflateEnd(&zs);
    if (ret != Z_STREAM_END) {
        if (error.empty()) error = "truncated";
        return std::nullopt;
    }
    return out;
}

} // namespace engine
