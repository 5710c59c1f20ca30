/*
 * Gives each physics test a fresh world on a virtual clock, with helpers that place colliders,
 * build rays and advance time, and a small quad for mesh colliders. The world owns the objects, so
 * the pointers handed out by box() and ball() are valid only while the fixture lives.
 */
#pragma once
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/assets/Mesh.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Camera.h"

// A world of its own with helpers that place colliders.
class PhysicsScene : public ::testing::Test {
protected:
    PhysicsScene() {
        // Time is static, so whatever an earlier test left in it would otherwise carry over.
        engine::Time::reset();
        engine::Time::useVirtualClock(true);
    }

    engine::GameObject* box(const std::string& name, engine::Vec3 position, engine::Vec3 size = engine::Vec3(1.0f),
                            int layer = 0) {
        engine::GameObject* g = world.createObject(name);
        g->setLayer(layer);
        g->transform()->setPosition(position);
        g->addComponent<engine::BoxCollider>()->size = size;
        return g;
    }

    engine::GameObject* ball(const std::string& name, engine::Vec3 position, float radius = 0.5f) {
        engine::GameObject* g = world.createObject(name);
        g->transform()->setPosition(position);
        g->addComponent<engine::SphereCollider>()->radius = radius;
        return g;
    }

    // Steps the world by whole physics steps.
    void steps(int n) {
        for (int i = 0; i < n; ++i) world.tick(engine::Time::fixedDeltaTime());
    }

    // Unit length makes hit distances world units. A zero direction can't be normalized, so tests
    // that need one build the Ray directly.
    static engine::Ray ray(engine::Vec3 origin, engine::Vec3 direction) { return {origin, glm::normalize(direction)}; }

    engine::World world;
};

// A unit quad in the object's XY plane, corners (0,0) to (1,1), uv equal to xy: two triangles.
inline std::shared_ptr<engine::Mesh> unitQuad() {
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->name = "quad";
    mesh->vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    mesh->uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Both triangles share the diagonal from 0 to 2 and wind counterclockwise seen from +Z.
    mesh->indices = {0, 1, 2, 0, 2, 3};
    return mesh;
}
