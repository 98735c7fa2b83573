#include "engine/display/Image.h"

#include "engine/render/Painter.h"

namespace engine {

void Image::setTexture(TexturePtr texture) {
    if (texture != _texture) {
        _texture = std::move(texture);
        markChanged();
    }
}

void Image::setColor(std::uint32_t rgb) {
    if (_color != rgb) {
        _color = rgb;
        _colorBytes[0] = static_cast<std::uint8_t>(rgb >> 16);
        _colorBytes[1] = static_cast<std::uint8_t>(rgb >> 8);
        _colorBytes[2] = static_cast<std::uint8_t>(rgb);
        markChanged();
    }
}

Rectangle Image::getBounds(const DisplayObject* targetSpace) const {
    double w = _texture ? _texture->width() : 0, h = _texture ? _texture->height() : 0;
    return getTransformationMatrix(targetSpace).transformRect({0, 0, w, h});
}

DisplayObject* Image::hitTest(Point local, bool grouped) {
    // Faint edges (soft outlines, glows) do not take touches either.
    constexpr int kOpaque = 32;
    DisplayObject* hit = DisplayObject::hitTest(local, grouped);
    if (hit && _texture && _texture->alphaAt(local.x, local.y) < kOpaque) return nullptr;
    return hit;
}

void Image::render(Painter& painter) const {
    if (_texture) painter.drawTexture(*_texture, 0, 0, _color);
}

void Image::dispose() {
    // The texture may be shared with other images (atlas regions): dropping our reference is
    // enough, the page goes when its last user does.
    _texture.reset();
    DisplayObject::dispose();
}

} // namespace engine
