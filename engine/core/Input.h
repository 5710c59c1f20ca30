#pragma once
#include <string_view>

#include "engine/math/Math.h"

namespace engine {

enum class Key {
    Unknown, Escape, Space, Return, Backspace, Tab, Left, Right, Up, Down,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Count
};

Key keyFromName(std::string_view name);  // "space", "escape", "a", "1", "f1"...; Unknown otherwise

// Pointer and keyboard state of the current frame. The primary pointer is the left mouse button or
// the first touch; positions are in pixels, x to the right and y upward from the bottom-left corner.
// Fed by the window (SDL) or by a script, read by the game.
class Input {
public:
    static bool pointerDown();  // went down this frame
    static bool pointerHeld();
    static bool pointerUp();  // went up this frame
    static Vec2 pointerPosition();
    static int touchCount();  // 1 while the primary pointer is held
    static bool keyDown(Key key);
    static bool keyHeld(Key key);
    static bool keyUp(Key key);
    static bool anyKeyDown();

    // Feeding side.
    static void beginFrame();  // clears this frame's edges
    static void feedPointerMove(const Vec2& position);
    static void feedPointerButton(const Vec2& position, bool pressed);
    static void feedKey(Key key, bool pressed);
    static void reset();
};

}  // namespace engine
