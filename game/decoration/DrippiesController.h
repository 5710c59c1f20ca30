#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

class MorfMesh;
class DrippingPoint;

// Sits on a deformable mesh and makes its cream run down below the drip points on its direct children.
// Every vertex goes to the drip point nearest to it horizontally; the vertex arrays dripped are the
// mesh's own working arrays, so later operations see the sagged shape.
class DrippiesController : public engine::Component {
public:
    const char* typeName() const override { return "DrippiesController"; }
    void reflect(engine::Reflector& r) override;

    engine::Ref<MorfMesh> cmesh;
    std::vector<engine::Ref<DrippingPoint>> points;
    engine::Ref<engine::Transform> dropFromPosTR;

protected:
    void start() override;
    void update() override;
};
