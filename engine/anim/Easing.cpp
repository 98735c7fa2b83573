#include "engine/anim/Easing.h"

#include "engine/core/EngineLog.h"

#include <cmath>
#include <functional>
#include <mutex>
#include <numbers>
#include <set>
#include <string>

namespace engine {

namespace {

// Overshoot of the back curves: the usual constant, giving about 10% overshoot.
constexpr double kBackOvershoot = 1.70158;
// Period of the elastic curves' oscillation, as a ratio of the whole curve.
constexpr double kElasticPeriod = 0.3;

double cubicIn(double t) { return t * t * t; }

double cubicOut(double t) {
    const double u = t - 1.0;
    return u * u * u + 1.0;
}

double backIn(double t) { return t * t * ((kBackOvershoot + 1.0) * t - kBackOvershoot); }

double backOut(double t) {
    const double u = t - 1.0;
    return u * u * ((kBackOvershoot + 1.0) * u + kBackOvershoot) + 1.0;
}

double elasticIn(double t) {
    const double u = t - 1.0;
    return -std::pow(2.0, 10.0 * u) *
           std::sin((u - kElasticPeriod / 4.0) * (2.0 * std::numbers::pi) / kElasticPeriod);
}

double elasticOut(double t) {
    return std::pow(2.0, -10.0 * t) *
               std::sin((t - kElasticPeriod / 4.0) * (2.0 * std::numbers::pi) / kElasticPeriod) +
           1.0;
}

// Four parabolic hops of falling height, touching 1 between them.
double bounceOut(double t) {
    constexpr double strength = 7.5625;
    constexpr double span = 2.75;
    if (t < 1.0 / span) {
        return strength * t * t;
    }
    if (t < 2.0 / span) {
        t -= 1.5 / span;
        return strength * t * t + 0.75;
    }
    if (t < 2.5 / span) {
        t -= 2.25 / span;
        return strength * t * t + 0.9375;
    }
    t -= 2.625 / span;
    return strength * t * t + 0.984375;
}

double bounceIn(double t) { return 1.0 - bounceOut(1.0 - t); }

// Pins the end points, which the formulas above only reach up to rounding (the elastic ones not
// even that), and clamps the ratio.
template <EasingFunction Curve> double exactEnds(double t) {
    if (t <= 0.0) {
        return 0.0;
    }
    if (t >= 1.0) {
        return 1.0;
    }
    return Curve(t);
}

// First curve over the first half of the time and of the way, second curve over the rest. Both
// halves use the pinned curves, so they meet at exactly one half.
template <EasingFunction First, EasingFunction Second> double halves(double t) {
    return t < 0.5 ? 0.5 * exactEnds<First>(2.0 * t) : 0.5 * exactEnds<Second>(2.0 * t - 1.0) + 0.5;
}

struct NamedCurve {
    std::string_view name;
    EasingFunction function;
};

constexpr NamedCurve kCurves[] = {
    {"linear", &Easing::linear},
    {"easeIn", &exactEnds<cubicIn>},
    {"easeOut", &exactEnds<cubicOut>},
    {"easeInOut", &exactEnds<halves<cubicIn, cubicOut>>},
    {"easeOutIn", &exactEnds<halves<cubicOut, cubicIn>>},
    {"easeInBack", &exactEnds<backIn>},
    {"easeOutBack", &exactEnds<backOut>},
    {"easeInOutBack", &exactEnds<halves<backIn, backOut>>},
    {"easeOutInBack", &exactEnds<halves<backOut, backIn>>},
    {"easeInElastic", &exactEnds<elasticIn>},
    {"easeOutElastic", &exactEnds<elasticOut>},
    {"easeInOutElastic", &exactEnds<halves<elasticIn, elasticOut>>},
    {"easeOutInElastic", &exactEnds<halves<elasticOut, elasticIn>>},
    {"easeInBounce", &exactEnds<bounceIn>},
    {"easeOutBounce", &exactEnds<bounceOut>},
    {"easeInOutBounce", &exactEnds<halves<bounceIn, bounceOut>>},
    {"easeOutInBounce", &exactEnds<halves<bounceOut, bounceIn>>},
};

} // namespace

double Easing::linear(double ratio) {
    if (ratio <= 0.0) {
        return 0.0;
    }
    if (ratio >= 1.0) {
        return 1.0;
    }
    return ratio;
}

EasingFunction Easing::find(std::string_view name) {
    for (const NamedCurve& curve : kCurves) {
        if (curve.name == name) {
            return curve.function;
        }
    }
    return nullptr;
}

EasingFunction Easing::get(std::string_view name) {
    if (EasingFunction function = find(name)) {
        return function;
    }
    // A misspelt name is usually asked for again on every use; report it only once.
    static std::mutex mutex;
    static std::set<std::string, std::less<>> reported;
    bool firstTime = false;
    {
        std::lock_guard lock(mutex);
        if (reported.find(name) == reported.end()) {
            reported.emplace(name);
            firstTime = true;
        }
    }
    if (firstTime) {
        engineLog("Easing: unknown easing '" + std::string(name) + "', using linear");
    }
    return &Easing::linear;
}

} // namespace engine
