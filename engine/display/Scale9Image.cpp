/*
 * Stretches a texture over a box by drawing up to nine pieces of it. On each render, parts() hands
 * the texture size, the grid and the box size to computeParts(), which cuts both source and
 * destination into three columns and three rows; render() then trims each piece to the texture's
 * content and paints it. The parts are not cached, so a setter only has to store its value and
 * mark the change. Bounds come from the box alone and ignore trimming.
 */
#include "engine/display/Scale9Image.h"

#include "engine/render/Painter.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace engine {

namespace {
// Turns NaN, infinite and negative sizes into 0, so the span arithmetic works on finite lengths
// only.
double extent(double v) { return std::isfinite(v) && v > 0 ? v : 0; }
// std::clamp would let NaN through, so a value that is not finite falls back to the lower limit.
double clamped(double v, double lo, double hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : lo; }

// Splits [0, size] into start, middle and end spans: the start and end keep their length and
// shrink in proportion when they do not both fit. Returns the three offsets and the end.
std::array<double, 4> spans(double start, double end, double size) {
    // With start 10, end 30 and size 100 the offsets are 0, 10, 70, 100. With size 20 the factor
    // is 0.5, giving 0, 5, 5, 20: the middle span is empty.
    double ends = start + end;
    if (ends > size) {
        double f = ends > 0 ? size / ends : 0;
        start *= f;
        end *= f;
    }
    return {0, start, size - end, size};
}
} // namespace

Scale9Image::Scale9Image(TexturePtr texture, Rectangle grid) : _texture(std::move(texture)), _grid(grid) {}

void Scale9Image::setTexture(TexturePtr texture) {
    if (texture != _texture) {
        _texture = std::move(texture);
        markChanged();
    }
}

void Scale9Image::setScale9Grid(Rectangle grid) {
    if (grid.x != _grid.x || grid.y != _grid.y || grid.width != _grid.width || grid.height != _grid.height) {
        _grid = grid;
        markChanged();
    }
}

void Scale9Image::setColor(std::uint32_t rgb) {
    if (_color != rgb) {
        _color = rgb;
        markChanged();
    }
}

// Only a negative stored width means "follow the texture"; a width set to 0 stays 0.
double Scale9Image::boxWidth() const { return _width >= 0 ? _width : _texture ? _texture->width() : 0; }
double Scale9Image::boxHeight() const { return _height >= 0 ? _height : _texture ? _texture->height() : 0; }

void Scale9Image::setWidth(double w) {
    double box = unscaledSize(w, scaleX());
    // Must be worked out before _width is stored, because boxWidth() reads it. Setting the size
    // the texture already gives marks no change.
    bool changed = box != boxWidth();
    _width = box; // from now on the size no longer follows the texture
    if (changed) markChanged();
}

void Scale9Image::setHeight(double h) {
    double box = unscaledSize(h, scaleY());
    bool changed = box != boxHeight();
    _height = box; // from now on the size no longer follows the texture
    if (changed) markChanged();
}

Scale9Image::Parts Scale9Image::computeParts(double tw, double th, Rectangle grid, double width,
                                             double height) {
    tw = extent(tw);
    th = extent(th);
    // The right and bottom edges are clamped from the left and top ones, so no source span is
    // negative. On a texture 100 wide, a grid at x 30 with width 90 ends at 100, leaving an empty
    // right column.
    double gl = clamped(grid.x, 0, tw), gt = clamped(grid.y, 0, th);
    double gr = clamped(grid.right(), gl, tw), gb = clamped(grid.bottom(), gt, th);
    // For a texture 100 wide with a grid at x 20, width 50, the source cuts are 0, 20, 70, 100.
    // Drawn 200 wide, the destination cuts are 0, 20, 170, 200, so only the middle stretches, from
    // 50 to 150.
    const std::array<double, 4> sx = {0, gl, gr, tw}, sy = {0, gt, gb, th};
    const std::array<double, 4> dx = spans(gl, tw - gr, extent(width)),
                                dy = spans(gt, th - gb, extent(height));
    Parts parts;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            parts[row * 3 + col] = {{sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]},
                                    {dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]}};
        }
    }
    return parts;
}

Scale9Image::Parts Scale9Image::parts() const {
    double tw = _texture ? _texture->width() : 0, th = _texture ? _texture->height() : 0;
    return computeParts(tw, th, _grid, boxWidth(), boxHeight());
}

Rectangle Scale9Image::getBounds(const DisplayObject* targetSpace) const {
    return getTransformationMatrix(targetSpace).transformRect({0, 0, boxWidth(), boxHeight()});
}

void Scale9Image::render(Painter& painter) const {
    if (!_texture) return;
    // A trimmed texture has no pixels outside its content: each part is cut to it, and its
    // destination by the same proportion.
    Rectangle content = _texture->contentRect();
    for (const Part& p : parts()) {
        if (p.dest.isEmpty()) continue;
        Rectangle src = p.source, dest = p.dest;
        double l = std::max(src.x, content.x), t = std::max(src.y, content.y);
        double r = std::min(src.right(), content.right()), b = std::min(src.bottom(), content.bottom());
        // An empty source column can still have a wide destination, as with a grid of width 0. It
        // has no ratio to scale by, so it is left uncut rather than divided by zero.
        if (src.width > 0) {
            if (r <= l) continue;
            double f = dest.width / src.width;
            // Source 20 to 70 drawn at 20 to 170 gives f = 3; if the content starts at 30, the
            // destination starts at 50 and is 120 wide. This uses the old src.x, so src is
            // replaced afterwards.
            dest = {dest.x + (l - src.x) * f, dest.y, (r - l) * f, dest.height};
            src = {l, src.y, r - l, src.height};
        }
        if (src.height > 0) {
            if (b <= t) continue;
            double f = dest.height / src.height;
            dest = {dest.x, dest.y + (t - src.y) * f, dest.width, (b - t) * f};
            src = {src.x, t, src.width, b - t};
        }
        painter.drawTexture(*_texture, src, dest, _color);
    }
}

void Scale9Image::describe(nlohmann::json& node) const {
    node["scale9Grid"] = {_grid.x, _grid.y, _grid.width, _grid.height};
}

void Scale9Image::dispose() {
    _texture.reset();
    DisplayObject::dispose();
}

} // namespace engine
