#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace assetc {

// What one child of a sprite, a button skin or a clip layer is at one frame, in authored units
// exactly as the source gives it; record() converts to the package's units.
struct ChildState {
    std::string kind;   // the child's kind key: "img", "spr", "mc", "btn", "s9" or "text"
    std::string symbol; // the symbol it shows; for a text field, its text
    std::string name;   // instance name
    double x = 0, y = 0;
    double scaleX = 1, scaleY = 1;
    double rotation = 0, skewX = 0, skewY = 0; // degrees, clockwise
    double alpha = 1;
    bool visible = true;
    std::string blend; // empty: none given
    double blurX = 0, blurY = 0;
    // Scale-9 size (default: its picture's), text box; negative until set.
    double width = -1, height = -1;
    // Text fields only.
    double size = 20;
    std::uint32_t color = 0x000000;
    std::string font = "Noto Sans CJK SC";
    std::string align = "center";
    bool bold = false, italic = false;

    // The numbers a clip's tween moves between two keys.
    static constexpr std::array<double ChildState::*, 12> kTweened = {
        &ChildState::x,        &ChildState::y,     &ChildState::scaleX, &ChildState::scaleY,
        &ChildState::rotation, &ChildState::skewX, &ChildState::skewY,  &ChildState::alpha,
        &ChildState::blurX,    &ChildState::blurY, &ChildState::width,  &ChildState::height,
    };

    // The child record of the package (see engine/assets/FORMAT.md): positions and scale-9
    // sizes × 0.7, a rotation added to both skews, a scale-9's scale folded into its size, a
    // blur × 7 (the runtime divides by 10). Text boxes and sizes stay authored.
    nlohmann::json record() const;
};

} // namespace assetc
