#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace assetc {

// A library's files by path relative to its folder ("Fixture.png", "big_images/img_bg.png").
using PackageFiles = std::map<std::string, std::vector<std::uint8_t>>;

// Puts a library's folder into the package all at once: the files go to a temporary folder
// beside it, which then takes the place of the old folder. A failed build leaves the old folder
// as it was and no partial one.
class PackageWriter {
public:
    PackageWriter() = delete;

    // Writes <outDir>/<name>/. Throws CompileError when the files cannot be written.
    static void write(const std::filesystem::path& outDir, const std::string& name,
                      const PackageFiles& files);

    // Writes loose files at their paths below <outDir> ("icon/1.png"), leaving every other file
    // there alone. Each is written under a temporary name first; only when all of them are
    // written do they take their real names, so a failure leaves the old files and no partial one.
    static void writeLoose(const std::filesystem::path& outDir, const PackageFiles& files);
};

} // namespace assetc
