/*
 * Turns bytes into a zlib stream and back in memory; each direction makes its own zlib state and
 * throws CompileError on failure, so calls share nothing.
 */
#include "tools/assetc/ZlibCodec.h"

#include "tools/assetc/CompileError.h"

#include <zlib.h>

namespace assetc {

std::vector<std::uint8_t> ZlibCodec::compress(const std::uint8_t* data, std::size_t size) {
    // compressBound gives the largest size the result can have, so the output buffer cannot be too
    // small; compress2 then sets length to the size really used.
    uLongf length = compressBound(static_cast<uLong>(size));
    std::vector<std::uint8_t> out(length);
    if (compress2(out.data(), &length, data, static_cast<uLong>(size), kLevel) != Z_OK) {
        throw CompileError("zlib cannot compress the data");
    }
    out.resize(length);
    return out;
}

std::string ZlibCodec::decompress(const std::vector<std::uint8_t>& data) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) throw CompileError("zlib cannot start");
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    std::string out;
    char buffer[16384];
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - stream.avail_out);
        // Input used up with room left in the buffer means the stream was cut short. A full buffer
        // may leave output waiting inside zlib, so then the loop goes on.
        if (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) status = Z_DATA_ERROR;
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END) throw CompileError("damaged zlib data");
    return out;
}

} // namespace assetc
