/*
 * Translates SDL mouse, touch and key input into the engine's terms; both position functions flip
 * y and clamp to the drawable's last pixel, or to 0 when the drawable is empty.
 */
#include "engine/platform/PointerMapping.h"

#include <algorithm>

#include <SDL.h>

namespace engine {

Vec2 windowPointToPixels(const Vec2& point, const Vec2& windowSize, const Vec2& drawableSize) {
    // A window side of 0 falls back to scale 1 instead of dividing by it.
    const Vec2 scale(windowSize.x > 0 ? drawableSize.x / windowSize.x : 1.0f,
                     windowSize.y > 0 ? drawableSize.y / windowSize.y : 1.0f);
    // With a 400x300 window on 800x600 pixels, point (0, 0) gives (0.5, 598.5), the middle of its
    // 2x2 pixel block.
    const Vec2 p((point.x + 0.5f) * scale.x - 0.5f, (windowSize.y - point.y - 0.5f) * scale.y - 0.5f);
    return glm::clamp(p, Vec2(0.0f), glm::max(drawableSize - 1.0f, Vec2(0.0f)));
}

Vec2 touchToPixels(const Vec2& normalized, const Vec2& drawableSize) {
    const Vec2 n = glm::clamp(normalized, Vec2(0.0f), Vec2(1.0f));
    const Vec2 p(n.x * drawableSize.x, (1.0f - n.y) * drawableSize.y);
    return glm::clamp(p, Vec2(0.0f), glm::max(drawableSize - 1.0f, Vec2(0.0f)));
}

Key keyFromSdlKeycode(int keycode) {
    // The three range cases rely on Key listing its letters, digits and function keys
    // consecutively, in SDL's order.
    if (keycode >= SDLK_a && keycode <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (keycode - SDLK_a));
    if (keycode >= SDLK_0 && keycode <= SDLK_9)
        return static_cast<Key>(static_cast<int>(Key::Num0) + (keycode - SDLK_0));
    if (keycode >= SDLK_F1 && keycode <= SDLK_F12)
        return static_cast<Key>(static_cast<int>(Key::F1) + (keycode - SDLK_F1));
    switch (keycode) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK: return Key::Escape;  // a phone's back button
        case SDLK_SPACE: return Key::Space;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return Key::Return;
        case SDLK_BACKSPACE: return Key::Backspace;
        case SDLK_TAB: return Key::Tab;
        case SDLK_LEFT: return Key::Left;
        case SDLK_RIGHT: return Key::Right;
        case SDLK_UP: return Key::Up;
        case SDLK_DOWN: return Key::Down;
        default: return Key::Unknown;
    }
}

}  // namespace engine
