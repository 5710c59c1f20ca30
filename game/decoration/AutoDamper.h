#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/decoration/OverlapDetection.h"

// Brakes every physics body inside a trigger volume: each physics step keeps retainRate of its velocity.
class AutoDamper : public engine::Component {
public:
    const char* typeName() const override { return "AutoDamper"; }
    void reflect(engine::Reflector& r) override;

    engine::Ref<OverlapDetection> ovDetect;  // the one on this object when left empty
    float retainRate = 0.65f;
    bool shouldDamp = true;
    bool shouldDampRotation = false;

protected:
    void start() override;
    void fixedUpdate() override;
};
