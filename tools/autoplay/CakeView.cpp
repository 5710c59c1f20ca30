#include "tools/autoplay/CakeView.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "game/cake/LaggingEdgePointerController.h"
#include "game/cake/PhaseManager.h"
#include "game/cake/RotationSpeedManager.h"
#include "tools/autoplay/Finger.h"

using engine::Vec2;
using engine::Vec3;

namespace {

constexpr Vec3 up(0.0f, 1.0f, 0.0f);
// How near the tool's hit must come to the aimed point for the aim to count.
constexpr float aimTolerance = 0.05f;
// Probe rays start this far outside the cake.
constexpr float probeReach = 20.0f;
// How far below a side ring's height the surface may be looked for.
constexpr float sideSlack = 0.045f;
// Further round the cake from the side facing the camera, should that side be out of reach.
constexpr float azimuths[] = {0.0f, 20.0f, -20.0f, 40.0f, -40.0f, 60.0f, -60.0f};

Vec3 horizontal(const Vec3& v) { return Vec3(v.x, 0.0f, v.z); }

}  // namespace

bool CakeView::update(const engine::World& world) {
    camera_ = engine::Camera::main();
    RotationSpeedManager* turntable = RotationSpeedManager::instance.get();
    turntable_ = turntable ? turntable->rotationTarget.get() : nullptr;
    if (!camera_ || !turntable_) {
        seen_ = false;
        return false;
    }
    const engine::Quat now = turntable_->rotation();
    lastTurn_ = seen_ ? glm::normalize(now * glm::inverse(rotation_)) : engine::Quat(1.0f, 0.0f, 0.0f, 0.0f);
    rotation_ = now;
    seen_ = true;
    axis_ = horizontal(turntable_->position());

    if (!pointer_) {
        const auto pointers = world.findObjectsOfType<LaggingEdgePointerController>();
        if (!pointers.empty()) pointer_ = pointers.front();
    }
    const LaggingEdgePointerController* p = pointer_.get();
    if (p && p->canvScaler && p->reverseScaleFactor > 0.0f)
        toolOffset_ = p->canvScaler->referenceResolution.y * 0.125f / p->reverseScaleFactor;
    else
        toolOffset_ = static_cast<float>(engine::Screen::height()) * 0.125f;
    return true;
}

Vec3 CakeView::towardCamera() const {
    if (!camera_) return Vec3(0.0f, 0.0f, -1.0f);
    const Vec3 d = horizontal(camera_->transform()->position()) - axis_;
    return glm::length(d) > 1e-4f ? glm::normalize(d) : Vec3(0.0f, 0.0f, -1.0f);
}

float CakeView::lastTurnDegrees() const { return engine::angle(engine::Quat(1.0f, 0.0f, 0.0f, 0.0f), lastTurn_); }

Vec3 CakeView::afterTurn(const Vec3& point) const { return axis_ + lastTurn_ * (point - axis_); }

std::optional<Vec3> CakeView::surfacePoint(const Track& track, float azimuth) const {
    const Vec3 direction = engine::angleAxis(azimuth, up) * towardCamera();
    engine::RaycastHit hit;
    if (track.top) {
        const engine::Ray probe{axis_ + direction * track.at + up * probeReach, -up};
        if (!engine::Physics::raycast(probe, hit, probeReach * 2.0f, PhaseManager::paintLayerMask())) return std::nullopt;
        return hit.point;
    }
    // A ring along the top edge of the cream may lie a little above the surface the tool works on.
    for (float below = 0.0f; below <= sideSlack; below += sideSlack / 3.0f) {
        const engine::Ray probe{axis_ + direction * probeReach + up * (track.at - below), -direction};
        if (engine::Physics::raycast(probe, hit, probeReach * 2.0f, PhaseManager::paintLayerMask())) return hit.point;
    }
    return std::nullopt;
}

std::optional<Vec2> CakeView::fingerFor(const Vec3& point, const Finger& finger) const {
    if (!camera_) return std::nullopt;
    const Vec3 screen = camera_->worldToScreenPoint(point);
    if (!(screen.z > 0.0f)) return std::nullopt;
    const Vec2 tool(screen.x, screen.y);
    // The tool's own cast: the current layer first, then the finished ones.
    const engine::Ray ray = camera_->screenPointToRay(tool);
    engine::RaycastHit hit;
    if (!engine::Physics::raycast(ray, hit, 100.0f, PhaseManager::paintLayerMask()) &&
        !engine::Physics::raycast(ray, hit, 100.0f, PhaseManager::paintLayerMask2()))
        return std::nullopt;
    if (glm::length(hit.point - point) > aimTolerance) return std::nullopt;
    const Vec2 at = tool - Vec2(0.0f, toolOffset_);
    if (!finger.onPlayArea(at)) return std::nullopt;
    return at;
}

std::optional<CakeView::Aim> CakeView::aim(const Track& track, float& azimuth, const Finger& finger) const {
    for (const float a : azimuths) {
        const float tried = a == 0.0f ? azimuth : a;
        const std::optional<Vec3> point = surfacePoint(track, tried);
        if (!point) continue;
        if (const std::optional<Vec2> at = fingerFor(*point, finger)) {
            azimuth = tried;
            return Aim{*point, *at};
        }
    }
    return std::nullopt;
}
