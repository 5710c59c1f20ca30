#pragma once
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/core/Ref.h"
#include "engine/render/MeshRenderer.h"

// References to the cake body meshes, filled in by the level template; only bodyBig is read.
class MeshRefKeep : public engine::Component {
public:
    const char* typeName() const override { return "MeshRefKeep"; }
    void reflect(engine::Reflector& r) override {
        r.reference("bodySmall", bodySmall);
        r.reference("bodyBig", bodyBig);
        r.reference("colliderSmall", colliderSmall);
        r.reference("colliderBig", colliderBig);
        r.reference("dummy", dummy);
    }

    engine::Ref<engine::MeshRenderer> bodySmall;
    engine::Ref<engine::MeshRenderer> bodyBig;
    engine::Ref<engine::MeshRenderer> colliderSmall;
    engine::Ref<engine::MeshRenderer> colliderBig;
    engine::Ref<engine::GameObject> dummy;
};
