/*
 * Turns a screen point into work on the cake and a pose for the tool. KnifeMoveUpdate splits a
 * frame's movement into toolStep calls: a step that hits hands the hit to the OperationController
 * and sets the target on the surface, one that misses ends the strand and floats the target before
 * the camera, as NoKnifeUpdate also does. The target jumps straight to its pose; lateUpdate then
 * eases the visible tool after it, repeating the float first while the target is off the cake.
 */
#include "game/cake/ToolBehaviourController.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/render/MeshRenderer.h"
#include "game/cake/IcePicker.h"
#include "game/cake/IcingMaker.h"
#include "game/cake/OperationController.h"
#include "game/cake/PeelController.h"
#include "game/cake/PhaseManager.h"
#include "game/cake/RotationSpeedManager.h"

using engine::Vec2;
using engine::Vec3;

void ToolBehaviourController::reflect(engine::Reflector& r) {
    r.reference("cam", cam);
    r.reference("hoverAnim", hoverAnim);
    r.reference("IceBagColorRenderer", IceBagColorRenderer);
    r.reference("spatulaObject", spatulaObject);
    r.reference("creamerObject", creamerObject);
    r.reference("targetTrans", targetTrans);
    r.reference("visualTrans", visualTrans);
    r.reference("nozzleMarker", nozzleMarker);
    r.value("perFrameLerpRate_position", perFrameLerpRate_position);
    r.value("perFrameLerpRate_rotation", perFrameLerpRate_rotation);
    r.value("perFrameLerpRate_scale", perFrameLerpRate_scale);
}

// Both colours start from the bag's own material, so the first fade in update() does not begin at
// the fields' default white.
void ToolBehaviourController::awake() {
    if (IceBagColorRenderer && IceBagColorRenderer->sharedMaterial)
        targetBagColor = currentBagColor = IceBagColorRenderer->sharedMaterial->color();
}

// The second layer is tried only after the first missed, so a main surface wins even when one on
// the other layer lies nearer. On a miss `isMain` keeps the caller's value.
bool ToolBehaviourController::GetRayCastResult(const engine::Ray& ray, const Vec2&, engine::RaycastHit& rch,
                                               bool& isMain) const {
    if (engine::Physics::raycast(ray, rch, 100.0f, PhaseManager::paintLayerMask())) {
        isMain = true;
        return true;
    }
    if (engine::Physics::raycast(ray, rch, 100.0f, PhaseManager::paintLayerMask2())) {
        isMain = false;
        return true;
    }
    return false;
}

void ToolBehaviourController::KnifeMoveUpdate(const Vec2& mousePos) { KnifeMoveUpdate(mousePos, mousePos); }

void ToolBehaviourController::KnifeMoveUpdate(const Vec2& mousePos, const Vec2& fingerPos) {
    // Stored before the early returns: NoKnifeUpdate hangs the tool at this point until the rest
    // delay has passed.
    savedMousePos = mousePos;
    idleSeconds_ = 0.0f;
    if (!cam) return;
    if (PeelController::touchPeels()) {
        // NoKnifeUpdate releases the held pose, so HoldPose(true) has to come after it.
        NoKnifeUpdate();
        RotationSpeedManager::HoldPose(true);
        return;
    }
    RotationSpeedManager::HoldPose(true);
    const engine::Transform& camTrans = *cam->transform();
    const StepPose end{mousePos, fingerPos, camTrans.position(), camTrans.rotation()};
    // At 15 frames a second dt is four times MAX_STEP_SECONDS, which gives 4 steps. The 0.01 keeps
    // a frame a hair over 1/60 s from being split in two. A dt of 0 still gives one step, and past
    // a third of a second the cap of 20 holds, so steps then grow longer than 1/60 s.
    const float dt = engine::Time::deltaTime();
    // A fresh press jumps to the finger: nothing to walk along.
    const int steps =
        steppedLastFrame ? std::clamp(static_cast<int>(std::ceil(dt / MAX_STEP_SECONDS - 0.01f)), 1, MAX_SUB_STEPS) : 1;
    steppedLastFrame = true;
    // Copied out before `lastStep` is overwritten, since the sub-steps run from the old end to the
    // new one.
    const StepPose start = lastStep;
    lastStep = end;
    if (steps == 1) {
        toolStep(end, true);
        return;
    }
    // Lives to the end of the function, so the closing toolStep runs under the same share of dt as
    // the ones in the loop.
    const engine::Time::SubStep share(dt / static_cast<float>(steps));
    // With 4 steps this covers t = 0.25, 0.5 and 0.75; the end pose follows outside the loop with
    // `now` set, as the camera really stands there.
    for (int i = 1; i < steps; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        toolStep({glm::mix(start.mousePos, end.mousePos, t), glm::mix(start.fingerPos, end.fingerPos, t),
                  glm::mix(start.camPosition, end.camPosition, t), glm::slerp(start.camRotation, end.camRotation, t)},
                 false);
    }
    toolStep(end, true);
}

void ToolBehaviourController::toolStep(const StepPose& pose, bool now) {
    const Vec2& mousePos = pose.mousePos;
    const Vec2& fingerPos = pose.fingerPos;
    engine::Ray ray = rayAt(mousePos, pose, now);
    engine::RaycastHit hit;
    bool isMain = false;
    // The tool point itself comes first. Only if it misses are the twelfths of the way to the
    // finger tried, the last being the finger itself; with both points equal there is nothing to
    // search.
    bool found = GetRayCastResult(ray, mousePos, hit, isMain);
    for (int i = 1; !found && i <= FINGER_SEARCH_STEPS && fingerPos != mousePos; ++i) {
        const float t = static_cast<float>(i) / FINGER_SEARCH_STEPS;
        found = castAt(glm::mix(mousePos, fingerPos, t), pose, now, ray, hit, isMain);
        // The first hit grazes the far rim, where top and side meet; a little further in the cream
        // lies on one face.
        if (found && i < FINGER_SEARCH_STEPS) {
            engine::Ray inRay;
            engine::RaycastHit inHit;
            bool inMain = false;
            // A first hit at i = 3 (t = 0.25) looks again at about 0.42; at i = 11 the sum passes
            // 1 and is held at the finger. The inner hit is taken only if it lies on the same
            // layer, otherwise the rim hit stays.
            const float in = std::min(1.0f, t + 2.0f / FINGER_SEARCH_STEPS);
            if (castAt(glm::mix(mousePos, fingerPos, in), pose, now, inRay, inHit, inMain) && inMain == isMain) {
                ray = inRay;
                hit = inHit;
            }
        }
    }
    if (found) {
        // A level top gives tilt 0 and a target of 1, a 45 degree slope 0.5, an upright side 0;
        // normals that point downward are clamped to the side's value.
        const float tilt = engine::clamp01(engine::angle(hit.normal, Vec3(0.0f, 1.0f, 0.0f)) / 90.0f);
        RotationSpeedManager::SetNewTargets(1.0f - tilt, 1.0f);
        UpdateToolVisual(true);
        if (OperationController* op = OperationController::instance()) op->OnToolUpdate(hit, ray, isMain);
        KnifePosUpdate(hit);
        // After KnifePosUpdate, because ToolModels::build hangs the marker under the target:
        // moving the target later would drag the marker off its spot.
        placeMarker(&hit, &ray);
        successfullyInteracting = true;
        return;
    }
    successfullyInteracting = false;
    UpdateToolVisual(false);
    KnifeFailedToHitUpdate(mousePos);
    placeMarker(nullptr);
    IcingMaker::EndCurrentIcing("Ray cast missed");
}

engine::Ray ToolBehaviourController::rayAt(const Vec2& point, const StepPose& pose, bool now) const {
    const engine::Ray ray = cam->screenPointToRay(point);
    if (now) return ray;
    // The ray in the camera's own frame depends only on the screen point: carry it to the pose.
    const engine::Transform& camTrans = *cam->transform();
    // Undoes the camera's present rotation, then applies the pose's. If the two are equal the turn
    // is the identity and the ray comes back unchanged.
    const engine::Quat turn = pose.camRotation * glm::inverse(camTrans.rotation());
    engine::Ray moved;
    moved.origin = pose.camPosition + turn * (ray.origin - camTrans.position());
    moved.direction = turn * ray.direction;
    return moved;
}

// Overwrites `ray` even on a miss, which is why toolStep gives its second, deeper look a ray and
// hit of its own.
bool ToolBehaviourController::castAt(const Vec2& point, const StepPose& pose, bool now, engine::Ray& ray,
                                     engine::RaycastHit& hit, bool& isMain) const {
    ray = rayAt(point, pose, now);
    return GetRayCastResult(ray, point, hit, isMain);
}

void ToolBehaviourController::placeMarker(const engine::RaycastHit* hit, const engine::Ray* ray) {
    engine::GameObject* marker = nozzleMarker.get();
    if (!marker) return;
    const bool shown = hit && PhaseManager::CurrentPhaseController() && PhaseManager::phase() == GamePhase::AddCream;
    marker->setActive(shown);
    if (!shown) return;
    // Just off the surface, lying flat on it (the marker faces along its +Z).
    const Vec3 up = std::abs(hit->normal.y) > 0.9f ? Vec3(0.0f, 0.0f, 1.0f) : Vec3(0.0f, 1.0f, 0.0f);
    const Vec3 towardEye = ray ? -engine::safeNormalize(ray->direction) * MARKER_LIFT : Vec3(0.0f);
    marker->transform()->setPosition(hit->point + hit->normal * 0.015f + towardEye);
    // Above a normal.y of 0.9, within about 26 degrees of level, world up would run nearly
    // parallel to the facing direction and leave the rotation undefined, so `up` is the Z axis
    // there.
    marker->transform()->setRotation(engine::lookRotation(hit->normal, up));
}

void ToolBehaviourController::NoKnifeUpdate() {
    RotationSpeedManager::HoldPose(false);
    // The next press then takes a single step instead of walking over from where the last one
    // ended.
    steppedLastFrame = false;
    successfullyInteracting = false;
    UpdateToolVisual(false);
    placeMarker(nullptr);
    IcingMaker::EndCurrentIcing("No Input");
    // Counted in unscaled time, so slowed game time does not hold the tool back from its rest.
    idleSeconds_ += engine::Time::unscaledDeltaTime();
    const Vec2 screen(static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height()));
    const Vec2 rest = restPoint(PhaseManager::phase(), screen);
    const bool resting = idleSeconds_ >= REST_DELAY;
    floatInFront(resting ? rest : savedMousePos, resting);
}

// On a 1920 x 1080 screen the spatula rests near (1726, 205) and, in any other phase, the tool
// near (97, 248).
Vec2 ToolBehaviourController::restPoint(GamePhase phase, const Vec2& screen) {
    // The spatula right of the turntable buttons and above them: lower or further left its blade lay
    // on the "+".
    if (phase == GamePhase::Flatten) return Vec2(screen.x - 0.18f * screen.y, 0.19f * screen.y);
    return Vec2(0.09f * screen.y, 0.23f * screen.y);
}

void ToolBehaviourController::floatInFront(const Vec2& mousePos, bool resting) {
    // Remembered before the null check so that lateUpdate can repeat the call with the same
    // arguments.
    floating_ = true;
    floatPoint_ = mousePos;
    floatResting_ = resting;
    if (!targetTrans || !cam) return;
    targetTrans->setPosition(cam->screenToWorldPoint(Vec3(mousePos, HOVER_DISTANCE)));
    // Sets the whole rotation anew, so the spatula's lean applied below does not add up over
    // repeated calls.
    targetTrans->lookAt(cam->transform()->position());
    // Facing the camera the spatula shows only its edge and a handle pointing at the eye; at rest it
    // leans back and to the side, the flat of its blade to the player, like one laid ready by the cake.
    if (PhaseManager::phase() == GamePhase::Flatten)
        targetTrans->setRotation(targetTrans->rotation() * engine::eulerDegrees(SPATULA_REST_DEGREES));
    // Smaller at rest, to lie in the room between the board and the controls.
    const float size = (PhaseManager::phase() == GamePhase::AddCream ? 0.85f : 0.7f) * (resting ? 0.75f : 1.0f);
    targetTrans->setLocalScale(Vec3(size));
}

void ToolBehaviourController::KnifePosUpdate(const engine::RaycastHit& hit) {
    floating_ = false;
    if (!targetTrans) return;
    // The point the operation worked at: the hit moved along its normal by the tool's extrusion.
    const OperationController* op = OperationController::instance();
    const Vec3 point = hit.point + hit.normal * (op ? op->settings->extrusion : 0.0f);
    targetTrans->setPosition(point);
    targetTrans->setLocalScale(Vec3(1.0f));
    // The component sits on the target, which was moved just above, so this is a point one unit
    // out along the normal from the new position. Setting the position later would skew the aim.
    const Vec3 look = transform()->position() + hit.normal;
    // While piping, the way back to the last point serves as the up direction and turns the tool
    // along the stroke. After a miss that point belongs to an earlier stroke, so the plain form is
    // used.
    if (PhaseManager::phase() != GamePhase::AddCream || lastUpdateWasAMiss)
        targetTrans->lookAt(look);
    else
        targetTrans->lookAt(look, lastHitPoint - point);
    lastHitPoint = point;
    lastUpdateWasAMiss = false;
}

void ToolBehaviourController::KnifeFailedToHitUpdate(const Vec2& mousePos) {
    lastUpdateWasAMiss = true;
    floatInFront(mousePos);
}

void ToolBehaviourController::UpdateToolVisual(bool didHit) {
    if (hoverAnim) hoverAnim->setBool("hover", !didHit);
    const GamePhase phase = PhaseManager::phase();
    // Once the cake is done no tool is wanted: at rest it would lie behind the result's buttons.
    const bool level = PhaseManager::CurrentPhaseController() != nullptr && !PhaseManager::allPhaseOver;
    if (level && phase == GamePhase::AddCream) {
        if (const auto mat = IcePicker::currentMat()) {
            const float alpha = IceBagColorRenderer && IceBagColorRenderer->sharedMaterial
                                    ? IceBagColorRenderer->sharedMaterial->color().a
                                    : 1.0f;
            // Only red, green and blue come from the picked icing; the bag keeps its material's
            // alpha. With nothing picked the last target colour stays.
            targetBagColor = engine::Color(engine::Vec3(mat->color()), alpha);
        }
    }
    if (creamerObject) creamerObject->setActive(level && phase == GamePhase::AddCream);
    if (spatulaObject) spatulaObject->setActive(level && phase == GamePhase::Flatten);
}

void ToolBehaviourController::update() {
    const float dt = engine::Time::deltaTime();
    if (PhaseManager::CurrentPhaseController() && PhaseManager::phase() == GamePhase::AddCream && IceBagColorRenderer) {
        // Covers a share of the remaining difference: at 60 frames a second, a sixth per frame.
        currentBagColor = engine::lerp(currentBagColor, targetBagColor, dt * 10.0f);
        IceBagColorRenderer->material().setColor(currentBagColor);
    }
}

void ToolBehaviourController::lateUpdate() {
    if (floating_) floatInFront(floatPoint_, floatResting_);
    if (!visualTrans || !targetTrans) return;
    const float dt = engine::Time::deltaTime();
    // The visible tool eases toward the target in its parent's frame: under the turntable rig, the
    // turning of the view does not make it trail behind.
    const engine::Transform* frame = visualTrans->parent();
    // Without a parent, world and local coordinates are the same, so the target's pose is used as
    // it is.
    const Vec3 position = frame ? frame->inverseTransformPoint(targetTrans->position()) : targetTrans->position();
    const engine::Quat rotation =
        frame ? glm::inverse(frame->rotation()) * targetTrans->rotation() : targetTrans->rotation();
    // At 60 frames a second the default rates close 1/12 of the gap in position, 1/30 in rotation
    // and 1/20 in scale per frame.
    visualTrans->setLocalPosition(engine::lerp(visualTrans->localPosition(), position, perFrameLerpRate_position * dt));
    visualTrans->setLocalRotation(engine::nlerp(visualTrans->localRotation(), rotation, perFrameLerpRate_rotation * dt));
    visualTrans->setLocalScale(
        engine::lerp(visualTrans->localScale(), targetTrans->localScale(), perFrameLerpRate_scale * dt));
}
