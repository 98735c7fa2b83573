/*
 * Shows text by rendering it into a texture only when someone needs the result. Setters store a
 * value that differs and call invalidate(); update() then renders the text once, keeping the
 * layout, texture and page until the next change. Drawing and the measuring getters call update()
 * first, so they never see an outdated layout. The resolution is shared by the fields, and each
 * one compares it with the resolution it last rendered at.
 */
#include "engine/display/TextField.h"

#include "engine/core/EngineLog.h"
#include "engine/render/Painter.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace engine {

namespace {
double boxExtent(double v) { return std::isfinite(v) && v > 0 ? v : 0; }
} // namespace

TextField::TextField(double width, double height, std::string text, TextFormat format)
    : _text(std::move(text)), _format(std::move(format)), _boxWidth(boxExtent(width)),
      _boxHeight(boxExtent(height)) {}

void TextField::invalidate() {
    _dirty = true;
    markChanged();
}

void TextField::setText(std::string text) {
    if (text != _text) {
        _text = std::move(text);
        invalidate();
    }
}

void TextField::setFormat(TextFormat format) {
    if (!(format == _format)) {
        _format = std::move(format);
        invalidate();
    }
}

// The member pointer selects which format field to compare and set, so the setters below share one
// rule: an equal value causes no new rendering.
template <class T> void TextField::setFormatField(T TextFormat::*field, T v) {
    if (!(_format.*field == v)) {
        _format.*field = std::move(v);
        invalidate();
    }
}

void TextField::setFont(std::string v) { setFormatField(&TextFormat::font, std::move(v)); }
void TextField::setFontSize(double v) { setFormatField(&TextFormat::size, std::move(v)); }
void TextField::setColor(std::uint32_t v) { setFormatField(&TextFormat::color, std::move(v)); }
void TextField::setBold(bool v) { setFormatField(&TextFormat::bold, std::move(v)); }
void TextField::setItalic(bool v) { setFormatField(&TextFormat::italic, std::move(v)); }
void TextField::setHAlign(std::string v) { setFormatField(&TextFormat::hAlign, std::move(v)); }
void TextField::setVAlign(std::string v) { setFormatField(&TextFormat::vAlign, std::move(v)); }
void TextField::setLeading(double v) { setFormatField(&TextFormat::leading, std::move(v)); }

void TextField::setAutoScale(bool on) {
    if (on != _autoScale) {
        _autoScale = on;
        invalidate();
    }
}

void TextField::setWidth(double w) {
    // Resizing changes the layout box, not the scale, so the text is laid out again instead of
    // being stretched. At scaleX 2, a width of 100 gives a box of 50.
    double box = unscaledSize(w, scaleX());
    if (box != _boxWidth) {
        _boxWidth = box;
        invalidate();
    }
}

void TextField::setHeight(double h) {
    double box = unscaledSize(h, scaleY());
    if (box != _boxHeight) {
        _boxHeight = box;
        invalidate();
    }
}

void TextField::setResolution(double pixelsPerUnit) {
    if (!std::isfinite(pixelsPerUnit) || pixelsPerUnit <= 0) {
        engineLog("text: ignoring resolution " + std::to_string(pixelsPerUnit));
        return;
    }
    if (pixelsPerUnit != sResolution) {
        // Other fields need no dirty flag for this: update() finds that their _renderedResolution
        // differs and renders them again.
        sResolution = pixelsPerUnit;
        markChanged();
    }
}

void TextField::update() const {
    if (!_dirty && _renderedResolution == sResolution) return;
    TextRenderer::Result result =
        TextRenderer::render(_text, _format, _boxWidth, _boxHeight, sResolution, _autoScale);
    // Stored before the surface is checked, so bounds, line count and font size are up to date
    // even when there is nothing to draw.
    _layout = std::move(result.layout);
    _dirty = false;
    _renderedResolution = sResolution;
    ++_renderCount;
    // Without a surface the old picture must go too, or render() would still draw the previous
    // text.
    if (!result.surface) {
        _texture.reset();
        _page.reset();
        return;
    }
    // One page per field: its pixels are replaced, the texture only describes its new size.
    if (_page) {
        _page->replacePixels(result.surface.get());
    } else {
        _page = TexturePage::fromSurface(result.surface.get());
    }
    _texture = Texture::fromPage(_page, sResolution);
}

Rectangle TextField::textBounds() const {
    update();
    return _layout.bounds;
}

int TextField::lineCount() const {
    update();
    return static_cast<int>(_layout.lines.size());
}

double TextField::renderedFontSize() const {
    update();
    return _layout.fontSize;
}

const TexturePtr& TextField::texture() const {
    update();
    return _texture;
}

Rectangle TextField::getBounds(const DisplayObject* targetSpace) const {
    // Uses the whole box rather than the drawn text, so asking for bounds does not cause a
    // rendering; textBounds() gives the text's own extent.
    return getTransformationMatrix(targetSpace).transformRect({0, 0, _boxWidth, _boxHeight});
}

void TextField::render(Painter& painter) const {
    update();
    if (_texture) painter.drawTexture(*_texture, 0, 0);
}

// The JSON library by default throws when it writes out a string that is not valid UTF-8, so the
// text goes through validUtf8() first.
void TextField::describe(nlohmann::json& node) const { node["text"] = TextRenderer::validUtf8(_text); }

void TextField::dispose() {
    _texture.reset();
    _page.reset();
    DisplayObject::dispose();
}

} // namespace engine
