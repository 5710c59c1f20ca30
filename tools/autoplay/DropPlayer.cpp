#include "tools/autoplay/DropPlayer.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "game/cake/DropController.h"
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
        passed_.reset();
        passedBefore_.reset();
        nearer_ = nearest_ = -1.0f;
        tapAt_.reset();
        return;
    }
    const Vec3 layer = drop->dropContent->position();
    const Vec3 target = drop->targetPosition->position();
    if (!style_.perfect()) {
        watchAsPerson(engine::Time::time(), DropController::horizontalDistance(target, layer));
        Vec2 at;
        if (tapAt_ && engine::Time::time() >= *tapAt_ && finger.findPlayAreaPoint(at) && finger.tap(at)) tapAt_.reset();
        return;
    }
    const std::optional<Vec3> before = last_;
    last_ = layer;
    if (!before || finger.held()) return;
    const Vec3 next = layer + (layer - *before);
    const float reach = drop->tolerance * aimShare;
    if (std::max(DropController::horizontalDistance(target, layer), DropController::horizontalDistance(target, next)) >= reach)
        return;
    Vec2 at;
    if (finger.findPlayAreaPoint(at)) finger.tap(at);
}

// The swing passes its spot twice a period, half a period apart: after two passes the next is as far
// after the last. The tap is planned for the first pass at least a reaction time away.
void DropPlayer::watchAsPerson(float now, float distance) {
    const bool passing = nearest_ >= 0.0f && nearer_ >= 0.0f && nearer_ < nearest_ && nearer_ <= distance;
    nearest_ = nearer_;
    nearer_ = distance;
    if (passing) {
        passedBefore_ = passed_;
        passed_ = now - engine::Time::deltaTime();
    }
    if (tapAt_ || !passed_ || !passedBefore_) return;
    const float half = *passed_ - *passedBefore_;
    if (half <= 0.05f) return;
    float pass = *passed_ + half;
    while (pass - now < style_.reaction) pass += half;
    std::uniform_real_distribution<float> spread(-style_.reactionSpread, style_.reactionSpread);
    tapAt_ = pass + spread(random_);
}
