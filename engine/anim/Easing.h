#pragma once

#include <string_view>

namespace engine {

// Maps a ratio of elapsed time (0 at the start, 1 at the end) to a ratio of the way travelled.
// Every named curve maps 0 to exactly 0 and 1 to exactly 1; in between some overshoot (back,
// elastic). Plain function pointers, so a tween calls them without indirection or allocation.
using EasingFunction = double (*)(double ratio);

// The named easing curves. "In" curves start slowly, "Out" curves end slowly, "InOut" runs the
// "In" curve over the first half and the "Out" curve over the second, "OutIn" the other way round:
//   linear, easeIn (cubic), easeOut, easeInOut, easeOutIn,
//   easeInBack, easeOutBack, easeInOutBack, easeOutInBack          (overshoot 1.70158),
//   easeInElastic, easeOutElastic, easeInOutElastic, easeOutInElastic,
//   easeInBounce, easeOutBounce, easeInOutBounce, easeOutInBounce.
// Ratios outside [0, 1] are clamped to it.
class Easing {
public:
    Easing() = delete;

    // The curve of that name, or nullptr when there is none.
    static EasingFunction find(std::string_view name);
    // The curve of that name; linear for an unknown name, which is logged the first time it is asked for.
    static EasingFunction get(std::string_view name);

    static double linear(double ratio);
};

} // namespace engine
