/*
 * Draws every number from one shared generator, so each draw shifts the ones after it.
 */
#include "engine/core/Random.h"

#include <random>
#include <utility>

namespace engine {
namespace {

std::mt19937_64& generator() {
    // The fixed seed makes runs repeat even when seed is not called.
    static std::mt19937_64 g(0x5eed);
    return g;
}

}  // namespace

void Random::seed(std::uint64_t seed) { generator().seed(seed); }

float Random::value() {
    // 24 random bits over 2^24 steps reach 1.0 exactly, so the range is closed.
    const std::uint64_t bits = generator()() >> 40;
    return static_cast<float>(static_cast<double>(bits) / static_cast<double>((1u << 24) - 1));
}

float Random::range(float min, float max) {
    if (min > max) std::swap(min, max);
    return min + (max - min) * value();
}

int Random::rangeInt(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    // This distribution includes both ends, hence the minus 1: (0, 3) gives 0, 1 or 2.
    std::uniform_int_distribution<int> d(min, maxExclusive - 1);
    return d(generator());
}

}  // namespace engine
