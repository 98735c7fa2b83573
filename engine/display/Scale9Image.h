#pragma once

#include "engine/display/DisplayObject.h"
#include "engine/render/Texture.h"

#include <array>
#include <cstdint>

namespace engine {

// A texture cut by a grid rectangle into nine parts and stretched to any size: the corners keep
// their size, the edges stretch along their side, the centre both ways. When the size is smaller
// than two corners together, the corners shrink in proportion and the middle disappears.
class Scale9Image : public DisplayObject {
public:
    // `source` in the texture's points, `dest` in the image's own space.
    struct Part {
        Rectangle source;
        Rectangle dest;
    };
    // Row by row from the top-left corner: top-left, top, top-right, left, centre, right,
    // bottom-left, bottom, bottom-right. Parts that draw nothing have an empty dest.
    using Parts = std::array<Part, 9>;

    // `grid` (in the texture's points) is the centre part; it is clamped into the texture.
    Scale9Image(TexturePtr texture, Rectangle grid);
    static std::shared_ptr<Scale9Image> create(TexturePtr texture, Rectangle grid) {
        return std::make_shared<Scale9Image>(std::move(texture), grid);
    }

    const TexturePtr& texture() const { return _texture; }
    // The grid is kept; the size follows the new texture unless it was set.
    void setTexture(TexturePtr texture);
    const Rectangle& scale9Grid() const { return _grid; }
    void setScale9Grid(Rectangle grid);
    std::uint32_t color() const { return _color; }
    void setColor(std::uint32_t rgb);

    // The drawn size in the image's own units (the texture's size until set).
    double boxWidth() const;
    double boxHeight() const;
    // These change the drawn size, keeping the scale: the image becomes `w` / |scaleX| wide so
    // that width() reports `w` as for any object.
    void setWidth(double w) override;
    void setHeight(double h) override;

    // The nine parts for a texture of the given size (in points) drawn at width × height.
    static Parts computeParts(double textureWidth, double textureHeight, Rectangle grid, double width,
                              double height);
    Parts parts() const;

    Rectangle getBounds(const DisplayObject* targetSpace) const override;
    void render(Painter& painter) const override;
    std::string className() const override { return "Scale9Image"; }
    void describe(nlohmann::json& node) const override;
    void dispose() override;

private:
    TexturePtr _texture;
    Rectangle _grid;
    std::uint32_t _color = 0xFFFFFF;
    double _width = -1, _height = -1; // negative: the texture's size
};

} // namespace engine
