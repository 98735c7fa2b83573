#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace assetc {

// zlib (RFC 1950) streams at a fixed level, so that equal input gives equal bytes.
class ZlibCodec {
public:
    ZlibCodec() = delete;
    static constexpr int kLevel = 9;

    static std::vector<std::uint8_t> compress(const std::uint8_t* data, std::size_t size);
    static std::vector<std::uint8_t> compress(const std::string& text) {
        return compress(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    }
    // Throws CompileError on a damaged stream.
    static std::string decompress(const std::vector<std::uint8_t>& data);
};

} // namespace assetc
