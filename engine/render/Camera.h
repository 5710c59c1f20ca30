#pragma once
#include <optional>

#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "engine/math/Ray.h"

namespace engine {

// A perspective camera looking along its +Z. Screen points are pixels from the bottom-left corner.
class Camera : public Component {
public:
    const char* typeName() const override { return "Camera"; }
    void reflect(Reflector& r) override;

    float fieldOfView = 60.0f;  // vertical, degrees
    // When the view is narrower than this aspect (width / height), the vertical field of view widens so
    // that the horizontal one stays what it is at this aspect: what fits across a phone still fits
    // across a taller one. 0: the vertical field of view is always `fieldOfView`.
    float minAspect = 0.0f;
    float nearClip = 0.1f;
    float farClip = 100.0f;
    unsigned cullingMask = 0xFFFFFFFFu;
    Vec4 viewport{0.0f, 0.0f, 1.0f, 1.0f};  // x, y, width, height as fractions of the screen
    int depth = 0;                         // draw order: lower first
    Color clearColor{0.9f, 0.85f, 0.88f, 1.0f};
    bool clearColorBuffer = true;  // false: keep what earlier cameras drew, clear depth only
    // Clear to a soft vertical gradient instead of the flat clear colour.
    bool backgroundGradient = false;
    Color gradientTop{0.98f, 0.90f, 0.92f, 1.0f};
    Color gradientBottom{0.80f, 0.70f, 0.82f, 1.0f};

    static Camera* main();  // the enabled camera tagged "MainCamera", else the first enabled one

    float aspect() const;  // of the viewport rectangle on the current screen
    float verticalFov(float viewAspect) const;  // degrees
    Mat4 projectionMatrix() const;
    Mat4 viewMatrix() const;  // world to camera, mirrored into GL's looking-down -Z convention
    Ray screenPointToRay(const Vec2& screenPoint) const;
    Vec3 screenToWorldPoint(const Vec3& screenPointAndDistance) const;
    Vec3 worldToScreenPoint(const Vec3& world) const;  // z = distance along the view axis
};

}  // namespace engine
