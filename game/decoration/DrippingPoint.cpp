#include "game/decoration/DrippingPoint.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "game/cake/MorfMesh.h"

using engine::Vec3;

const std::vector<Vec3>& dripMeshVertices(const MorfMesh& mesh) {
    static const std::vector<Vec3> none;
    if (!mesh.vertices.empty()) return mesh.vertices;
    const auto* holder = mesh.gameObject()->getComponent<engine::MeshRenderer>();
    return holder && holder->mesh ? holder->mesh->vertices : none;
}

void DrippingPoint::reflect(engine::Reflector& r) {
    r.value("speed", speed);
    r.reference("visualMesh", visualMesh);
}

void DrippingPoint::awake() {
    if (!visualMesh) {
        // Without its marker the point has no range and moves nothing.
        engine::Log::error("DrippingPoint " + name() + " has no visualMesh");
        return;
    }
    visualMesh->setEnabled(false);
    maxRange = visualMesh->transform()->localScale().x * 0.5f;
}

void DrippingPoint::Initialize(MorfMesh* cm, const Vec3& dropPos) {
    cmesh = cm;
    const engine::Transform* frame = cm->transform();
    position = frame->inverseTransformPoint(transform()->position());
    registederVertexSpeedRatio.assign(dripMeshVertices(*cm).size(), 1.0f);
    target_H = frame->inverseTransformPoint(dropPos).y - position.y;
    target_T = target_H * 2.0f / speed;
}

void DrippingPoint::AddVertex(int i) { registeredVertexList.push_back(i); }

void DrippingPoint::FinishInitialization() {
    registeredVertexArray = registeredVertexList;
    engine::Log::info(name() + " " + std::to_string(registeredVertexArray.size()));
}

bool DrippingPoint::OnControllerUpdate() {
    MorfMesh* m = cmesh.get();
    if (!m || m->vxMovementCompletion.empty()) return false;  // the mesh's phase has not started yet
    std::vector<Vec3>& vs = m->vertices;
    std::vector<Vec3>& ns = m->normals;
    const std::vector<float>& settled = m->vxMovementCompletion[0];
    const float dt = engine::Time::deltaTime();
    bool moved = false;
    for (size_t k = 0; k < registeredVertexArray.size(); ++k) {
        const size_t v = static_cast<size_t>(registeredVertexArray[k]);
        if (v >= vs.size() || v >= ns.size() || v >= settled.size() || k >= registederVertexSpeedRatio.size()) continue;
        if (settled[v] < 1.0f) continue;  // drips start once the smoothing of this vertex is done

        const Vec3 d = vs[v] - position;
        const float e = std::sqrt(d.x * d.x + d.z * d.z);
        const float f = glm::length(d);
        if (!(f > STOP_HEIGHT && e < maxRange)) continue;
        // Normal at most 90 degrees from straight down (its y not above 0): side walls and undersides
        // drip, tops do not.
        if (ns[v].y > 0.0f) continue;

        const float falloff = std::pow(engine::clamp01(1.0f - e / maxRange), 0.15f);
        float& ratio = registederVertexSpeedRatio[k];
        const float s = std::min(falloff, ratio);
        ratio = engine::clamp01(ratio - dt / target_T);
        vs[v].y -= dt * s * speed;
        ns[v].y = engine::lerp(ns[v].y, 0.0f, falloff * (1.0f - ratio));
        moved = true;
    }
    return moved;
}
