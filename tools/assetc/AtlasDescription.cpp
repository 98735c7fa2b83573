/*
 * Writes the packed regions as XML text, in the order they are given. Names and the image path
 * pass through the escaping, while numbers go in as they are.
 */
#include "tools/assetc/AtlasDescription.h"

#include "tools/assetc/Units.h"

namespace assetc {

std::string AtlasDescription::escape(const std::string& text) {
    std::string out;
    // Goes through the input once and appends to a separate string, so the & of an entity is not
    // escaped again: a<b becomes a&lt;b. Other bytes, including those of UTF-8 letters, are copied
    // unchanged.
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string AtlasDescription::write(const std::string& imagePath, const std::vector<AtlasRegion>& regions) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TextureAtlas imagePath=\"" +
                      escape(imagePath) + "\" scale=\"" + std::to_string(kPixelsPerUnit) + "\">\n";
    const auto attribute = [&out](const char* key, int value) {
        out += std::string(" ") + key + "=\"" + std::to_string(value) + "\"";
    };
    for (const AtlasRegion& r : regions) {
        out += "  <SubTexture name=\"" + escape(r.name) + "\"";
        attribute("x", r.box.x);
        attribute("y", r.box.y);
        attribute("width", r.box.width);
        attribute("height", r.box.height);
        if (r.trimmed()) {
            // The offsets are negated because they place the full frame relative to the trimmed
            // box: 3 px cut from the left gives frameX="-3".
            attribute("frameX", -r.trimX);
            attribute("frameY", -r.trimY);
            attribute("frameWidth", r.frameWidth);
            attribute("frameHeight", r.frameHeight);
        }
        out += "/>\n";
    }
    return out + "</TextureAtlas>\n";
}

} // namespace assetc
