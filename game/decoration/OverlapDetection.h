#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/physics/Collider.h"

// Keeps the colliders inside this object's trigger volume, in order of entry. The object's physics
// body is made kinematic so the volume stays where the content put it.
class OverlapDetection : public engine::Component {
public:
    const char* typeName() const override { return "OverlapDetection"; }

    // Weak: a collider destroyed inside the volume reads as null rather than dangling.
    std::vector<engine::Ref<engine::Collider>> items;
    bool IsOverLapping() const { return !items.empty(); }

    void onTriggerEnter(engine::Collider* other) override;
    void onTriggerExit(engine::Collider* other) override;

protected:
    void awake() override;
};
