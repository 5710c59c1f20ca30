#pragma once
// A small cake built in code: a turntable rig with its camera, and a level of an icing phase and a
// flattening phase over one cream surface (a cylinder with two morph steps) and one collider.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "game/cake/CakeMeshBuilder.h"
#include "game/cake/IcePicker.h"
#include "game/cake/LevelHooks.h"
#include "game/cake/MeshRefKeep.h"
#include "game/cake/MorfMesh.h"
#include "game/cake/PhaseController_Flattening.h"
#include "game/cake/PhaseController_Icing.h"
#include "game/cake/PhaseManager.h"
#include "game/cake/RotationSpeedManager.h"

namespace cakefixture {

using engine::Color;
using engine::Vec3;

inline constexpr float kRadius = 1.0f;
inline constexpr float kHeight = 0.4f;
inline constexpr float kFrame = 1.0f / 60.0f;

struct CakeOptions {
    int steps = 2;  // morph steps of the cream: 1 = top only, 2 = top then sides
    float spacing = 0.05f;
    std::vector<Color> cols{Color(1, 0, 0, 1)};
    bool flattenPhase = true;
    bool icingEnabled = true;  // false: a pre-iced cake
    std::shared_ptr<engine::Texture> target = nullptr;  // the design to match
};

struct Cake {
    engine::GameObject* level = nullptr;
    PhaseManager* manager = nullptr;
    PhaseController_Icing* icing = nullptr;
    PhaseController_Flattening* flatten = nullptr;
    MorfMesh* cream = nullptr;
    engine::MeshCollider* collider = nullptr;         // the icing phase's
    engine::MeshCollider* flattenCollider = nullptr;  // the flattening phase's: same shape, own object
    engine::MeshRenderer* body = nullptr;             // the cake body the target preview copies
};

// The turntable rig with the camera 5 units in front of the cake, looking at it; both poses equal.
inline RotationSpeedManager* buildTurntable(engine::World& world) {
    engine::GameObject* rig = world.createObject("rig");
    engine::GameObject* camObject = world.createObject("camera", rig->transform());
    camObject->setTag("MainCamera");
    camObject->transform()->setLocalPosition(Vec3(0.0f, 1.5f, -5.0f));
    camObject->transform()->lookAt(Vec3(0.0f, 0.2f, 0.0f));
    camObject->addComponent<engine::Camera>();
    engine::GameObject* pose = world.createObject("camPos1", rig->transform());
    pose->transform()->setLocalPosition(camObject->transform()->localPosition());
    pose->transform()->setLocalRotation(camObject->transform()->localRotation());
    auto* turntable = rig->addComponent<RotationSpeedManager>();
    turntable->rotationTarget = rig->transform();
    turntable->camTrans = camObject->transform();
    turntable->camPos1 = pose->transform();
    turntable->camPos2 = pose->transform();
    return turntable;
}

inline Cake buildCake(engine::World& world, const CakeOptions& o = {}) {
    Cake cake;
    world.beginConstruction();
    cake.level = world.createObject("level");
    cake.manager = cake.level->addComponent<PhaseManager>();
    cake.manager->sampleMat = std::make_shared<engine::Material>();

    engine::GameObject* creamObject = world.createObject("cream", cake.level->transform());
    auto* creamRenderer = creamObject->addComponent<engine::MeshRenderer>();
    creamRenderer->mesh = CakeMeshBuilder::cream(kRadius, kHeight, o.spacing, 0.01f, 0.03f);
    creamRenderer->sharedMaterial = std::make_shared<engine::Material>();
    creamRenderer->sharedMaterial->shader = "Cake";
    cake.cream = creamObject->addComponent<MorfMesh>();
    for (int s = 0; s < o.steps; ++s) {
        MorfStep step;
        step.morphTargetIndex = s;
        step.minMaxAngle = s == 0 ? engine::Vec2(0.0f, 45.0f) : engine::Vec2(45.0f, 180.0f);
        step.previousCompletionRequirement = 0.0f;
        cake.cream->morfSteps.push_back(step);
    }

    const auto bodyMesh = CakeMeshBuilder::cylinder(kRadius, kHeight, o.spacing);
    auto collider = [&](const char* name) {
        engine::GameObject* body = world.createObject(name, cake.level->transform());
        body->setLayer(engine::Layers::nameToLayer(PhaseManager::PAINT_LAYER_NAME));
        auto* c = body->addComponent<engine::MeshCollider>();
        c->setMesh(bodyMesh);
        return c;
    };
    cake.collider = collider("icing body");

    // The visible body, same vertices as the cream, under a "meshes" root of its own.
    engine::GameObject* meshes = world.createObject("meshes", cake.level->transform());
    engine::GameObject* bodyObject = world.createObject("body", meshes->transform());
    cake.body = bodyObject->addComponent<engine::MeshRenderer>();
    cake.body->mesh = creamRenderer->mesh->clone();

    engine::GameObject* icingObject = world.createObject("icing", cake.level->transform());
    cake.icing = icingObject->addComponent<PhaseController_Icing>();
    cake.icing->setEnabled(o.icingEnabled);
    cake.icing->texRef = o.target;
    auto* refs = icingObject->addComponent<MeshRefKeep>();
    refs->bodyBig = cake.body;
    cake.icing->meshRef = refs;
    cake.icing->cols = o.cols;
    cake.icing->targetChoppedMesh = cake.cream;
    cake.icing->morfMeshes = {cake.cream};
    cake.icing->phaseCollider = cake.collider;
    cake.manager->gamePhaseSequence.push_back(cake.icing);

    if (o.flattenPhase) {
        engine::GameObject* flattenObject = world.createObject("flatten", cake.level->transform());
        cake.flatten = flattenObject->addComponent<PhaseController_Flattening>();
        cake.flatten->icingPhaseRef = cake.icing;
        cake.flatten->morfMeshes = {cake.cream};
        cake.flattenCollider = collider("flatten body");
        cake.flatten->phaseCollider = cake.flattenCollider;
        cake.manager->gamePhaseSequence.push_back(cake.flatten);
    }
    cake.manager->EditorInit();
    world.endConstruction();
    return cake;
}

// The nearest hit of a ray from `from` toward `to` on the given layer mask.
inline bool castAt(const Vec3& from, const Vec3& to, engine::RaycastHit& hit, unsigned mask = PhaseManager::paintLayerMask()) {
    const engine::Ray ray{from, engine::safeNormalize(to - from)};
    return engine::Physics::raycast(ray, hit, 100.0f, mask);
}

class CakeTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Time::reset();
        engine::Time::useVirtualClock(true);
        IcePicker::currentChannelIndex = 0;
        LevelHooks::install(nullptr);
    }
    void TearDown() override {
        if (RotationSpeedManager::savedSpeedLevel) RotationSpeedManager::savedSpeedLevel->setValue(2);
    }
    // One frame at 60 per second, so that operations see dt = 1/60.
    void frame() { world.tick(kFrame); }

    engine::World world;
};

}  // namespace cakefixture
