#pragma once
#include <random>

#include "engine/math/Math.h"

namespace engine {
class Button;
class GameObject;
class World;
}  // namespace engine

// The bot's one finger on the screen: it presses, drags and lifts the primary pointer and taps buttons
// where they are drawn, all through the engine's input, as a player's finger would. Positions are
// pixels from the bottom-left corner. A tap goes down in one frame and up at the start of the next.
// The finger never goes down in the frame it went up: the UI would take that as a press and a release.
class Finger {
public:
    explicit Finger(const engine::World& world) : world_(&world) {}

    // Call first in every frame: lets go of a tap made in the frame before.
    void beginFrame();
    // A hand that wanders up to `pixels` from where it means to hold, drifting over a fifth of a second;
    // taps stay exact. Repeatable: the wander has its own seed.
    void setJitter(float pixels) { jitter_ = pixels; }
    // True while a tap still waits for its release; the finger takes no other action then.
    bool busy() const { return tapping_; }

    // Puts the finger down at `at`, or drags it there when it is down already.
    void hold(const engine::Vec2& at);
    // Like hold, but a finger that would have to drag far is lifted instead, to go down at `at` in the
    // next frame: the tool follows a dragged finger only at a limited speed.
    void holdAt(const engine::Vec2& at);
    void lift();
    bool held() const { return held_; }
    engine::Vec2 position() const { return at_; }

    // Down now, up in the next frame; true when it went down. A held finger is only lifted (that costs
    // the frame) and false comes back.
    bool tap(const engine::Vec2& at);
    // Taps the button where it is drawn and nothing covers it, the middle if it can; false when it is
    // hidden, not interactable, covered, or the finger is busy.
    bool tapButton(const engine::Button* button);
    bool tapButton(const engine::GameObject* buttonObject);

    // Whether a press at `at` would reach the game's play area (and not a control or a window above it).
    bool onPlayArea(const engine::Vec2& at) const;
    // Some point of the play area near the middle of the screen, for taps that only need to reach it.
    bool findPlayAreaPoint(engine::Vec2& out) const;

private:
    const engine::World* world_;
    float jitter_ = 0.0f;
    engine::Vec2 wander_{0.0f}, wanderTarget_{0.0f};
    int wanderFrames_ = 0;
    std::minstd_rand wanderRandom_{20261224u};
    engine::Vec2 at_{0.0f};
    engine::Vec2 lastOnPlayArea_{-1.0f};
    bool held_ = false;
    bool tapping_ = false;
    bool wentUp_ = false;  // in this frame
};
