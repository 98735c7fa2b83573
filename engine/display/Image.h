#pragma once

#include "engine/display/DisplayObject.h"
#include "engine/render/Texture.h"

#include <cstdint>

namespace engine {

// A texture (or an atlas region) drawn at its size in points, top-left at (0, 0) of its own
// space; a pivot moves its anchor. `color` tints it.
class Image : public DisplayObject {
public:
    explicit Image(TexturePtr texture) : _texture(std::move(texture)) { setIsImage(); }
    static std::shared_ptr<Image> create(TexturePtr texture) {
        return std::make_shared<Image>(std::move(texture));
    }

    const TexturePtr& texture() const { return _texture; }
    // Keeps the image's scale; its size follows the new texture.
    void setTexture(TexturePtr texture);
    std::uint32_t color() const { return _color; }
    void setColor(std::uint32_t rgb);
    // The colour as a vertex takes it: red, green, blue.
    const std::uint8_t* colorBytes() const { return _colorBytes; }

    Rectangle getBounds(const DisplayObject* targetSpace) const override;
    // Only where the picture is drawn: a touch on a transparent part goes to what lies behind.
    DisplayObject* hitTest(Point local, bool grouped = true) override;
    void render(Painter& painter) const override;
    void dispose() override;
    std::string className() const override { return "Image"; }

private:
    TexturePtr _texture;
    std::uint32_t _color = 0xFFFFFF;
    std::uint8_t _colorBytes[3] = {0xFF, 0xFF, 0xFF};
};

} // namespace engine
