#pragma once

namespace cakebake {

// The sizes every level is built to. A layer (tier) is a sponge cylinder standing on the smoothed
// cream of the tier below; its cream surface starts just inside the sponge and smooths out to a
// shell `CREAM_THICKNESS` outside it.
constexpr int MAX_LAYERS = 3;
constexpr float CREAM_INSET = 0.01f;
constexpr float CREAM_THICKNESS = 0.08f;
constexpr float CREAM_SPACING = 0.03f;  // between cream vertices
constexpr float BODY_SPACING = 0.05f;   // sponges and colliders

struct Tier {
    float radius;
    float height;
    float base;  // height of the sponge's foot

    float shellRadius() const { return radius + CREAM_THICKNESS; }
    float shellTop() const { return base + height + CREAM_THICKNESS; }
};

// Tier 0 stands on the board, every next one on the smoothed top of the one below.
constexpr Tier tier(int index) {
    constexpr float radii[MAX_LAYERS] = {1.0f, 0.76f, 0.54f};
    const int i = index < 0 ? 0 : (index >= MAX_LAYERS ? MAX_LAYERS - 1 : index);
    return Tier{radii[i], 0.4f, static_cast<float>(i) * (0.4f + CREAM_THICKNESS)};
}

}  // namespace cakebake
