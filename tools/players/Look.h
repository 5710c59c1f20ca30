#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Texture.h"
#include "engine/ui/UiSnapshot.h"

// One picture of the screen as the player sees it, row 0 at the bottom.
struct Frame {
    int width = 0, height = 0;
    std::vector<engine::Rgba8> pixels;

    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    const engine::Rgba8& at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// What one look takes in: the picture and the interface's elements (names, boxes, texts), when it was.
struct Look {
    float time = 0.0f;
    Frame frame;
    std::vector<engine::UiElement> ui;

    // The first visible element with that name, or null.
    const engine::UiElement* find(std::string_view name) const;
    // The first element with that name that takes taps, or null.
    const engine::UiElement* tappable(std::string_view name) const;
    std::string text(std::string_view name) const;  // empty when not shown
    // Whether a press at `at` would land on a control (or the banner) rather than the play area.
    bool onControl(engine::Vec2 at, float margin) const;
};
