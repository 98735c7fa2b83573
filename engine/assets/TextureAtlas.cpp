/*
 * Reads an atlas description and cuts its page picture into named textures. parseXml() fills
 * _regions in page pixels, then setPage() turns them into _textures in points, so the XML must
 * come first; fromFiles() runs both. Lookups see only _textures, which leaves out regions that did
 * not fit the page.
 */
#include "engine/assets/TextureAtlas.h"

#include "engine/assets/FileBytes.h"
#include "engine/core/EngineLog.h"

#include <cmath>
#include <cstdlib>
#include <pugixml.hpp>

namespace engine {

namespace {
// A finite attribute value, or `fallback` when absent; false when present but not a number.
bool number(const pugi::xml_node& node, const char* attr, double fallback, double& out) {
    pugi::xml_attribute a = node.attribute(attr);
    if (!a) {
        out = fallback;
        return true;
    }
    const char* text = a.value();
    char* end = nullptr;
    out = std::strtod(text, &end);
    // The whole text must be a number: "12px" stops at the "p" and fails, empty text moves `end`
    // nowhere, and "inf" or "nan" parse but are not finite.
    return end != text && *end == '\0' && std::isfinite(out);
}

// Keeps the slash, "a/b.xml" giving "a/"; a path without one gives an empty folder, so the
// picture's name is then used alone.
std::string folderOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
} // namespace

bool TextureAtlas::parseXml(std::string_view xml, const std::string& path) {
    // Everything is reset before parsing, so a bad file leaves an empty atlas, not a mix with the
    // old one. clear() does not touch the regions, hence the separate lines.
    clear();
    _regions.clear();
    _imagePath.clear();
    _scale = 1;
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
    if (!parsed) {
        engineLog("atlas: " + path + " is not valid XML (" + parsed.description() + " at byte " +
                  std::to_string(parsed.offset) + ")");
        return false;
    }
    pugi::xml_node root = doc.child("TextureAtlas");
    if (!root) {
        engineLog("atlas: " + path + " has no TextureAtlas element");
        return false;
    }
    _imagePath = root.attribute("imagePath").as_string();
    double scale = 1;
    if (!number(root, "scale", 1, scale) || scale <= 0) {
        engineLog("atlas: " + path + " has a bad scale, using 1");
        scale = 1;
    }
    _scale = scale;
    for (pugi::xml_node sub : root.children("SubTexture")) {
        std::string name = sub.attribute("name").as_string();
        Region r;
        double fx = 0, fy = 0, fw = 0, fh = 0;
        // Absent numbers become 0. A missing width or height therefore passes here and is caught
        // by the size test below.
        bool ok = !name.empty() && number(sub, "x", 0, r.pixels.x) && number(sub, "y", 0, r.pixels.y) &&
                  number(sub, "width", 0, r.pixels.width) && number(sub, "height", 0, r.pixels.height) &&
                  number(sub, "frameX", 0, fx) && number(sub, "frameY", 0, fy) &&
                  number(sub, "frameWidth", 0, fw) && number(sub, "frameHeight", 0, fh);
        if (!ok || r.pixels.width <= 0 || r.pixels.height <= 0) {
            engineLog("atlas: " + path + ": sub-texture '" + name + "' has bad numbers, left out");
            continue;
        }
        // A frame without a size is no frame (the region is untrimmed).
        r.trimmed = fw > 0 && fh > 0;
        r.frame = {fx, fy, fw, fh};
        // Of two sub-textures with the same name, the later one wins.
        _regions[name] = r;
    }
    return true;
}

// A null page leaves the atlas without textures but keeps the regions, so a later call with a page
// can still build them.
void TextureAtlas::setPage(const TexturePtr& page, const std::string& path) {
    _textures.clear();
    _page = page;
    if (!page) return;
    const double pw = page->pixelRegion().width, ph = page->pixelRegion().height;
    const double s = page->scale();
    for (const auto& [name, r] : _regions) {
        const Rectangle& p = r.pixels;
        // Both sides are in pixels. On a page 1024 wide, x 1000 with width 30 ends at 1030 and is
        // left out; ending exactly at 1024 is allowed.
        if (p.x < 0 || p.y < 0 || p.right() > pw || p.bottom() > ph) {
            engineLog("atlas: " + path + ": sub-texture '" + name + "' lies outside the page, left out");
            continue;
        }
        // Pixels become points: at scale 2, a region 100 pixels wide is 50 points wide. The frame
        // below is divided the same way so that the two match.
        Rectangle points{p.x / s, p.y / s, p.width / s, p.height / s};
        if (r.trimmed) {
            Rectangle frame{r.frame.x / s, r.frame.y / s, r.frame.width / s, r.frame.height / s};
            _textures[name] = Texture::region(page, points, &frame);
        } else {
            _textures[name] = Texture::region(page, points);
        }
    }
}

// Returns an atlas, never null, whatever fails; page() is null when no picture was loaded. An
// empty pagePath means the picture named in the XML, taken from the XML's folder.
std::shared_ptr<TextureAtlas> TextureAtlas::fromFiles(const std::string& xmlPath, std::string pagePath) {
    auto atlas = std::make_shared<TextureAtlas>();
    std::string error;
    auto xml = readFileBytes(xmlPath, error);
    if (!xml) {
        engineLog("atlas: cannot read " + xmlPath + ": " + error);
        return atlas;
    }
    if (!atlas->parseXml(*xml, xmlPath)) return atlas;
    if (pagePath.empty()) pagePath = folderOf(xmlPath) + atlas->imagePath();
    // The scale comes from the XML, which is why the picture is loaded after parsing.
    atlas->setPage(Texture::fromFile(pagePath, atlas->scale()), pagePath);
    return atlas;
}

TexturePtr TextureAtlas::texture(std::string_view name) const {
    auto it = _textures.find(name);
    return it == _textures.end() ? nullptr : it->second;
}

std::vector<std::string> TextureAtlas::names() const {
    std::vector<std::string> out;
    out.reserve(_textures.size());
    for (const auto& [name, t] : _textures)
        out.push_back(name);
    return out;
}

// Regions, scale and image path stay, so setPage() can rebuild the textures without reading the
// XML again.
void TextureAtlas::clear() {
    _textures.clear();
    _page.reset();
}

} // namespace engine
