/*
 * Replaces the separate drawing of finished icing strands by merged meshes. The first pass sorts
 * drawable strands into groups by parent, material and layer, copies their geometry into the
 * group's mesh and disables their renderers; the second creates one object per group under the
 * shared parent. Geometry is stored in the parent's space, so the merged mesh moves with it.
 */
#include "game/decoration/StrandBatch.h"

#include "engine/assets/Mesh.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "game/decoration/IcingBuilder.h"

using engine::Mat4;
using engine::Vec3;

namespace StrandBatch {
namespace {

// Exists only while merge runs. The sample is the first strand's renderer, from which the merged
// object takes its layer, shadow and sorting settings.
struct Group {
    engine::Transform* parent;
    std::shared_ptr<engine::Material> material;
    const engine::MeshRenderer* sample;
    std::shared_ptr<engine::Mesh> mesh;
};

// Appends `part`, placed by `toGroup`, to `into`.
void append(engine::Mesh& into, const engine::Mesh& part, const Mat4& toGroup) {
    // The inverse transpose keeps normals perpendicular to the surface under uneven scale:
    // stretching x by 2 turns (1, 1, 0) into (0.5, 1, 0) before normalizing.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(toGroup)));
    // Taken before the vertices are added: with 40 already present, the part's index 3 becomes 43.
    const auto base = static_cast<std::uint32_t>(into.vertices.size());
    for (const Vec3& v : part.vertices) into.vertices.push_back(Vec3(toGroup * engine::Vec4(v, 1.0f)));
    // Missing normals and texture coordinates are padded, so that both arrays stay as long as the
    // vertex array for the parts that follow.
    for (size_t i = 0; i < part.vertices.size(); ++i)
        into.normals.push_back(i < part.normals.size() ? engine::safeNormalize(normalMatrix * part.normals[i]) : Vec3(0.0f, 1.0f, 0.0f));
    for (size_t i = 0; i < part.vertices.size(); ++i) into.uv.push_back(i < part.uv.size() ? part.uv[i] : engine::Vec2(0.0f));
    const size_t indexCount = static_cast<size_t>(part.triangleCount()) * 3;
    for (size_t i = 0; i < indexCount; ++i) into.indices.push_back(base + part.indices[i]);
}

}  // namespace

void merge(const std::vector<std::unique_ptr<IcingBuilder>>& strands) {
    std::vector<Group> groups;
    for (const auto& strand : strands) {
        if (!strand || !strand->front || !strand->root) continue;
        auto* renderer = strand->front->getComponent<engine::MeshRenderer>();
        // Strands merged earlier have a disabled renderer and drop out here, so another call does
        // not draw them twice.
        if (!renderer || !renderer->isActiveAndEnabled() || !renderer->mesh || !renderer->sharedMaterial) continue;
        const engine::Mesh& part = *renderer->mesh;
        if (part.triangleCount() == 0 || !part.valid()) continue;
        // A strand outside the level (no eject root) keeps drawing itself: a merged mesh at the top of
        // the world would outlive the level.
        engine::Transform* parent = strand->root->parent();
        if (!parent) continue;
        Group* group = nullptr;
        for (Group& g : groups)
            if (g.parent == parent && g.material == renderer->sharedMaterial && g.sample->gameObject()->layer() == renderer->gameObject()->layer())
                group = &g;
        if (!group) {
            groups.push_back({parent, renderer->sharedMaterial, renderer, std::make_shared<engine::Mesh>()});
            // Fetched again after push_back, which may move the groups; the pointer is not kept
            // beyond this strand.
            group = &groups.back();
            group->mesh->name = "strands";
        }
        const Mat4 fromParent = glm::inverse(parent->localToWorldMatrix());
        append(*group->mesh, part, fromParent * renderer->transform()->localToWorldMatrix());
        renderer->setEnabled(false);
    }
    engine::World* world = engine::World::current();
    if (!world) return;
    for (const Group& g : groups) {
        engine::GameObject* object = world->createObject("Strands", g.parent);
        object->setLayer(g.sample->gameObject()->layer());
        auto* renderer = object->addComponent<engine::MeshRenderer>();
        renderer->mesh = g.mesh;
        renderer->setSharedMaterial(g.material);
        // These settings do not separate groups, so the first strand's values hold for the whole
        // group.
        renderer->castShadows = g.sample->castShadows;
        renderer->receiveShadows = g.sample->receiveShadows;
        renderer->sortingOrder = g.sample->sortingOrder;
    }
}

}  // namespace StrandBatch
