#pragma once

#include "engine/display/BlendMode.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class DisplayObject;

// What a child record of the symbol data says about one child of a sprite, a button skin or a
// clip frame. Values are stored ready to apply: skews in radians, blur already divided by 10.
struct ChildRecord {
    enum class Kind { Image, Sprite, Clip, Button, Scale9, Text, ShapeImage, Component, Particle };

    std::string symbol; // the symbol it shows (for text children: the field's own, unused name)
    Kind kind = Kind::Image;
    double x = 0, y = 0;
    double scaleX = 1, scaleY = 1;
    double skewX = 0, skewY = 0; // radians; a rotation is skewX == skewY
    double alpha = 1;
    std::string name; // instance name, may be empty
    bool hasBlur = false;
    double blurX = 0, blurY = 0;
    std::optional<BlendMode> blend;
    double width = 0, height = 0; // text, scale-9 and shape children

    // Text children, at their authored size (the library makes them at the content scale).
    std::string font;
    std::uint32_t color = 0;
    double fontSize = 12;
    std::string align;
    bool italic = false;
    bool bold = false;
    std::string text;

    // The kind key of the format ("img", "spr", "mc"...), and back; unknown keys give nullopt.
    static std::optional<Kind> kindFromKey(std::string_view key);
    static const char* kindKey(Kind kind);

    // Whether the record's scale applies: scale-9 and shape children take a size instead.
    bool takesScale() const { return kind != Kind::Scale9 && kind != Kind::ShapeImage; }

    // Position, scale (or size), skew, alpha, instance name, blend mode and blur. A blur the
    // object already has is retuned rather than replaced, so its offscreen targets survive.
    void applyTo(DisplayObject& object) const;
};

} // namespace engine
