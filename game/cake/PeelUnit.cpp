/*
 * Places one stretched strip of ribbon between two surface hits. The constructor fixes the start
 * point and normal and builds the objects; Update then moves the far end, recomputing position,
 * length and facing from the start and the newest hit. SetFollower hangs another segment on a
 * hinge, which later Update calls slide along as the strip grows.
 */
#include "game/cake/PeelUnit.h"

#include "engine/assets/Template.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"

using engine::Vec3;

PeelUnit::PeelUnit(engine::World& world, const engine::RaycastHit& hit, const engine::Template& peelPrefab,
                   const engine::Color& color, const PeelUnit* seed, engine::Transform* root)
    : startPoint(hit.point), startNormal(hit.normal), world_(world) {
    mainTransform = world.createObject("PeelMain")->transform();
    if (root) mainTransform->setParent(root, true);
    engine::GameObject* visual = peelPrefab.instantiate(world);
    visual->transform()->setParent(mainTransform.get(), true);
    visual->transform()->setLocalPosition(Vec3(0.0f));
    peelVisTrans = visual->transform();

    // Needs mainTransform and peelVisTrans set, since Update returns early without them. The first
    // hit is also the start, so the strip begins with length 0.
    Update(hit, seed);

    if (auto* renderer = visual->getComponentInChildren<engine::MeshRenderer>())
        renderer->material().setColor(color);
}

float PeelUnit::Travel() const { return glm::distance(startPoint, lastRCH.point); }

Vec3 PeelUnit::PosPoint() const { return (startPoint + lastRCH.point) * 0.5f; }

Vec3 PeelUnit::LookAtPoint() const { return PosPoint() + startNormal + lastRCH.normal; }

void PeelUnit::Update(const engine::RaycastHit& hit, const PeelUnit* seed) {
    lastRCH = hit;
    if (!mainTransform || !peelVisTrans) return;  // the level went away under the ribbon
    mainTransform->setPosition(PosPoint());
    peelVisTrans->setLocalScale(Vec3(Travel(), 0.18f, 0.001f));
    const Vec3 up = seed && seed->mainTransform ? seed->mainTransform->up()
                                                : engine::safeNormalize(glm::cross(hit.point - startPoint, hit.normal));
    mainTransform->lookAt(LookAtPoint(), up);
    // Adds half the travel to the recorded offset, outward along x: offset 0.002 and travel 0.01
    // put the hinge at 0.007.
    if (axis) axis->setLocalPosition(followerOffset + Vec3(Travel() * 0.5f * engine::sign(followerOffset.x), 0, 0));
}

void PeelUnit::SetFollower(PeelUnit& follower) {
    if (!mainTransform || !peelVisTrans || !follower.mainTransform) return;
    engine::Transform* hinge = world_.createObject("axis")->transform();
    hinge->setParent(peelVisTrans.get(), true);
    hinge->setLocalRotation(engine::Quat(1, 0, 0, 0));
    hinge->setLocalPosition(Vec3(0.5f, 0, 0));  // the far end of the stretched visual
    // Leaving the stretched visual before the follower attaches keeps the strip's scale off the
    // follower.
    hinge->setParent(mainTransform.get(), true);
    hinge->setLocalScale(Vec3(1.0f));
    follower.mainTransform->setParent(hinge, true);
    // Turned only after attaching, so the follower swings with the hinge.
    hinge->setLocalRotation(engine::angleAxis(-10.0f, Vec3(0, 1, 0)));
    followerOffset = hinge->localPosition();
    axis = hinge;
}
