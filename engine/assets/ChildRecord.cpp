/*
 * Maps the format's kind keys to and from Kind values and pushes a parsed record onto a live
 * display object. Both lookups scan one table, so the two directions cannot disagree. applyTo sets
 * position first, then either a scale or a size depending on the kind, then the properties shared
 * by all kinds.
 */
#include "engine/assets/ChildRecord.h"

#include "engine/display/Image.h"
#include "engine/display/Scale9Image.h"
#include "engine/render/BlurFilter.h"

namespace engine {

namespace {
struct KindKey {
    const char* key;
    ChildRecord::Kind kind;
};
constexpr KindKey kKinds[] = {
    {"img", ChildRecord::Kind::Image},
    {"spr", ChildRecord::Kind::Sprite},
    {"mc", ChildRecord::Kind::Clip},
    {"btn", ChildRecord::Kind::Button},
    {"s9", ChildRecord::Kind::Scale9},
    {"text", ChildRecord::Kind::Text},
    {"shapeImg", ChildRecord::Kind::ShapeImage},
    {"comp", ChildRecord::Kind::Component},
    {"particle", ChildRecord::Kind::Particle},
};
} // namespace

std::optional<ChildRecord::Kind> ChildRecord::kindFromKey(std::string_view key) {
    for (const KindKey& k : kKinds) {
        if (key == k.key) return k.kind;
    }
    return std::nullopt;
}

const char* ChildRecord::kindKey(Kind kind) {
    for (const KindKey& k : kKinds) {
        if (k.kind == kind) return k.key;
    }
    // Reached only for a value that has no row in the table.
    return "";
}

void ChildRecord::applyTo(DisplayObject& object) const {
    object.setPosition(x, y);
    if (takesScale()) {
        object.setScaleX(scaleX);
        object.setScaleY(scaleY);
    } else if (kind == Kind::Scale9) {
        if (auto* s9 = dynamic_cast<Scale9Image*>(&object)) {
            // A width or height of zero or less means none was given, and the object keeps its
            // own.
            if (width > 0) s9->setWidth(width);
            if (height > 0) s9->setHeight(height);
        }
    } else if (auto* image = dynamic_cast<Image*>(&object); image && image->texture()) {
        // A shape is stretched to its size; computed from the texture so a skew does not count.
        double tw = image->texture()->width(), th = image->texture()->height();
        // A width of 50 over a texture 200 wide gives a scale of 0.25; without a positive size on
        // both sides the scale is 1.
        object.setScaleX(width > 0 && tw > 0 ? width / tw : 1);
        object.setScaleY(height > 0 && th > 0 ? height / th : 1);
    }
    object.setSkewX(skewX);
    object.setSkewY(skewY);
    object.setAlpha(alpha);
    object.setName(name);
    // Without a blend mode in the record, the object's current one stays.
    if (blend) object.setBlendMode(*blend);
    if (hasBlur) {
        if (auto* blur = dynamic_cast<BlurFilter*>(object.filter().get())) {
            blur->setBlurX(blurX);
            blur->setBlurY(blurY);
        } else {
            object.setFilter(std::make_shared<BlurFilter>(blurX, blurY));
        }
    }
}

} // namespace engine
