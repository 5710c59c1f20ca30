/*
 * At start-up, shares out a mesh's vertices among the drip points on the object's direct children,
 * then lets each point move its own share every frame. The order matters: a point is initialised,
 * then given vertices, then finished. If start stops early, no vertices are handed out and update
 * moves nothing.
 */
#include "game/decoration/DrippiesController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "game/cake/MorfMesh.h"
#include "game/decoration/DrippingPoint.h"

using engine::Vec3;

void DrippiesController::reflect(engine::Reflector& r) { r.reference("dropFromPosTR", dropFromPosTR); }

void DrippiesController::start() {
    cmesh = gameObject()->getComponent<MorfMesh>();
    if (!cmesh) {
        engine::Log::error("DrippiesController " + name() + " has no MorfMesh");
        return;
    }
    if (!dropFromPosTR) {
        engine::Log::error("DrippiesController " + name() + " has no dropFromPosTR");
        return;
    }
    const Vec3 dropPos = dropFromPosTR->position();
    for (engine::Transform* child : transform()->children()) {
        DrippingPoint* p = child->gameObject()->getComponent<DrippingPoint>();
        if (!p || !p->gameObject()->activeInHierarchy() || !p->enabled()) continue;
        // Sets the point's position in the mesh's local frame, the frame of the vertices compared
        // with it below.
        p->Initialize(cmesh.get(), dropPos);
        points.emplace_back(p);
    }
    if (points.empty()) return;

    const std::vector<Vec3>& vs = dripMeshVertices(*cmesh);
    for (size_t v = 0; v < vs.size(); ++v) {
        size_t nearest = 0;
        float best = 0.0f;
        for (size_t i = 0; i < points.size(); ++i) {
            const Vec3 d = vs[v] - points[i]->position;
            // Height is left out, so a vertex far below a point can still belong to it.
            const float sqr = d.x * d.x + d.z * d.z;
            if (i == 0 || sqr < best) {  // on a tie the earlier point keeps the vertex
                nearest = i;
                best = sqr;
            }
        }
        points[nearest]->AddVertex(static_cast<int>(v));
    }
    // Copies each point's list into the array its frame step walks; vertices added later would not
    // drip.
    for (const auto& p : points) p->FinishInitialization();
}

void DrippiesController::update() {
    // Each point writes the vertices it sags into the mesh, so only they travel.
    for (const auto& p : points)
        if (p) p->OnControllerUpdate();
}
