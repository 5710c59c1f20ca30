#pragma once
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

// Spins its object at a fixed rate about its own axes.
class Rotate : public engine::Component {
public:
    const char* typeName() const override { return "Rotate"; }
    void reflect(engine::Reflector& r) override { r.value("angles", angles); }

    engine::Vec3 angles{0.0f};  // degrees per second

protected:
    void update() override { transform()->rotate(angles * engine::Time::deltaTime(), engine::Space::Self); }
};
