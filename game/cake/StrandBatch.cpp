#include "game/cake/StrandBatch.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/GpuResources.h"
#include "game/cake/IcingBuilder.h"

using engine::Mat4;
using engine::Vec3;

namespace {

// Appends `part`, placed by `toGroup`, to `into`.
void append(engine::Mesh& into, const engine::Mesh& part, const Mat4& toGroup) {
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(toGroup)));
    const auto base = static_cast<std::uint32_t>(into.vertices.size());
    const size_t n = part.vertices.size();
    for (const Vec3& v : part.vertices) into.vertices.push_back(Vec3(toGroup * engine::Vec4(v, 1.0f)));
    for (size_t i = 0; i < n; ++i)
        into.normals.push_back(i < part.normals.size() ? engine::safeNormalize(normalMatrix * part.normals[i]) : Vec3(0.0f, 1.0f, 0.0f));
    for (size_t i = 0; i < n; ++i) into.uv.push_back(i < part.uv.size() ? part.uv[i] : engine::Vec2(0.0f));
    const size_t indexCount = static_cast<size_t>(part.triangleCount()) * 3;
    for (size_t i = 0; i < indexCount; ++i) into.indices.push_back(base + part.indices[i]);
}

}  // namespace

void StrandBatch::merge(const std::vector<std::unique_ptr<IcingBuilder>>& strands) {
    engine::World* world = engine::World::current();
    if (!world) return;
    // One batch per parent; a strand outside the level (no eject root) keeps drawing itself, since a
    // merged mesh at the top of the world would outlive the level.
    std::vector<std::pair<engine::Transform*, StrandBatch*>> batches;
    for (const auto& strand : strands) {
        if (!strand || !strand->front || !strand->root || !strand->root->parent()) continue;
        auto* renderer = strand->front->getComponent<engine::MeshRenderer>();
        if (!renderer || !renderer->isActiveAndEnabled() || !renderer->mesh || !renderer->sharedMaterial) continue;
        engine::Transform* parent = strand->root->parent();
        auto it = std::find_if(batches.begin(), batches.end(), [parent](const auto& b) { return b.first == parent; });
        if (it == batches.end())
            it = batches.insert(batches.end(),
                                {parent, world->createObject("Strand batch", parent)->addComponent<StrandBatch>()});
        it->second->pending_.emplace_back(renderer);
    }
}

void StrandBatch::update() {
    if (done()) return;
    if (next_ < pending_.size()) {
        for (int k = 0; k < STRANDS_PER_FRAME && next_ < pending_.size(); ++k)
            if (engine::MeshRenderer* r = pending_[next_++].get()) add(*r);
        if (next_ < pending_.size()) return;
        showGroups();
    }
    swapInWhatArrived();
}

void StrandBatch::add(engine::MeshRenderer& strand) {
    if (!strand.mesh || !strand.sharedMaterial || strand.mesh->triangleCount() == 0 || !strand.mesh->valid()) return;
    const int layer = strand.gameObject()->layer();
    auto it = std::find_if(groups_.begin(), groups_.end(),
                           [&](const Group& g) { return g.material == strand.sharedMaterial && g.layer == layer; });
    if (it == groups_.end()) {
        it = groups_.insert(groups_.end(), Group{strand.sharedMaterial, layer, strand.castShadows, strand.receiveShadows,
                                                 strand.sortingOrder, std::make_shared<engine::Mesh>(), {}});
        it->mesh->name = "strands";
    }
    const Mat4 toGroup = glm::inverse(transform()->localToWorldMatrix()) * strand.transform()->localToWorldMatrix();
    append(*it->mesh, *strand.mesh, toGroup);
    it->strands.emplace_back(&strand);
}

// The merged renderers go live at once, but the renderer draws a merged mesh only once all of it has
// arrived; until then its strands draw themselves.
void StrandBatch::showGroups() {
    for (const Group& g : groups_) {
        engine::GameObject* object = world()->createObject("Strands", transform());
        object->setLayer(g.layer);
        auto* renderer = object->addComponent<engine::MeshRenderer>();
        g.mesh->uploadMayWait = true;
        renderer->mesh = g.mesh;
        renderer->setSharedMaterial(g.material);
        renderer->castShadows = g.castShadows;
        renderer->receiveShadows = g.receiveShadows;
        renderer->sortingOrder = g.sortingOrder;
    }
}

// A group's strands stop drawing in the frame its merged mesh is first drawn: nothing shows twice or
// goes missing.
void StrandBatch::swapInWhatArrived() {
    std::erase_if(groups_, [](const Group& g) {
        if (!engine::GpuMesh::arrived(*g.mesh)) return false;
        for (const auto& r : g.strands)
            if (r) r->setEnabled(false);
        return true;
    });
    if (!groups_.empty()) return;
    pending_.clear();
    next_ = 0;
}
