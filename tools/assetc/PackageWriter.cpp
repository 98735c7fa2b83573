#include "tools/assetc/PackageWriter.h"

#include "tools/assetc/CompileError.h"

#include <fstream>
#include <system_error>
#include <unistd.h>

namespace assetc {

namespace fs = std::filesystem;

namespace {

void writeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw CompileError("cannot write " + path.string());
}

// Removes a folder, ignoring failure: it only ever holds what this program wrote.
void removeQuietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

} // namespace

void PackageWriter::write(const fs::path& outDir, const std::string& name, const PackageFiles& files) {
    std::error_code ec;
    fs::create_directories(outDir, ec);
    if (ec) throw CompileError("cannot make the folder " + outDir.string() + ": " + ec.message());

    // The process id keeps two builds of the same library from sharing a temporary folder.
    const std::string suffix = std::to_string(::getpid());
    const fs::path target = outDir / name;
    const fs::path staging = outDir / ("." + name + ".new-" + suffix);
    const fs::path retired = outDir / ("." + name + ".old-" + suffix);
    removeQuietly(staging);
    try {
        fs::create_directories(staging);
        for (const auto& [relative, bytes] : files) {
            const fs::path path = staging / relative;
            fs::create_directories(path.parent_path());
            writeFile(path, bytes);
        }
        if (fs::exists(target)) fs::rename(target, retired);
        fs::rename(staging, target);
    } catch (const fs::filesystem_error& e) {
        removeQuietly(staging);
        if (!fs::exists(target) && fs::exists(retired)) fs::rename(retired, target, ec);
        throw CompileError("cannot write " + target.string() + ": " + e.what());
    } catch (const CompileError&) {
        removeQuietly(staging);
        throw;
    }
    removeQuietly(retired);
}

} // namespace assetc
