#include "game/cake/ToolBehaviourController.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/render/MeshRenderer.h"
#include "game/cake/IcePicker.h"
#include "game/cake/OperationController.h"
#include "game/cake/PhaseManager.h"
#include "game/cake/RotationSpeedManager.h"
#include "game/decoration/IcingMaker.h"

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
    r.value("perFrameLerpRate_position", perFrameLerpRate_position);
    r.value("perFrameLerpRate_rotation", perFrameLerpRate_rotation);
    r.value("perFrameLerpRate_scale", perFrameLerpRate_scale);
}

void ToolBehaviourController::awake() {
    if (IceBagColorRenderer && IceBagColorRenderer->sharedMaterial)
        targetBagColor = currentBagColor = IceBagColorRenderer->sharedMaterial->color();
}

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

void ToolBehaviourController::KnifeMoveUpdate(const Vec2& mousePos) {
    savedMousePos = mousePos;
    if (!cam) return;
    const engine::Ray ray = cam->screenPointToRay(mousePos);
    engine::RaycastHit hit;
    bool isMain = false;
    if (GetRayCastResult(ray, mousePos, hit, isMain)) {
        const float tilt = engine::clamp01(engine::angle(hit.normal, Vec3(0.0f, 1.0f, 0.0f)) / 90.0f);
        RotationSpeedManager::SetNewTargets(1.0f - tilt, 1.0f);
        UpdateToolVisual(true);
        if (OperationController* op = OperationController::instance()) op->OnToolUpdate(hit, ray, isMain);
        KnifePosUpdate(hit);
        successfullyInteracting = true;
        return;
    }
    successfullyInteracting = false;
    UpdateToolVisual(false);
    KnifeFailedToHitUpdate(mousePos);
    IcingMaker::EndCurrentIcing("Ray cast missed");
}

void ToolBehaviourController::NoKnifeUpdate() {
    successfullyInteracting = false;
    UpdateToolVisual(false);
    IcingMaker::EndCurrentIcing("No Input");
    floatInFront(savedMousePos);
}

void ToolBehaviourController::floatInFront(const Vec2& mousePos) {
    if (!targetTrans || !cam) return;
    targetTrans->setPosition(cam->screenToWorldPoint(Vec3(mousePos, HOVER_DISTANCE)));
    targetTrans->lookAt(cam->transform()->position());
    const float size = PhaseManager::phase() == GamePhase::AddCream ? 0.85f : 0.7f;
    targetTrans->setLocalScale(Vec3(size));
}

void ToolBehaviourController::KnifePosUpdate(const engine::RaycastHit& hit) {
    if (!targetTrans) return;
    // The point the operation worked at: the hit moved along its normal by the tool's extrusion.
    const OperationController* op = OperationController::instance();
    const Vec3 point = hit.point + hit.normal * (op ? op->settings->extrusion : 0.0f);
    targetTrans->setPosition(point);
    targetTrans->setLocalScale(Vec3(1.0f));
    const Vec3 look = transform()->position() + hit.normal;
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
    const bool level = PhaseManager::CurrentPhaseController() != nullptr;
    if (level && phase == GamePhase::AddCream) {
        if (const auto mat = IcePicker::currentMat()) {
            const float alpha = IceBagColorRenderer && IceBagColorRenderer->sharedMaterial
                                    ? IceBagColorRenderer->sharedMaterial->color().a
                                    : 1.0f;
            targetBagColor = engine::Color(engine::Vec3(mat->color()), alpha);
        }
    }
    if (creamerObject) creamerObject->setActive(level && phase == GamePhase::AddCream);
    if (spatulaObject) spatulaObject->setActive(level && phase == GamePhase::Flatten);
}

void ToolBehaviourController::update() {
    const float dt = engine::Time::deltaTime();
    if (PhaseManager::CurrentPhaseController() && PhaseManager::phase() == GamePhase::AddCream && IceBagColorRenderer) {
        currentBagColor = engine::lerp(currentBagColor, targetBagColor, dt * 10.0f);
        IceBagColorRenderer->material().setColor(currentBagColor);
    }
    if (!visualTrans || !targetTrans) return;
    // The visible tool eases toward the target in its parent's frame: under the turntable rig, the
    // turning of the view does not make it trail behind.
    const engine::Transform* frame = visualTrans->parent();
    const Vec3 position = frame ? frame->inverseTransformPoint(targetTrans->position()) : targetTrans->position();
    const engine::Quat rotation =
        frame ? glm::inverse(frame->rotation()) * targetTrans->rotation() : targetTrans->rotation();
    visualTrans->setLocalPosition(engine::lerp(visualTrans->localPosition(), position, perFrameLerpRate_position * dt));
    visualTrans->setLocalRotation(engine::nlerp(visualTrans->localRotation(), rotation, perFrameLerpRate_rotation * dt));
    visualTrans->setLocalScale(
        engine::lerp(visualTrans->localScale(), targetTrans->localScale(), perFrameLerpRate_scale * dt));
}
