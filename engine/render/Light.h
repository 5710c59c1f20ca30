#pragma once
#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace engine {

// The scene's directional light: shines along its transform's +Z.
class Light : public Component {
public:
    const char* typeName() const override { return "Light"; }
    void reflect(Reflector& r) override;

    Color color{1.0f, 0.97f, 0.92f, 1.0f};
    float intensity = 1.0f;
    Color ambient{0.42f, 0.40f, 0.45f, 1.0f};
    float specular = 0.6f;
    bool shadows = true;
};

}  // namespace engine
