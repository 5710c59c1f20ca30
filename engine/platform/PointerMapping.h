#pragma once
#include "engine/core/Input.h"
#include "engine/math/Math.h"

namespace engine {

// Window points (top-left origin, as SDL reports the mouse) to drawable pixels from the bottom-left,
// at the centre of the point; on a high-DPI screen one point covers several pixels.
Vec2 windowPointToPixels(const Vec2& point, const Vec2& windowSize, const Vec2& drawableSize);
// A touch in SDL's normalised window coordinates (0..1, top-left origin) to pixels from the bottom-left.
Vec2 touchToPixels(const Vec2& normalized, const Vec2& drawableSize);
// SDL key codes (SDL_Keycode values) to the engine's keys; Unknown for the rest.
Key keyFromSdlKeycode(int keycode);

}  // namespace engine
