/*
 * Turns the turntable and moves the camera once per frame, and lets two buttons step the speed. A
 * button press changes the stored level, which scales the eased base speed; the braking ratio then
 * scales that result before update() applies it as a rotation. Camera calls only record a target
 * pose and a rate, and update() does the moving. The static calls reach the component through
 * `instance`, which start() sets, so before that they change nothing and the speed query gives 0.
 */
#include "game/cake/RotationSpeedManager.h"

#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/cake/LevelHooks.h"
#include "game/cake/PhaseManager.h"
#include "game/cake/RotationSpeedLevel.h"

using engine::Vec3;

void RotationSpeedManager::reflect(engine::Reflector& r) {
    r.value("currentRotationSpeed", currentRotationSpeed);
    r.reference("rotationTarget", rotationTarget);
    r.reference("camTrans", camTrans);
    r.value("enabledColor", enabledColor);
    r.value("disabledColor", disabledColor);
    r.reference("plus", plus);
    r.reference("minus", minus);
    r.reference("plusMainImage", plusMainImage);
    r.reference("minusMainImage", minusMainImage);
    r.reference("speedText", speedText);
    r.reference("camPos1", camPos1);
    r.reference("camPos2", camPos2);
    r.value("posLerpRate", posLerpRate);
    r.value("locLerpRate", locLerpRate);
}

Vec3 RotationSpeedManager::baseRotationSpeed() {
    // At 60 frames per second one read closes 5/60, about 8%, of the gap, so from 0 toward 135 the
    // first read gives 11.25. With no level running the last value stays.
    if (PhaseManager::instance)
        currentRotationSpeed = engine::lerp(currentRotationSpeed, PhaseManager::instance->baseRotationSpeed,
                                            5.0f * engine::Time::deltaTime());
    return currentRotationSpeed;
}

// A stored level outside 0..4 (an edited file) is x1, and stepping goes on from there.
int RotationSpeedManager::storedLevel() {
    // Until start() has created the stored value, the level counts as 2, which is x1.
    const int level = savedSpeedLevel ? savedSpeedLevel->value() : 2;
    return level >= 0 && level <= 4 ? level : 2;
}

Vec3 RotationSpeedManager::SpeedValueForLevel() { return baseRotationSpeed() * speedFactor(storedLevel()); }

// With a base of 135 degrees per second, level 3 gives 202.5, and a damping ratio of 0.5 halves
// that to 101.25.
Vec3 RotationSpeedManager::ChosenSpeed() { return SpeedValueForLevel() * (1.0f - dampingRatio); }

float RotationSpeedManager::ChosenRPM() { return instance ? instance->ChosenSpeed().y / 360.0f : 0.0f; }

std::string RotationSpeedManager::speedString() const { return speedLabel(storedLevel()); }

void RotationSpeedManager::SetNewTargets(float fraction, float rateMult) {
    RotationSpeedManager* m = instance.get();
    // Without both poses the earlier targets and rate stay in force.
    if (!m || !m->camPos1 || !m->camPos2) return;
    m->posTarget = engine::lerp(m->camPos1->localPosition(), m->camPos2->localPosition(), fraction);
    m->rotTarget = engine::nlerp(m->camPos1->localRotation(), m->camPos2->localRotation(), fraction);
    m->rateMultiplier = rateMult;
}

void RotationSpeedManager::SetNewTargets(const engine::Transform& recordedTarget, float rateMult) {
    RotationSpeedManager* m = instance.get();
    if (!m) return;
    // The pose is read in local space and applied as the camera's local pose, so both must be
    // relative to equivalent parents.
    m->posTarget = recordedTarget.localPosition();
    m->rotTarget = recordedTarget.localRotation();
    m->rateMultiplier = rateMult;
}

void RotationSpeedManager::HoldPose(bool held) {
    if (RotationSpeedManager* m = instance.get()) m->poseHeld = held;
}

void RotationSpeedManager::BreakRotation(float changingTime, bool reverseBreak) {
    // Two brakes running together would both write dampingRatio, so the earlier one is stopped
    // first.
    if (rotationBreaker) stopRoutine(rotationBreaker);
    rotationBreaker = startRoutine(brake(changingTime, reverseBreak));
}

engine::Routine RotationSpeedManager::brake(float changingTime, bool reverseBreak) {
    const float startTime = engine::Time::time();
    const float from = reverseBreak ? 1.0f : 0.0f;
    const float to = reverseBreak ? 0.0f : 1.0f;
    // A ratio already at its goal ends the routine untouched. Otherwise time alone sets it: 0.25 s
    // into a 0.5 s brake it is 0.5. A zero duration gets there in one step.
    while ((reverseBreak && dampingRatio > 0.0f) || (!reverseBreak && dampingRatio < 1.0f)) {
        const float t = changingTime > 0.0f ? engine::clamp01((engine::Time::time() - startTime) / changingTime) : 1.0f;
        dampingRatio = engine::lerp(from, to, t);
        co_await engine::nextFrame();
    }
}

void RotationSpeedManager::start() {
    instance = this;
    dampingRatio = 0.0f;
    // The stored value is static, so a later level's manager reuses it. It must exist before
    // refreshControls() for the label to show the saved level.
    if (!savedSpeedLevel) savedSpeedLevel = std::make_unique<Tessarin::HardData<int>>("SPEED_LEVEL", 2);
    max = 5;
    if (plus) {
        plus->onClick.removeAllListeners();
        plus->onClick.addListener([this] { OnChoiceChanged(true); });
    }
    if (minus) {
        minus->onClick.removeAllListeners();
        minus->onClick.addListener([this] { OnChoiceChanged(false); });
    }
    refreshControls();
    SetNewTargets(0.0f, 100.0f);
}

void RotationSpeedManager::OnChoiceChanged(bool positive) {
    if (!savedSpeedLevel) return;  // made at start
    // Nothing clamps here: refreshControls() keeps the range by disabling the button at either
    // end. The new level is stored before SpeedChanged() runs, so that hook already reads it.
    savedSpeedLevel->setValue(storedLevel() + (positive ? 1 : -1));
    refreshControls();
    LevelHooks::get().SpeedChanged();
}

void RotationSpeedManager::refreshControls() {
    const int level = storedLevel();
    if (speedText) speedText->text = speedString();
    // `max` is one past the top level: at level 4, 4 + 1 equals 5 and plus is disabled.
    const bool canRise = level + 1 != max;
    const bool canFall = level != 0;
    if (plus) plus->interactable = canRise;
    if (minus) minus->interactable = canFall;
    if (plusMainImage) plusMainImage->color = canRise ? enabledColor : disabledColor;
    if (minusMainImage) minusMainImage->color = canFall ? enabledColor : disabledColor;
}

void RotationSpeedManager::update() {
    const float dt = engine::Time::deltaTime();
    if (rotationTarget) rotationTarget->rotate(ChosenSpeed() * dt, engine::Space::Self);
    // A held pose stops only the camera; the turntable keeps spinning.
    if (camTrans && !poseHeld) {
        camTrans->setLocalPosition(
            engine::lerp(camTrans->localPosition(), posTarget, rateMultiplier * posLerpRate * dt));
        camTrans->setLocalRotation(
            engine::nlerp(camTrans->localRotation(), rotTarget, rateMultiplier * locLerpRate * dt));
    }
}
