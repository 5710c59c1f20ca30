#pragma once
#include <optional>
#include <vector>

// What the turntable's turn brings under a nozzle held still. A ring of the cake is read as the colour
// wanted at each of its angles, evenly spaced counter-clockwise on the screen from the right (-1 where
// nothing shows).
namespace turn {

constexpr float FULL = 6.2831853f;
// Where the nozzle works: the ring's front, nearest the player.
constexpr float FRONT = -FULL / 4.0f;

// How far (radians, counter-clockwise) the pattern `now` turned from `before`, when the pattern differs
// round the ring enough to tell and the best match is a clear one. Moves of up to a fifth of a turn.
std::optional<float> turned(const std::vector<int>& before, const std::vector<int>& now);

struct Span {
    float from = 0.0f, to = 0.0f;  // seconds from now
};
// The first span after `after` seconds, within one turn, while places of `ring` that want `colour`
// pass the angle `at`, the ring turning at `spin` radians a second. Spans under `least` seconds are
// skipped.
std::optional<Span> nextSpan(const std::vector<int>& ring, int colour, float spin, float after, float least,
                             float at = FRONT);

}  // namespace turn
