#pragma once
// Where the program finds its asset package, from the folder the program itself lies in: so an
// installed copy (bin/ beside share/wugo/assets) and the build tree both work.
#include <filesystem>
#include <optional>
#include <vector>

namespace wugo {

// The folders tried, in order: "assets" beside the program, the installed package relative to
// the program, and the build's own package when the program is the one the build made.
std::vector<std::filesystem::path> assetPackageCandidates(const std::filesystem::path& programFolder);

// The first candidate that holds a package (its level.xml); nothing when none does.
std::optional<std::filesystem::path> findAssetPackage(const std::filesystem::path& programFolder);

} // namespace wugo
