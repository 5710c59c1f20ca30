#include "tools/autoplay/DropPlayer.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "game/decoration/DropController.h"
#include "tools/autoplay/Finger.h"

using engine::Vec2;
using engine::Vec3;

namespace {

// Tap when the layer is within this share of the drop's tolerance both now and, by its present speed,
// after the coming frame: the tap lands in that frame, before or after the swing moves it.
constexpr float aimShare = 0.5f;

}  // namespace

void DropPlayer::step(Finger& finger, const CakeView&) {
    finger.lift();
    const DropController* drop = DropController::runningDropPhase.get();
    if (!drop || !drop->dropWindow || !drop->dropContent || !drop->targetPosition) {
        last_.reset();
        tapAt_.reset();
        return;
    }
    const float now = engine::Time::time();
    if (tapAt_) {
        Vec2 at;
        if (now >= *tapAt_ && finger.findPlayAreaPoint(at) && finger.tap(at)) tapAt_.reset();
        return;
    }
    const Vec3 layer = drop->dropContent->position();
    const Vec3 target = drop->targetPosition->position();
    const std::optional<Vec3> before = last_;
    const float beforeTime = lastTime_;
    last_ = layer;
    lastTime_ = now;
    if (!before || finger.held() || now <= beforeTime) return;
    // One frame's movement, and the movement over the reaction time at the present speed.
    const Vec3 frame = layer - *before;
    const Vec3 then = layer + frame * (style_.reaction / (now - beforeTime));
    const Vec3 next = then + frame;
    const float reach = drop->tolerance * aimShare;
    if (std::max(DropController::horizontalDistance(target, then), DropController::horizontalDistance(target, next)) >= reach)
        return;
    if (style_.reaction > 0.0f) {
        std::uniform_real_distribution<float> spread(-style_.reactionSpread, style_.reactionSpread);
        tapAt_ = now + style_.reaction + spread(random_);
        return;
    }
    Vec2 at;
    if (finger.findPlayAreaPoint(at)) finger.tap(at);
}
