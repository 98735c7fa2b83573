#pragma once

#include "tools/assetc/AtlasPacker.h"

#include <string>
#include <vector>

namespace assetc {

// The atlas XML of engine/assets/FORMAT.md: one SubTexture per region (sorted by name), with
// frame attributes only for trimmed regions.
class AtlasDescription {
public:
    AtlasDescription() = delete;

    static std::string write(const std::string& imagePath, const std::vector<AtlasRegion>& regions);
    static std::string escape(const std::string& text);
};

} // namespace assetc
