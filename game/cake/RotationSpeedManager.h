#pragma once
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/math/Math.h"
#include "game/foundation/TessarinHardData.h"

namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine

// Spins the turntable rig at the level's base speed times the stored speed level, brakes and releases
// it smoothly, and eases the camera between its two poses (or a pose recorded for a phase).
class RotationSpeedManager : public engine::Component {
public:
    const char* typeName() const override { return "RotationSpeedManager"; }
    void reflect(engine::Reflector& r) override;

    static inline engine::Ref<RotationSpeedManager> instance;
    static inline std::unique_ptr<Tessarin::HardData<int>> savedSpeedLevel;  // "SPEED_LEVEL"

    engine::Vec3 currentRotationSpeed{0.0f, 135.0f, 0.0f};
    engine::Ref<engine::Transform> rotationTarget;  // the turntable rig
    engine::Ref<engine::Transform> camTrans;
    engine::Color enabledColor{0.0f, 0.0f, 0.0f, 1.0f};
    engine::Color disabledColor{0.5f, 0.5f, 0.5f, 1.0f};
    engine::Ref<engine::Button> plus;
    engine::Ref<engine::Button> minus;
    engine::Ref<engine::Image> plusMainImage;
    engine::Ref<engine::Image> minusMainImage;
    engine::Ref<engine::Text> speedText;
    float dampingRatio = 1.0f;  // 0 full speed, 1 stopped
    int max = 5;
    engine::Vec3 posTarget{0.0f};
    engine::Quat rotTarget{1.0f, 0.0f, 0.0f, 0.0f};
    engine::Ref<engine::Transform> camPos1;
    engine::Ref<engine::Transform> camPos2;
    float posLerpRate = 1.0f;
    float locLerpRate = 1.0f;
    float rateMultiplier = 1.0f;
    engine::RoutineHandle rotationBreaker;
    // While a finger works the cake the camera keeps its pose, so that a stroke lands where it was
    // aimed; targets set meanwhile are eased to once the finger lifts.
    bool poseHeld = false;

    // Each read eases the base speed toward the running level's.
    engine::Vec3 baseRotationSpeed();
    engine::Vec3 SpeedValueForLevel();
    engine::Vec3 ChosenSpeed();
    // Turntable revolutions per second; 0 without a manager.
    static float ChosenRPM();
    std::string speedString() const;
    static int storedLevel();

    static void SetNewTargets(float fraction, float rateMult);
    static void SetNewTargets(const engine::Transform& recordedTarget, float rateMult);
    static void HoldPose(bool held);
    void BreakRotation(float changingTime, bool reverseBreak);
    void OnChoiceChanged(bool positive);

protected:
    void start() override;
    void update() override;

private:
    engine::Routine brake(float changingTime, bool reverseBreak);
    void refreshControls();
};
