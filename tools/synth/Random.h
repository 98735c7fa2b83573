#pragma once

#include <cstdint>

namespace synth {

// A small seeded generator (SplitMix64): the same seed gives the same noise on every machine,
// which std::uniform_real_distribution does not promise.
class Random {
public:
    explicit Random(std::uint64_t seed) : _state(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (_state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1).
    double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    // Uniform in [−1, 1).
    double bipolar() { return unit() * 2.0 - 1.0; }

private:
    std::uint64_t _state;
};

} // namespace synth
