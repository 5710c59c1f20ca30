/*
 * Plays a smoothing phase by stroking the spatula over the cake's screen outline, which is worked
 * out anew each frame. stroke_ sets the direction and the column, along_ the place within the
 * stroke, and paused_ holds the finger up between strokes. Without a phase, a collider mesh or a
 * camera the finger is lifted and the stroke waits where it was.
 */
#include "tools/autoplay/SweepPlayer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/assets/Mesh.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/Camera.h"
#include "game/cake/PhaseController.h"
#include "tools/autoplay/CakeView.h"
#include "tools/autoplay/Finger.h"

using engine::Vec2;
using engine::Vec3;

namespace {

// The cake's outline on the screen: the phase's surface as a cylinder round the turntable's axis.
bool outline(const PhaseController& phase, const CakeView& view, Vec2& low, Vec2& high) {
    const engine::MeshCollider* collider = phase.phaseCollider.get();
    const engine::Camera* camera = view.camera();
    if (!collider || !collider->sharedMesh || !camera) return false;
    const engine::Bounds b = collider->sharedMesh->bounds();
    const float radius = 0.5f * std::max(b.size().x, b.size().z);
    // The corners start inside out, so the first projected point sets both.
    low = Vec2(1e9f);
    high = Vec2(-1e9f);
    for (int i = 0; i < 36; ++i) {
        const float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / 36.0f;
        for (const float y : {b.min.y, b.max.y}) {
            const Vec3 p = collider->transform()->transformPoint(Vec3(radius * std::cos(a), y, radius * std::sin(a)));
            const Vec2 at(camera->worldToScreenPoint(p));
            low = glm::min(low, at);
            high = glm::max(high, at);
        }
    }
    return true;
}

}  // namespace

bool SweepPlayer::wantsContinue() const { return phase_ && phase_->CalculateProgress() >= 0.97f; }

void SweepPlayer::step(Finger& finger, const CakeView& view) {
    const float dt = engine::Time::deltaTime();
    if (paused_ > 0.0f) {
        paused_ -= dt;
        finger.lift();
        return;
    }
    Vec2 low, high;
    if (!phase_ || !outline(*phase_, view, low, high)) {
        finger.lift();
        return;
    }
    // Strokes a little inside the outline, up, then down; the next a little to one side.
    const float inset = 0.04f * (high.y - low.y);
    const float bottom = low.y + inset, top = high.y - inset;
    constexpr float sideways[] = {0.0f, 0.12f, -0.12f, 0.25f, -0.25f};
    // An up stroke and the down stroke after it share a column: strokes 2 and 3 both use 0.12,
    // which is 24 pixels right of the middle on a 400-pixel-wide outline. After ten strokes the
    // columns repeat.
    const float x = 0.5f * (low.x + high.x) + sideways[(stroke_ / 2) % 5] * (high.x - low.x) * 0.5f;
    const bool up = stroke_ % 2 == 0;
    const float y = up ? glm::mix(bottom, top, along_) : glm::mix(top, bottom, along_);
    const Vec2 at(x, y - view.toolOffset());
    if (finger.onPlayArea(at)) finger.hold(at);
    else finger.lift();
    const float speed = PIXELS_PER_SECOND * static_cast<float>(engine::Screen::height()) / 960.0f;
    // Progress goes on even while the point is off the play area and the finger is up, so such a
    // stroke still ends. The lower bound of 1 keeps a flat outline from dividing by zero.
    along_ += dt * speed / std::max(1.0f, top - bottom);
    if (along_ >= 1.0f) {
        along_ = 0.0f;
        ++stroke_;
        paused_ = PAUSE_SECONDS;
    }
}
