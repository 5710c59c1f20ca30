/*
 * Runs the phase in which a swinging layer is dropped onto the cake by a tap. OnPhaseStart shows
 * the layer and starts the drop animator; OnDropPositioningComplete, reached by name through
 * call(), starts the swing and opens the tap window. OnTap measures the miss and sets a trigger on
 * the drop animator, and OnDropSuccess or OnDropFail, also reached by name, concludes the attempt.
 * Only success sets progress to 1.
 */
#include "game/cake/DropController.h"

#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "game/cake/FeedbackSounds.h"
#include "game/cake/RotationSpeedManager.h"

using engine::Vec3;

void DropController::reflect(engine::Reflector& r) {
    r.value("tolerance", tolerance);
    r.reference("swingAnimator", swingAnimator);
    r.reference("dropAnimator", dropAnimator);
    r.reference("dropContent", dropContent);
    r.reference("axisTransform", axisTransform);
    r.reference("indicator", indicator);
}

bool DropController::call(std::string_view method) {
    if (method == "OnDropPositioningComplete") OnDropPositioningComplete();
    else if (method == "OnDropSuccess") OnDropSuccess();
    else if (method == "OnDropFail") OnDropFail();
    else return false;
    return true;
}

// Height is left out, because the layer hangs above its target: (1, 5, 2) and (1.3, 0, 2.4) are
// 0.5 apart.
float DropController::horizontalDistance(const Vec3& a, const Vec3& b) {
    return glm::length(engine::Vec2(a.x - b.x, a.z - b.z));
}

void DropController::awake() { prepare(); }

// Once, at the rig's awake or at its phase's start, whichever comes first: a level that opens with a
// drop starts the phase before the rig is awake, and the awake must not hide the layer again.
void DropController::prepare() {
    if (prepared_) return;
    prepared_ = true;
    if (swingAnimator) swingAnimator->setEnabled(false);
    if (dropAnimator) dropAnimator->setEnabled(false);
    if (dropContent) {
        // The marker records where the layer belongs, so it must be made before the layer is moved
        // under the swing. It also takes the layer's original parent, which OnDropSuccess needs to
        // put the layer back.
        engine::GameObject* target = world()->createObject("target");
        target->transform()->setPosition(dropContent->position());
        target->transform()->setParent(dropContent->parent(), true);
        targetPosition = target->transform();
        if (swingAnimator) {
            dropContent->setParent(swingAnimator->transform(), true);
            // Zero offset and no rotation put the layer exactly at the swinging object's origin,
            // so it follows the swing.
            dropContent->setLocalPosition(Vec3(0.0f));
            dropContent->setLocalRotation(engine::Quat(1.0f, 0.0f, 0.0f, 0.0f));
        }
        dropContent->gameObject()->setActive(false);
    }
    setIndicatorShown(false);
}

void DropController::update() {
    if (RotationSpeedManager::instance && RotationSpeedManager::instance->rotationTarget)
        transform()->setRotation(RotationSpeedManager::instance->rotationTarget->rotation());
    if (indicatorShown() && targetPosition && dropContent) {
        const float d = horizontalDistance(targetPosition->position(), dropContent->position());
        tempCol = indicator->material().color();
        // The indicator brightens as the layer nears its target: alpha is 1 at distance 0, 0.5 at
        // 0.25 and 0 at 0.5. The material's other channels are kept.
        tempCol.a = 1.0f - 2.0f * d;
        indicator->material().setColor(tempCol);
    }
}

void DropController::OnPhaseStart() {
    prepare();
    if (axisTransform) {
        const Vec3 axis = axisTransform->position();
        const Vec3 rig = transform()->position();
        // Only x and z move to the axis; the rig keeps its own height, as does the indicator
        // below.
        transform()->setPosition(Vec3(axis.x, rig.y, axis.z));
        if (indicator) {
            engine::Transform* t = indicator->transform();
            t->setPosition(Vec3(axis.x, t->position().y, axis.z));
        }
    }
    runningDropPhase = this;
    if (dropContent) dropContent->gameObject()->setActive(true);
    setContentCastsShadow(false);
    if (dropAnimator) dropAnimator->setEnabled(true);
    // OnPhaseEnd makes the same call with true, so the two must stay paired.
    if (RotationSpeedManager::instance) RotationSpeedManager::instance->BreakRotation(0.5f, false);
}

void DropController::OnPhaseEnd() {
    runningDropPhase = nullptr;
    if (RotationSpeedManager::instance) RotationSpeedManager::instance->BreakRotation(0.5f, true);
}

void DropController::OnDropPositioningComplete() {
    if (swingAnimator) swingAnimator->setEnabled(true);
    dropWindow = true;
    setIndicatorShown(true);
}

void DropController::OnTap() {
    if (!dropWindow) return;
    // Closed before anything else, so one window takes one tap; further taps do nothing until
    // OnDropPositioningComplete opens it again.
    dropWindow = false;
    // With no target or no layer there is nothing to measure, and the error counts as 0.
    error = targetPosition && dropContent ? horizontalDistance(targetPosition->position(), dropContent->position()) : 0.0f;
    engine::Log::info("Drop error " + std::to_string(error));
    if (dropAnimator) {
        // An error equal to the tolerance is already a miss. The side of a miss comes from the
        // swing's local x: above 0 is right, while 0, below 0 or no swing animator is left.
        if (error < tolerance) dropAnimator->setTrigger("drop");
        else if (swingAnimator && swingAnimator->transform()->localPosition().x > 0.0f) dropAnimator->setTrigger("dropRight");
        else dropAnimator->setTrigger("dropLeft");
    }
    if (swingAnimator) swingAnimator->setEnabled(false);
}

void DropController::OnDropSuccess() {
    FeedbackSounds::play(FeedbackSounds::Cue::DropLanded);
    setIndicatorShown(false);
    // Takes the layer off the swinging object, so that a later swing cannot carry it along.
    if (dropContent && targetPosition) dropContent->setParent(targetPosition->parent(), true);
    setContentCastsShadow(true);
    progress = 1.0f;
}

// High above the cake the layer's shadow fell as a hard dark crescent on the cake and the board; it
// casts one again once it has landed.
void DropController::setContentCastsShadow(bool casts) {
    if (!dropContent) return;
    for (engine::MeshRenderer* r : dropContent->gameObject()->getComponentsInChildren<engine::MeshRenderer>(true))
        r->castShadows = casts;
}

void DropController::OnDropFail() {
    FeedbackSounds::play(FeedbackSounds::Cue::DropMissed);
    setIndicatorShown(false);
    // The layer stays under the swing and progress is untouched, so the phase can offer another
    // try.
    if (dropAnimator) dropAnimator->setTrigger("reset");
}

void DropController::setIndicatorShown(bool shown) {
    if (indicator) indicator->setEnabled(shown);
}

bool DropController::indicatorShown() const { return indicator && indicator->enabled(); }
