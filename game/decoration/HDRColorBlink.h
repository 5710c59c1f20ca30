#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "engine/render/MeshRenderer.h"

// Makes a set of renderers glow on and off: the emission colour runs high -> low -> high once per period.
class HDRColorBlink : public engine::Component {
public:
    const char* typeName() const override { return "HDRColorBlink"; }
    void reflect(engine::Reflector& r) override;

    std::vector<engine::Ref<engine::MeshRenderer>> renderers;
    engine::Color highColor{1.0f};
    engine::Color lowColor{0.0f, 0.0f, 0.0f, 1.0f};
    float period = 2.0f;

    // 0 at the start of each period, 1 at mid-period: a triangle wave over game time.
    static float blinkWeight(float time, float period);

protected:
    void update() override;
};
