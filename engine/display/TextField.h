#pragma once

#include "engine/display/DisplayObject.h"
#include "engine/render/TextRenderer.h"
#include "engine/render/Texture.h"

#include <cstdint>
#include <string>

namespace engine {

// A box of UTF-8 text from (0, 0) to (width, height) in its own space. The text wraps at the
// box's width, breaks at "\n", and is clipped to the box. Its bounds are the whole box, so the
// field is touchable over all of it however little text it holds.
//
// The text is rasterised at the screen's resolution into one texture, again only when the text,
// its format, the box or the resolution changed.
class TextField : public DisplayObject {
public:
    TextField(double width, double height, std::string text, TextFormat format = {});
    static std::shared_ptr<TextField> create(double width, double height, std::string text,
                                             TextFormat format = {}) {
        return std::make_shared<TextField>(width, height, std::move(text), std::move(format));
    }

    const std::string& text() const { return _text; }
    void setText(std::string text);

    const TextFormat& format() const { return _format; }
    void setFormat(TextFormat format);
    const std::string& font() const { return _format.font; }
    void setFont(std::string font);
    double fontSize() const { return _format.size; }
    void setFontSize(double size);
    std::uint32_t color() const { return _format.color; }
    void setColor(std::uint32_t rgb);
    bool bold() const { return _format.bold; }
    void setBold(bool on);
    bool italic() const { return _format.italic; }
    void setItalic(bool on);
    const std::string& hAlign() const { return _format.hAlign; }
    void setHAlign(std::string align);
    const std::string& vAlign() const { return _format.vAlign; }
    void setVAlign(std::string align);
    double leading() const { return _format.leading; }
    void setLeading(double leading);

    // When on, the font shrinks (never grows) until the text fits the box.
    bool autoScale() const { return _autoScale; }
    void setAutoScale(bool on);

    // The box in the field's own units.
    double boxWidth() const { return _boxWidth; }
    double boxHeight() const { return _boxHeight; }
    // These resize the box, keeping the scale: the box becomes `w` / |scaleX| wide so that
    // width() reports `w` as for any object.
    void setWidth(double w) override;
    void setHeight(double h) override;

    // What the laid-out text covers in the field's own units; it extends past the box when the
    // text does not fit (the drawn text is clipped, the layout is not).
    Rectangle textBounds() const;
    int lineCount() const;
    // The font size the text is drawn at: fontSize(), or less when autoScale shrank it.
    double renderedFontSize() const;
    // The texture holding the drawn text (rendered now if out of date); null when nothing shows.
    const TexturePtr& texture() const;
    // How many times this field rasterised its text.
    int renderCount() const { return _renderCount; }

    // Pixels per design unit that text is rasterised at (default 2); the app sets it from the
    // screen size. Every field draws itself again at the new resolution.
    static double resolution() { return sResolution; }
    static void setResolution(double pixelsPerUnit);

    Rectangle getBounds(const DisplayObject* targetSpace) const override;
    void render(Painter& painter) const override;
    std::string className() const override { return "TextField"; }
    void describe(nlohmann::json& node) const override;
    void dispose() override;

private:
    void invalidate();
    template <class T> void setFormatField(T TextFormat::*field, T v);
    // Lays out and rasterises again when anything it depends on changed.
    void update() const;

    std::string _text;
    TextFormat _format;
    double _boxWidth, _boxHeight;
    bool _autoScale = false;

    mutable bool _dirty = true;
    mutable double _renderedResolution = 0;
    mutable TextRenderer::Layout _layout;
    mutable std::shared_ptr<TexturePage> _page;
    mutable TexturePtr _texture;
    mutable int _renderCount = 0;

    static inline double sResolution = 2;
};

} // namespace engine
