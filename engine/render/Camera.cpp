/*
 * Converts between screen pixels, view space and world space for a perspective camera, and picks
 * the main camera of the current world. The conversions share one model: the viewport rectangle in
 * pixels maps to -1..1 on both axes, and the tangent of half the vertical field of view scales
 * that to a plane at distance 1. They take the angle from verticalFov(aspect()), as the projection
 * matrix does, so picking agrees with what is drawn even when minAspect widens the view.
 */
#include "engine/render/Camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"

namespace engine {

void Camera::reflect(Reflector& r) {
    r.value("fieldOfView", fieldOfView);
    r.value("minAspect", minAspect);
    r.value("nearClip", nearClip);
    r.value("farClip", farClip);
    // The mask passes through a signed int and back with its bits intact, all layers travelling as
    // -1. The write-back lets a value set by the reflector reach the field.
    int mask = static_cast<int>(cullingMask);
    r.value("cullingMask", mask);
    cullingMask = static_cast<unsigned>(mask);
    r.value("viewport", viewport);
    r.value("depth", depth);
    r.value("clearColor", clearColor);
    r.value("clearColorBuffer", clearColorBuffer);
    r.value("backgroundGradient", backgroundGradient);
    r.value("gradientTop", gradientTop);
    r.value("gradientBottom", gradientBottom);
}

// Null without a current world or without a camera in it.
Camera* Camera::main() {
    World* w = World::current();
    if (!w) return nullptr;
    Camera* first = nullptr;
    for (Camera* c : w->findObjectsOfType<Camera>()) {
        if (c->gameObject()->tag() == "MainCamera") return c;
        if (!first) first = c;
    }
    return first;
}

float Camera::aspect() const {
    const float w = viewport.z * static_cast<float>(Screen::width());
    const float h = viewport.w * static_cast<float>(Screen::height());
    return h > 0 ? w / h : 1.0f;
}

float Camera::verticalFov(float viewAspect) const {
    if (minAspect <= 0.0f || viewAspect <= 0.0f || viewAspect >= minAspect) return fieldOfView;
    // Scales the half-angle's tangent, not the angle, since width on screen follows the tangent.
    // With 60 degrees, minAspect 0.5625 and a view of 0.45, 0.577 * 1.25 = 0.722, which gives
    // about 71.6 degrees.
    const float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f) * minAspect / viewAspect;
    return glm::degrees(2.0f * std::atan(tanHalf));
}

Mat4 Camera::projectionMatrix() const {
    return glm::perspective(glm::radians(verticalFov(aspect())), aspect(), nearClip, farClip);
}

Mat4 Camera::viewMatrix() const {
    // Camera space looks along +Z with +X right; GL looks along -Z, so flip Z.
    const Mat4 flip = glm::scale(Mat4(1.0f), Vec3(1.0f, 1.0f, -1.0f));
    // Position and rotation only: the object's scale must not stretch the view.
    const Mat4 pose = glm::translate(Mat4(1.0f), transform()->position()) * glm::mat4_cast(transform()->rotation());
    return flip * glm::inverse(pose);
}

// The ray starts on the near plane, not at the camera's position, so nothing nearer than nearClip
// is hit.
Ray Camera::screenPointToRay(const Vec2& p) const {
    const float vx = viewport.x * Screen::width(), vy = viewport.y * Screen::height();
    const float vw = viewport.z * Screen::width(), vh = viewport.w * Screen::height();
    const float ndcX = vw > 0 ? ((p.x - vx) / vw) * 2.0f - 1.0f : 0.0f;
    const float ndcY = vh > 0 ? ((p.y - vy) / vh) * 2.0f - 1.0f : 0.0f;
    const float tanHalf = std::tan(glm::radians(verticalFov(aspect())) * 0.5f);
    // A point on the plane at distance 1, so multiplying it by nearClip lands exactly on the near
    // plane.
    const Vec3 local(ndcX * tanHalf * aspect(), ndcY * tanHalf, 1.0f);
    Ray ray;
    ray.origin = transform()->position() + transform()->rotation() * (local * nearClip);
    ray.direction = safeNormalize(transform()->rotation() * local);
    return ray;
}

Vec3 Camera::screenToWorldPoint(const Vec3& p) const {
    const float vx = viewport.x * Screen::width(), vy = viewport.y * Screen::height();
    const float vw = viewport.z * Screen::width(), vh = viewport.w * Screen::height();
    const float ndcX = vw > 0 ? ((p.x - vx) / vw) * 2.0f - 1.0f : 0.0f;
    const float ndcY = vh > 0 ? ((p.y - vy) / vh) * 2.0f - 1.0f : 0.0f;
    const float tanHalf = std::tan(glm::radians(verticalFov(aspect())) * 0.5f);
    const Vec3 local(ndcX * tanHalf * aspect() * p.z, ndcY * tanHalf * p.z, p.z);
    // Dividing by the scale first cancels the one transformPoint applies, keeping p.z a distance
    // in world units.
    return transform()->transformPoint(local / transform()->lossyScale());
}

Vec3 Camera::worldToScreenPoint(const Vec3& world) const {
    const Vec3 local = glm::inverse(transform()->rotation()) * (world - transform()->position());
    const float tanHalf = std::tan(glm::radians(verticalFov(aspect())) * 0.5f);
    // A point level with the camera has no projection; this avoids dividing by almost zero. Behind
    // the camera z is negative and x and y come out mirrored, so callers need to look at z.
    if (std::abs(local.z) < 1e-6f) return Vec3(0.0f, 0.0f, local.z);
    const float ndcX = local.x / (local.z * tanHalf * aspect());
    const float ndcY = local.y / (local.z * tanHalf);
    const float vx = viewport.x * Screen::width(), vy = viewport.y * Screen::height();
    const float vw = viewport.z * Screen::width(), vh = viewport.w * Screen::height();
    return Vec3(vx + (ndcX + 1.0f) * 0.5f * vw, vy + (ndcY + 1.0f) * 0.5f * vh, local.z);
}

}  // namespace engine
