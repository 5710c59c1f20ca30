#pragma once
#include <optional>
#include <string_view>

// How the bot plays, chosen with `--player`:
// - perfect: reads the paint under the cream and the drop's swing exactly; the score's upper bound.
// - careful: a person who wants three stars: strands side by side, touching at their drawn width, a
//   steady hand (±4 px), a look over the cake for gaps and wrong colours before moving on, and a quarter
//   of a second to react to a drop.
// - rough: a hurried person: strands further apart, a shaky hand (±12 px) that runs over the design's
//   edges, no second look, and a slower tap.
// - hand: pipes as the careful player does, but smooths as a person does, at Speed x1: slow strokes up
//   and down over the cake as it shows on the screen, reading nothing of the cream.
struct PlayerStyle {
    enum class Kind { Perfect, Careful, Rough, Hand };
    Kind kind = Kind::Perfect;
    float ringSpacing = 0.09f;  // between neighbouring rings, world units
    float jitterPixels = 0.0f;  // how far the finger wanders from where it means to be
    float spill = 0.0f;         // how far past the design's part the finger stays down, world units
    bool mends = false;         // looks for gaps and wrong colours once the design is piped
    float reaction = 0.0f;      // seconds from deciding to drop to the tap
    float reactionSpread = 0.0f;  // the tap comes up to this much earlier or later

    bool perfect() const { return kind == Kind::Perfect; }

    static PlayerStyle Perfect() { return {}; }
    static PlayerStyle Careful() { return {Kind::Careful, 0.16f, 4.0f, 0.0f, true, 0.25f, 0.05f}; }
    static PlayerStyle Rough() { return {Kind::Rough, 0.21f, 12.0f, 0.04f, false, 0.35f, 0.1f}; }
    static PlayerStyle Hand() { return {Kind::Hand, 0.16f, 4.0f, 0.0f, true, 0.25f, 0.05f}; }
    // "perfect", "careful", "rough" or "hand"; none for anything else.
    static std::optional<PlayerStyle> named(std::string_view name) {
        if (name == "perfect") return Perfect();
        if (name == "careful") return Careful();
        if (name == "rough") return Rough();
        if (name == "hand") return Hand();
        return std::nullopt;
    }
};
