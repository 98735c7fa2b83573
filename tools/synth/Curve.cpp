/*
 * Turns text such as "440>220" into points, places them in time and reads off values. The order of
 * use is parse, then bound with the gate length, then at: parse leaves points without a time
 * marked untimed, and at compares times without looking at that mark. bound works on a copy, so
 * one parsed curve can serve gates of different lengths.
 */
#include "Curve.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace synth {

namespace {
// from_chars takes no leading plus, so it is removed first. The whole text must be consumed, which
// rejects "12x", and the finite check rejects "inf" and "nan", which from_chars would accept.
bool number(std::string_view text, double& value) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const auto* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && std::isfinite(value);
}
} // namespace

std::optional<Curve> Curve::parse(std::string_view text, Scale scale, std::string& error) {
    Curve curve;
    curve._scale = scale;
    std::size_t start = 0;
    // Running while start equals the size gives a trailing '>' or an empty text one last empty
    // piece, which then fails as a bad number.
    while (start <= text.size()) {
        std::size_t end = text.find('>', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view piece = text.substr(start, end - start);
        Point point{0.0, 0.0, false};
        const std::size_t atSign = piece.find('@');
        if (atSign != std::string_view::npos) {
            if (!number(piece.substr(atSign + 1), point.time) || point.time < 0) {
                error = "bad time in '" + std::string(text) + "'";
                return std::nullopt;
            }
            point.timed = true;
            piece = piece.substr(0, atSign);
        }
        if (!number(piece, point.value)) {
            error = "bad number in '" + std::string(text) + "'";
            return std::nullopt;
        }
        // at divides by one value and raises the ratio to a power, so zero and negative values
        // cannot be allowed here.
        if (scale == Scale::Exponential && point.value <= 0) {
            error = "values of '" + std::string(text) + "' must be above 0";
            return std::nullopt;
        }
        // Equal times pass: two points at the same second make a sudden step.
        if (!curve._points.empty() && point.timed) {
            for (const Point& p : curve._points) {
                if (p.timed && p.time > point.time) {
                    error = "times of '" + std::string(text) + "' go backwards";
                    return std::nullopt;
                }
            }
        }
        curve._points.push_back(point);
        start = end + 1;
    }
    return curve;
}

Curve Curve::bound(double span) const {
    Curve out = *this;
    const std::size_t n = out._points.size();
    if (n == 0) return out;
    auto& p = out._points;
    if (!p[0].timed) p[0] = {p[0].value, 0.0, true};
    if (n > 1 && !p[n - 1].timed) {
        // A timed inner point may lie beyond the gate. The end then moves out to it, keeping times
        // in order: span 0.3 with a point at 0.5 ends at 0.5.
        double latest = 0;
        for (const Point& q : p) {
            if (q.timed) latest = std::max(latest, q.time);
        }
        p[n - 1] = {p[n - 1].value, std::max(span, latest), true};
    }
    // Both ends are timed by now, so every untimed run lies between two timed points. With times
    // 0, ?, ?, 0.6 the gaps become 0.2 and 0.4.
    std::size_t last = 0;
    for (std::size_t j = 1; j < n; ++j) {
        if (!p[j].timed) continue;
        for (std::size_t k = last + 1; k < j; ++k) {
            const double f = static_cast<double>(k - last) / static_cast<double>(j - last);
            p[k] = {p[k].value, p[last].time + (p[j].time - p[last].time) * f, true};
        }
        last = j;
    }
    return out;
}

double Curve::at(double t) const {
    if (_points.empty()) return 0.0;
    if (t < _points.front().time) return _points.front().value;
    for (std::size_t i = 1; i < _points.size(); ++i) {
        const Point& b = _points[i];
        if (t >= b.time) continue;
        const Point& a = _points[i - 1];
        const double f = b.time > a.time ? (t - a.time) / (b.time - a.time) : 1.0;
        // Equal steps in time give equal ratios: halfway from 440 to 220 this is about 311, where
        // the linear form below gives 330.
        if (_scale == Scale::Exponential) return a.value * std::pow(b.value / a.value, f);
        return a.value + (b.value - a.value) * f;
    }
    return _points.back().value;
}

} // namespace synth
