#pragma once
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/core/Ref.h"

class PhaseController;

// On a phase collider's object: the phase that owns the collider.
class PhaseReferenceHolder : public engine::Component {
public:
    const char* typeName() const override { return "PhaseReferenceHolder"; }
    void reflect(engine::Reflector& r) override { r.reference("phaseRef", phaseRef); }

    engine::Ref<PhaseController> phaseRef;
};
