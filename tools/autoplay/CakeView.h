#pragma once
#include <optional>

#include "engine/core/Ref.h"
#include "engine/math/Math.h"

namespace engine {
class Camera;
class Transform;
class World;
}  // namespace engine
class Finger;
class LaggingEdgePointerController;

// A ring round the turning cake that a still finger sweeps: on the side at a height, or on the top at a
// distance from the turntable's axis.
struct Track {
    bool top = false;
    float at = 0.0f;  // height (side) or radius (top), world units
};

// What the bot sees of the cake: the turntable, the camera, and where the finger must be for the tool to
// work at a point of the current phase's surface. The tool works an eighth of the canvas height above
// the finger; the cake stands still while the turntable carries the camera round it.
class CakeView {
public:
    // Reads the scene at the start of a frame; false without a camera or a turntable.
    bool update(const engine::World& world);

    const engine::Vec3& axis() const { return axis_; }
    const engine::Camera* camera() const { return camera_; }
    // Pixels from the finger up to the point the tool works at.
    float toolOffset() const { return toolOffset_; }
    // The horizontal unit vector from the axis toward the camera.
    engine::Vec3 towardCamera() const;
    // Degrees the turntable turned in the last frame.
    float lastTurnDegrees() const;
    // Where a point under a still finger will be after the coming frame's turn (about as far as the
    // last one): the tool works there.
    engine::Vec3 afterTurn(const engine::Vec3& point) const;

    // The point of the current phase's surface on the track, `azimuth` degrees round the axis from the
    // side facing the camera; none when the surface is not there.
    std::optional<engine::Vec3> surfacePoint(const Track& track, float azimuth) const;
    // Where the finger must be for the tool to work at `point`: none when the tool's ray would hit the
    // cake elsewhere, or when the finger would land off the screen or on a control.
    std::optional<engine::Vec2> fingerFor(const engine::Vec3& point, const Finger& finger) const;

    // A point of the track within the tool's reach and the finger position for it. Tries `azimuth`
    // first, then points further round from the side facing the camera; `azimuth` keeps the one found.
    struct Aim {
        engine::Vec3 point{0.0f};
        engine::Vec2 finger{0.0f};
    };
    std::optional<Aim> aim(const Track& track, float& azimuth, const Finger& finger) const;

private:
    engine::Camera* camera_ = nullptr;
    engine::Transform* turntable_ = nullptr;
    engine::Ref<LaggingEdgePointerController> pointer_;
    engine::Vec3 axis_{0.0f};
    engine::Quat rotation_{1.0f, 0.0f, 0.0f, 0.0f};
    engine::Quat lastTurn_{1.0f, 0.0f, 0.0f, 0.0f};  // world-frame rotation of the last frame
    bool seen_ = false;
    float toolOffset_ = 0.0f;  // pixels from the finger up to the tool point
};
