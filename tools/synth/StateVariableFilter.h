#pragma once

namespace synth {

// A two-pole state variable filter (the trapezoidal form, stable while its cutoff moves), giving
// low, band and high pass at once.
class StateVariableFilter {
public:
    struct Output {
        double low, band, high;
    };

    // Cutoff in Hz (kept below the Nyquist frequency), resonance as Q.
    void setCutoff(double hz, double q, double sampleRate);
    Output process(double input);

private:
    double _a1 = 0, _a2 = 0, _a3 = 0, _k = 1.414;
    double _ic1 = 0, _ic2 = 0;
};

} // namespace synth
