#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/math/Math.h"
#include "engine/render/Camera.h"
#include "game/cake/GamePhase.h"

namespace engine {
class Animator;
class MeshRenderer;
struct RaycastHit;
}  // namespace engine

// Casts the camera ray through the tool point at the cake, runs the current phase's operation on a hit,
// tilts the camera with the surface, and places, orients, scales and colours the visible tool. Meant
// to sit on the tool's target object, whose forward then points out of the surface.
class ToolBehaviourController : public engine::Component {
public:
    const char* typeName() const override { return "ToolBehaviourController"; }
    void reflect(engine::Reflector& r) override;

    engine::Ref<engine::Camera> cam;
    engine::Ref<engine::Animator> hoverAnim;  // bool "hover" while the tool is off the cake
    engine::Ref<engine::MeshRenderer> IceBagColorRenderer;
    engine::Ref<engine::GameObject> spatulaObject;
    engine::Ref<engine::GameObject> creamerObject;
    engine::Ref<engine::Transform> targetTrans;
    engine::Ref<engine::Transform> visualTrans;  // follows targetTrans smoothly
    // A soft spot on the cake where the cream lands, shown while the finger pipes on the cake.
    engine::Ref<engine::GameObject> nozzleMarker;
    float perFrameLerpRate_position = 5.0f;
    float perFrameLerpRate_rotation = 2.0f;
    float perFrameLerpRate_scale = 3.0f;
    engine::Color targetBagColor{1.0f};
    engine::Color currentBagColor{1.0f};
    static inline bool successfullyInteracting = false;
    engine::Vec2 savedMousePos{0.0f};
    bool lastUpdateWasAMiss = true;
    engine::Vec3 lastHitPoint{0.0f};

    // How far in front of the camera the tool floats when it is off the cake.
    static constexpr float HOVER_DISTANCE = 2.75f;
    // The spatula's rest pose off the cake, turned from facing the camera (degrees about x, y, z).
    static constexpr engine::Vec3 SPATULA_REST_DEGREES{-60.0f, 0.0f, -35.0f};
    // How far the nozzle marker comes toward the eye from the piping surface, so that piped cream
    // (the surface lies under the strands) never hides it; along the view ray it stays on its spot.
    static constexpr float MARKER_LIFT = 0.12f;
    // Seconds without a finger before the tool goes to its rest; a quick lift between strands keeps it.
    static constexpr float REST_DELAY = 0.6f;
    // Where an idle tool rests, as screen points: low beside the cake, above the turntable and colour
    // controls. The bag reaches up and right from its point, which sits at the lower left; the spatula
    // reaches up and left from its blade, right of the turntable buttons (its phase has no colour row).
    // In screen heights, since the tool's size on screen follows them.
    static engine::Vec2 restPoint(GamePhase phase, const engine::Vec2& screen);

    // Steps from the tool point toward the finger looking for the cake, so that a finger on the cake
    // never loses the tool past its far rim.
    static constexpr int FINGER_SEARCH_STEPS = 12;
    // A long frame is split into tool steps of at most this length along the path of the tool point,
    // the finger and the camera, so that a strand comes out the same at 15 frames a second as at 60.
    static constexpr float MAX_STEP_SECONDS = 1.0f / 60.0f;
    static constexpr int MAX_SUB_STEPS = 20;

    void KnifeMoveUpdate(const engine::Vec2& mousePos);
    // As above; when the tool point misses the cake, the first point toward `fingerPos` that hits it
    // is used instead.
    void KnifeMoveUpdate(const engine::Vec2& mousePos, const engine::Vec2& fingerPos);
    void NoKnifeUpdate();
    // "PaintLayer" first (a main hit), then "PaintLayer2"; up to 100 units.
    bool GetRayCastResult(const engine::Ray& ray, const engine::Vec2& touchPoint, engine::RaycastHit& rch,
                          bool& isMain) const;
    void KnifePosUpdate(const engine::RaycastHit& hit);
    void KnifeFailedToHitUpdate(const engine::Vec2& mousePos);
    void UpdateToolVisual(bool didHit);

protected:
    void awake() override;
    void update() override;
    void lateUpdate() override;

private:
    void floatInFront(const engine::Vec2& mousePos, bool resting = false);
    // Where the tool point, the finger and the camera were at one moment of the frame.
    struct StepPose {
        engine::Vec2 mousePos{0.0f};
        engine::Vec2 fingerPos{0.0f};
        engine::Vec3 camPosition{0.0f};
        engine::Quat camRotation{1.0f, 0.0f, 0.0f, 0.0f};
    };
    void toolStep(const StepPose& pose, bool now);
    void placeMarker(const engine::RaycastHit* hit, const engine::Ray* ray = nullptr);
    // The camera ray through a screen point as the camera stood at `pose` (`now`: as it stands).
    engine::Ray rayAt(const engine::Vec2& point, const StepPose& pose, bool now) const;
    bool castAt(const engine::Vec2& point, const StepPose& pose, bool now, engine::Ray& ray, engine::RaycastHit& hit,
                bool& isMain) const;

    bool steppedLastFrame = false;
    float idleSeconds_ = REST_DELAY;  // resting from the start
    // Off the cake the target hangs in front of the camera, which the turntable turns during the frame:
    // the target is placed again once it has, so that the tool does not trail a frame's turn behind.
    bool floating_ = false, floatResting_ = false;
    engine::Vec2 floatPoint_{0.0f};
    StepPose lastStep;  // where the last frame's tool step ended: the start of the next one's sub-steps
};
