/*
 * Keeps one process-wide record of the pointer and the keys, which the feed functions write and
 * the queries read. Held flags last from press to release, while the down and up flags mark a
 * change and stay set until beginFrame clears them. So beginFrame has to run before a frame's
 * events are fed; called after them, it would wipe the changes before the game could read them.
 */
#include "engine/core/Input.h"

#include <array>
#include <cctype>
#include <string>

namespace engine {
namespace {

struct InputState {
    Vec2 position{0.0f};
    bool held = false, down = false, up = false;
    std::array<bool, static_cast<size_t>(Key::Count)> keyHeld{}, keyDown{}, keyUp{};
};

InputState& state() {
    static InputState s;
    return s;
}

size_t index(Key key) { return static_cast<size_t>(key); }

}  // namespace

Key keyFromName(std::string_view name) {
    std::string n;
    for (char c : name) n += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (n == "escape" || n == "esc") return Key::Escape;
    if (n == "space") return Key::Space;
    if (n == "return" || n == "enter") return Key::Return;
    if (n == "backspace") return Key::Backspace;
    if (n == "tab") return Key::Tab;
    if (n == "left") return Key::Left;
    if (n == "right") return Key::Right;
    if (n == "up") return Key::Up;
    if (n == "down") return Key::Down;
    // Relies on the letters standing in a row in Key: "c" gives the index of A plus 2, which is
    // Key::C.
    if (n.size() == 1 && n[0] >= 'a' && n[0] <= 'z') return static_cast<Key>(index(Key::A) + (n[0] - 'a'));
    if (n.size() == 1 && n[0] >= '0' && n[0] <= '9') return static_cast<Key>(index(Key::Num0) + (n[0] - '0'));
    if (n.size() >= 2 && n[0] == 'f') {
        // atoi gives 0 when no digit follows, so "foo" and "f0" end as Unknown, while "f12" gives
        // F1 + 11. A lone "f" was already taken as a letter above.
        const int f = std::atoi(n.c_str() + 1);
        if (f >= 1 && f <= 12) return static_cast<Key>(index(Key::F1) + f - 1);
    }
    return Key::Unknown;
}

bool Input::pointerDown() { return state().down; }
bool Input::pointerHeld() { return state().held; }
bool Input::pointerUp() { return state().up; }
Vec2 Input::pointerPosition() { return state().position; }
int Input::touchCount() { return state().held ? 1 : 0; }
bool Input::keyDown(Key key) { return state().keyDown[index(key)]; }
bool Input::keyHeld(Key key) { return state().keyHeld[index(key)]; }
bool Input::keyUp(Key key) { return state().keyUp[index(key)]; }

bool Input::anyKeyDown() {
    for (bool d : state().keyDown)
        if (d) return true;
    return state().down;
}

void Input::beginFrame() {
    InputState& s = state();
    s.down = s.up = false;
    s.keyDown.fill(false);
    s.keyUp.fill(false);
}

void Input::feedPointerMove(const Vec2& position) { state().position = position; }

void Input::feedPointerButton(const Vec2& position, bool pressed) {
    InputState& s = state();
    s.position = position;
    // A repeated press or release moves the pointer but raises no second edge. A press and release
    // fed within one frame leave both down and up set, with held false.
    if (pressed == s.held) return;
    s.held = pressed;
    (pressed ? s.down : s.up) = true;
}

void Input::feedKey(Key key, bool pressed) {
    InputState& s = state();
    const size_t i = index(key);
    // Key repeat arrives as further presses of a held key; dropping them keeps keyDown to the
    // first one.
    if (key == Key::Unknown || s.keyHeld[i] == pressed) return;
    s.keyHeld[i] = pressed;
    (pressed ? s.keyDown[i] : s.keyUp[i]) = true;
}

void Input::reset() { state() = InputState{}; }

}  // namespace engine
