/*
 * Measures how far a ring of colours turned between two readings, and foretells when a wanted
 * colour will pass a fixed angle. Neither function keeps state. The first gives an angle, not a
 * speed, so it must be divided by the time between the readings before it can serve as the
 * second's spin.
 */
#include "tools/players/Turn.h"

#include <algorithm>
#include <cmath>

namespace turn {

std::optional<float> turned(const std::vector<int>& before, const std::vector<int>& now) {
    const int n = static_cast<int>(now.size());
    if (n == 0 || static_cast<int>(before.size()) != n) return std::nullopt;
    // Only a pattern of at least two colours, each on a twelfth of the ring, shows the turn.
    std::vector<int> counts;
    int unknown = 0;
    for (int c : now) {
        if (c < 0) {
            ++unknown;
            continue;
        }
        if (c >= static_cast<int>(counts.size())) counts.resize(c + 1, 0);
        ++counts[c];
    }
    const int kinds = static_cast<int>(std::count_if(counts.begin(), counts.end(), [&](int k) { return k >= n / 12; }));
    if (kinds < 2 || unknown > n / 5) return std::nullopt;
    int bestShift = 0, bestAlike = -1;
    // Place k now shows what stood at k - shift; the double modulo wraps negative indices. With
    // 180 places, shifts run from -36 to 36, 2 degrees each, and at least 153 places must agree.
    for (int shift = -n / 5; shift <= n / 5; ++shift) {
        int alike = 0;
        for (int k = 0; k < n; ++k) alike += now[k] == before[((k - shift) % n + n) % n] ? 1 : 0;
        if (alike > bestAlike) bestAlike = alike, bestShift = shift;
    }
    if (bestAlike < n * 0.85f) return std::nullopt;
    return FULL * static_cast<float>(bestShift) / static_cast<float>(n);
}

std::optional<Span> nextSpan(const std::vector<int>& ring, int colour, float spin, float after, float least, float at) {
    const int n = static_cast<int>(ring.size());
    if (n == 0 || std::abs(spin) < 1e-3f) return std::nullopt;
    const float period = FULL / std::abs(spin), step = period / static_cast<float>(n);
    // The place under the nozzle t seconds on is the one now a turn of spin * t before it.
    auto wanted = [&](float t) {
        // Wrapped into one turn, so -FULL / 4 reads three quarters round the ring; the min below
        // catches rounding up to n.
        float a = at - spin * t;
        a -= FULL * std::floor(a / FULL);
        return ring[std::min(n - 1, static_cast<int>(a / FULL * static_cast<float>(n)))] == colour;
    };
    float start = -1.0f;
    for (float t = after; t <= after + period; t += step) {
        const bool want = wanted(t);
        if (want && start < 0.0f) start = t;
        if (!want && start >= 0.0f) {
            if (t - start >= least) return Span{start, t};
            start = -1.0f;
        }
    }
    // A span still open after one turn is cut there, so a ring wholly of this colour gives the
    // full period.
    if (start >= 0.0f && after + period - start >= least) return Span{start, after + period};
    return std::nullopt;
}

}  // namespace turn
