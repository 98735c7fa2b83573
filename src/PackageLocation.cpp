#include "PackageLocation.h"

#include <system_error>

namespace wugo {

namespace fs = std::filesystem;

std::vector<fs::path> assetPackageCandidates(const fs::path& programFolder) {
    std::vector<fs::path> candidates = {programFolder / "assets",
                                        (programFolder / WUGO_INSTALLED_PACKAGE).lexically_normal()};
    // The program in its build tree plays the package its build made (which may be another
    // build's, and then a stale folder beside it must not win); an installed copy must never
    // fall back on the tree it was built in.
    std::error_code error;
    if (fs::equivalent(programFolder, WUGO_BUILD_PROGRAM_DIR, error))
        candidates.insert(candidates.begin(), WUGO_DEFAULT_ASSET_DIR);
    return candidates;
}

std::optional<fs::path> findAssetPackage(const fs::path& programFolder) {
    std::error_code error;
    for (const fs::path& candidate : assetPackageCandidates(programFolder)) {
        if (fs::is_regular_file(candidate / "level.xml", error)) return candidate;
    }
    return std::nullopt;
}

} // namespace wugo
