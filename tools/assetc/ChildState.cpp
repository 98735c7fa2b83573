/*
 * Writes a child's state as the package's positional array, where a value's place is its only
 * label. Ten common values come first, then those of a text field or scale-9, then filters and
 * blend mode.
 */
#include "tools/assetc/ChildState.h"

#include "tools/assetc/Units.h"

#include <algorithm>

namespace assetc {

nlohmann::json ChildState::record() const {
    const bool isText = kind == "text";
    const bool isScale9 = kind == "s9";
    nlohmann::json r = nlohmann::json::array();
    // A text field puts its name here, or "text" when it has none; the text itself follows as the
    // last text value.
    r.push_back(isText ? (name.empty() ? "text" : name) : symbol);
    r.push_back(kind);
    r.push_back(packageNumber(x * kContentScale));
    r.push_back(packageNumber(y * kContentScale));
    // A scale-9 writes 1 here because its scale is multiplied into the size below; writing both
    // would count it twice.
    r.push_back(packageNumber(isScale9 ? 1.0 : scaleX));
    r.push_back(packageNumber(isScale9 ? 1.0 : scaleY));
    // With rotation 30 and skewX 10 this gives 40, and 30 for the other axis.
    r.push_back(packageNumber(rotation + skewX));
    r.push_back(packageNumber(rotation + skewY));
    // An overshooting tween (easeOutBack) may carry alpha past its range for a few frames.
    r.push_back(packageNumber(std::clamp(alpha, 0.0, 1.0)));
    r.push_back(name);

    nlohmann::json filters = nullptr;
    if (blurX != 0 || blurY != 0) {
        filters = {
            {"blur",
             {{"blurX", packageNumber(blurX * kBlurScale)}, {"blurY", packageNumber(blurY * kBlurScale)}}}};
    }
    const nlohmann::json blendMode = blend.empty() ? nlohmann::json(nullptr) : nlohmann::json(blend);

    if (isText) {
        r.push_back(packageNumber(width));
        r.push_back(packageNumber(height));
        r.push_back(font);
        r.push_back(color);
        r.push_back(packageNumber(size));
        r.push_back(align);
        r.push_back(italic);
        r.push_back(bold);
        r.push_back(symbol);
    } else if (isScale9) {
        // Width 100 at scaleX 2 becomes 100 × 2 × 0.7 = 140.
        r.push_back(packageNumber(width * scaleX * kContentScale));
        r.push_back(packageNumber(height * scaleY * kContentScale));
    }
    r.push_back(filters);
    r.push_back(blendMode);
    return r;
}

} // namespace assetc
