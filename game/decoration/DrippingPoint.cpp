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
    waiting_.resize(registeredVertexArray.size());
    for (size_t k = 0; k < waiting_.size(); ++k) waiting_[k] = static_cast<int>(k);
    live_.clear();
    scanned_ = false;
    engine::Log::info(name() + " " + std::to_string(registeredVertexArray.size()));
}

bool DrippingPoint::OnControllerUpdate() {
    MorfMesh* m = cmesh.get();
    if (!m || m->vxMovementCompletion.empty()) return false;  // the mesh's phase has not started yet
    std::vector<Vec3>& vs = m->vertices;
    std::vector<Vec3>& ns = m->normals;
    const std::vector<float>& settled = m->vxMovementCompletion[0];
    auto ready = [&](size_t k) {
        const size_t v = static_cast<size_t>(registeredVertexArray[k]);
        return v < vs.size() && v < ns.size() && v < settled.size() && k < registederVertexSpeedRatio.size() &&
               settled[v] >= 1.0f;  // drips start once the smoothing of this vertex is done
    };
    // Waiting vertices are looked at again only when some smoothing has happened since.
    if (!scanned_ || m->completionVersion != seenCompletion_) {
        scanned_ = true;
        seenCompletion_ = m->completionVersion;
        std::erase_if(waiting_, [&](int k) {
            if (!ready(static_cast<size_t>(k))) return false;
            live_.push_back(k);
            return true;
        });
    }

    const float dt = engine::Time::deltaTime();
    bool moved = false;
    // Once its smoothing is done only the drip moves a vertex, so a vertex that can't drip, or has
    // finished, stays as it is: it leaves the list and costs nothing in later frames.
    size_t kept = 0;
    for (size_t j = 0; j < live_.size(); ++j) {
        const size_t k = static_cast<size_t>(live_[j]);
        if (!ready(k)) {  // its mesh was started again
            live_[kept++] = live_[j];
            continue;
        }
        const size_t v = static_cast<size_t>(registeredVertexArray[k]);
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
        m->writeVertex(v);
        moved = true;
        // Stopped, and its normal as good as level: nothing more to see.
        if (ratio > 0.0f || std::abs(ns[v].y) > SETTLED_NORMAL_Y) live_[kept++] = live_[j];
    }
    live_.resize(kept);
    return moved;
}
