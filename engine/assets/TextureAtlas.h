#pragma once

#include "engine/render/Texture.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Named regions of one atlas page. The description (XML) gives each region in page pixels and,
// for a trimmed region, its place in the untrimmed frame; `scale` (pixels per point) turns
// them into points. Loading is two steps so a loader can spread them over frames: read the
// description, then cut the decoded page.
class TextureAtlas {
public:
    // Reads a description. Malformed XML is logged with `path` and leaves the atlas empty;
    // a region with bad numbers is logged and left out.
    bool parseXml(std::string_view xml, const std::string& path);
    // Makes the textures from the page (loaded at scale()). A region outside the page is logged
    // and left out. Null (a page that failed to load) leaves the atlas without textures.
    void setPage(const TexturePtr& page, const std::string& path);
    // Both steps from files; the page defaults to the description's imagePath next to it.
    static std::shared_ptr<TextureAtlas> fromFiles(const std::string& xmlPath, std::string pagePath = {});

    // The texture of that name, or null.
    TexturePtr texture(std::string_view name) const;
    bool has(std::string_view name) const { return _textures.find(name) != _textures.end(); }
    // Every texture name, sorted.
    std::vector<std::string> names() const;
    std::size_t size() const { return _textures.size(); }
    bool empty() const { return _textures.empty(); }

    double scale() const { return _scale; }
    const std::string& imagePath() const { return _imagePath; }
    const TexturePtr& page() const { return _page; }

    // Drops every texture and the page.
    void clear();

private:
    struct Region {
        Rectangle pixels;
        bool trimmed = false;
        Rectangle
            frame; // pixels: the region sits at (−frame.x, −frame.y) in a frame.width × frame.height frame
    };

    double _scale = 1;
    std::string _imagePath;
    std::map<std::string, Region, std::less<>> _regions;
    std::map<std::string, TexturePtr, std::less<>> _textures;
    TexturePtr _page;
};

} // namespace engine
