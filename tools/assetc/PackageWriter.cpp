#include "tools/assetc/PackageWriter.h"

#include "tools/assetc/CompileError.h"

#include <algorithm>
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

// What another step of the build put into a library's folder (the level's sounds under sound/)
// moves on into the new folder; the library's own files are the new ones only.
void keepForeignFiles(const fs::path& retired, const fs::path& target, const std::string& name) {
    std::error_code ec;
    if (!fs::exists(retired, ec)) return;
    for (const auto& entry : fs::directory_iterator(retired, ec)) {
        const std::string file = entry.path().filename().string();
        const bool own = file == "big_images" || file == "sound.xml" || file == "tips.xml" ||
                         file == name + ".xml" || file == name + ".png" || file == name + ".bytes";
        if (own || fs::exists(target / file)) continue;
        fs::rename(entry.path(), target / file, ec);
    }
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
        keepForeignFiles(retired, target, name);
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

void PackageWriter::writeLoose(const fs::path& outDir, const PackageFiles& files) {
    const std::string suffix = ".new-" + std::to_string(::getpid());
    std::vector<fs::path> staged, madeFolders;
    const auto discard = [&] {
        for (const fs::path& path : staged)
            removeQuietly(path);
        // Folders made for the files go again, deepest (longest) first, when nothing else is in them.
        std::sort(madeFolders.begin(), madeFolders.end(),
                  [](const fs::path& a, const fs::path& b) { return a.native().size() > b.native().size(); });
        std::error_code ignored;
        for (const fs::path& folder : madeFolders)
            fs::remove(folder, ignored);
    };
    try {
        for (const auto& [relative, bytes] : files) {
            const fs::path path = outDir / relative;
            for (fs::path folder = path.parent_path(); !folder.empty() && !fs::exists(folder);
                 folder = folder.parent_path())
                madeFolders.push_back(folder);
            fs::create_directories(path.parent_path());
            const fs::path temporary = path.parent_path() / ("." + path.filename().string() + suffix);
            staged.push_back(temporary);
            writeFile(temporary, bytes);
        }
        // A folder where a file goes (perhaps one just made for another file) fails the rename
        // below; found now, before any file has taken its name.
        for (const auto& [relative, bytes] : files) {
            if (fs::is_directory(outDir / relative))
                throw CompileError("cannot write " + (outDir / relative).string() +
                                   ": a folder is in the way");
        }
        std::size_t i = 0;
        for (const auto& [relative, bytes] : files)
            fs::rename(staged[i++], outDir / relative);
    } catch (const fs::filesystem_error& e) {
        discard();
        throw CompileError("cannot write into " + outDir.string() + ": " + e.what());
    } catch (const CompileError&) {
        discard();
        throw;
    }
}

} // namespace assetc
