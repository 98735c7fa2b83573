#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace synth {

// A value that changes over a note: "440" stays put, "440>220" slides over the note's gate,
// "300>900@0.05>200@0.4" passes through points at given seconds from the note's start. Points
// without a time are spread evenly between their neighbours; the first is at 0, the last at the
// end of the gate. Before the first and after the last point the value holds.
class Curve {
public:
    enum class Scale { Linear, Exponential };

    Curve() = default;
    explicit Curve(double constant) { _points.push_back({constant, 0.0, true}); }

    // Parses the text; `exponential` slides evenly in pitch (frequencies), otherwise in value.
    // Exponential curves need positive values. Null with `error` set on a malformed text.
    static std::optional<Curve> parse(std::string_view text, Scale scale, std::string& error);

    // The curve with every point placed in time, for a gate of `span` seconds.
    Curve bound(double span) const;
    // The value at t seconds from the note's start, on a bound curve.
    double at(double t) const;
    double first() const { return _points.empty() ? 0.0 : _points.front().value; }

private:
    struct Point {
        double value;
        double time;
        bool timed;
    };
    std::vector<Point> _points;
    Scale _scale = Scale::Linear;
};

} // namespace synth
