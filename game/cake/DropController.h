#pragma once
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/math/Math.h"

namespace engine {
class Animator;
class MeshRenderer;
}  // namespace engine

// The drop rig of a drop phase: the next layer swings over the cake until the player taps; near enough
// to its spot it drops onto the cake, otherwise it falls off to one side and comes back.
class DropController : public engine::Component {
public:
    const char* typeName() const override { return "DropController"; }
    void reflect(engine::Reflector& r) override;
    // Animation events: "OnDropPositioningComplete", "OnDropSuccess", "OnDropFail".
    bool call(std::string_view method) override;

    static inline engine::Ref<DropController> runningDropPhase;

    float progress = 0.0f;   // 1 once the layer has landed
    float tolerance = 1.0f;  // largest horizontal distance at the tap that still lands
    engine::Ref<engine::Animator> swingAnimator;
    engine::Ref<engine::Animator> dropAnimator;
    engine::Ref<engine::Transform> dropContent;    // the layer
    engine::Ref<engine::Transform> axisTransform;  // the turntable axis
    engine::Ref<engine::Transform> targetPosition;  // "target", made at the layer's start
    engine::Ref<engine::MeshRenderer> indicator;   // fades out with the layer's distance from its spot
    engine::Color tempCol{1.0f};
    float error = 0.0f;
    bool dropWindow = false;

    void OnPhaseStart();
    void OnPhaseEnd();
    void OnTap();
    void OnDropPositioningComplete();
    void OnDropSuccess();
    void OnDropFail();

    // Distance using only x and z.
    static float horizontalDistance(const engine::Vec3& a, const engine::Vec3& b);

protected:
    void awake() override;
    void update() override;

private:
    void prepare();
    void setIndicatorShown(bool shown);
    void setContentCastsShadow(bool casts);
    bool indicatorShown() const;
    bool prepared_ = false;
};
