/*
 * Reads a file in binary mode through a fixed buffer into one string, so an empty file gives an
 * empty string and not a failure.
 */
#include "engine/assets/FileBytes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace engine {

std::optional<std::string> readFileBytes(const std::string& path, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    std::string data;
    char buffer[64 * 1024];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        data.append(buffer, n);
    // fread returns 0 both at the end and on an error; ferror tells them apart and needs the file
    // still open.
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        error = "read error";
        return std::nullopt;
    }
    return data;
}

} // namespace engine
