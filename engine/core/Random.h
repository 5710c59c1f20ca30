#pragma once
#include <cstdint>

namespace engine {

// The engine's uniform random numbers. Process-wide and seedable so that runs repeat.
class Random {
public:
    static void seed(std::uint64_t seed);
    // Uniform over the closed range [min, max]; min > max is swapped.
    static float range(float min, float max);
    // Uniform integer in [min, max) as the engine's integer range does; min when empty.
    static int rangeInt(int min, int maxExclusive);
    static float value();  // [0, 1], both ends included
};

}  // namespace engine
