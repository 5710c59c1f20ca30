#include "game/cake/StrandBatch.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/cake/IcingBuilder.h"
#include "game/cake/PhaseController.h"

using engine::Mat4;
using engine::Mesh;
using engine::Vec3;

namespace {

constexpr unsigned kVertexChannels = engine::MeshPositions | engine::MeshNormals | engine::MeshUVs;
constexpr int kCopiedChannels[] = {0, 1, 3};  // positions, normals, uvs

}  // namespace

StrandBatch* StrandBatch::of(PhaseController& phase) {
    const IcingList* list = phase.oldIcings();
    engine::World* world = phase.world();
    if (!list || list->empty() || !world) return nullptr;
    for (StrandBatch* b : world->findObjectsOfType<StrandBatch>())
        if (b->list_ == list) return b;
    // A strand outside the level (no eject root) keeps drawing itself: a batch at the top of the world
    // would outlive the level.
    const IcingBuilder* first = list->front().get();
    engine::Transform* parent = first && first->root ? first->root->parent() : nullptr;
    if (!parent) return nullptr;
    auto* batch = world->createObject("Strand batch", parent)->addComponent<StrandBatch>();
    batch->phase_ = &phase;
    batch->list_ = list;
    batch->sync();  // made during the frame's updates: its first late update is next frame's
    return batch;
}

void StrandBatch::sync() {
    // Strands taken (or moved) this frame join next frame.
    const size_t held = slots_.size();
    for (size_t i = 0; i < held; ++i) refresh(i);
    PhaseController* phase = phase_.get();
    if (phase && phase->oldIcings() == list_)
        for (; taken_ < list_->size(); ++taken_)
            if (IcingBuilder* strand = (*list_)[taken_].get()) take(*strand);
}

void StrandBatch::take(IcingBuilder& strand) {
    if (!strand.front || !strand.root || !strand.root->parent()) return;
    auto* r = strand.front->getComponent<engine::MeshRenderer>();
    if (!r || !r->isActiveAndEnabled() || !r->mesh || !r->sharedMaterial) return;
    if (r->mesh->triangleCount() == 0 || !r->mesh->valid()) return;
    const size_t g = groupFor(*r, strand.root->parent());
    const Mat4 toGroup =
        glm::inverse(groups_[g].renderer->transform()->localToWorldMatrix()) * r->transform()->localToWorldMatrix();
    add(*r, toGroup, g);
}

// A group of the strand's parent, colour and layer with room for it, or a new one.
size_t StrandBatch::groupFor(engine::MeshRenderer& strand, engine::Transform* parent) {
    const int layer = strand.gameObject()->layer();
    const size_t n = strand.mesh->vertices.size();
    for (size_t g = 0; g < groups_.size(); ++g) {
        const Group& group = groups_[g];
        if (group.parent == parent && group.material == strand.sharedMaterial && group.layer == layer &&
            group.renderer && (group.mesh->vertices.empty() || group.mesh->vertices.size() + n <= MAX_VERTICES))
            return g;
    }
    engine::GameObject* object = world()->createObject("Strands", parent);
    object->setLayer(layer);
    auto* renderer = object->addComponent<engine::MeshRenderer>();
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "strands";
    renderer->mesh = mesh;
    renderer->setSharedMaterial(strand.sharedMaterial);
    renderer->castShadows = strand.castShadows;
    renderer->receiveShadows = strand.receiveShadows;
    renderer->sortingOrder = strand.sortingOrder;
    groups_.push_back(Group{parent, strand.sharedMaterial, layer, renderer, mesh});
    return groups_.size() - 1;
}

void StrandBatch::add(engine::MeshRenderer& strand, const Mat4& toGroup, size_t group) {
    Mesh& into = *groups_[group].mesh;
    const Mesh& source = *strand.mesh;
    Slot slot;
    slot.strand = &strand;
    slot.source = strand.mesh;
    slot.toGroup = toGroup;
    slot.group = group;
    slot.firstVertex = into.vertices.size();
    slot.vertexRoom = source.vertices.size();
    slot.vertexCount = source.vertices.size();
    into.vertices.resize(slot.firstVertex + slot.vertexRoom);
    into.normals.resize(into.vertices.size());
    into.uv.resize(into.vertices.size());
    copyVertices(slot, 0, slot.vertexCount);
    for (int i = 0; i < 5; ++i) {
        slot.versions[i] = source.version(static_cast<engine::MeshChannel>(1u << i));
        source.changesTaken(i);
    }
    slot.anyVersion = source.anyVersion();
    slots_.push_back(slot);
}

// The strand's triangles follow its vertices, and the merged mesh draws it from this frame on. False
// when it outgrew its room on the way and starts over.
bool StrandBatch::join(size_t index) {
    Slot& slot = slots_[index];
    if (slot.source->vertices.size() > slot.vertexRoom) {
        moveToEnd(index);
        return false;
    }
    Mesh& into = *groups_[slot.group].mesh;
    slot.firstIndex = into.indices.size();
    slot.indexRoom = static_cast<size_t>(slot.source->triangleCount()) * 3;
    into.indices.resize(slot.firstIndex + slot.indexRoom);
    writeIndices(slot);
    slot.joined = true;
    slot.anyVersion = 0;  // edits since the vertices went in are taken as any others
    if (engine::MeshRenderer* strand = slot.strand.get()) strand->setEnabled(false);
    return true;
}

// A strand grown past its room moves to the end of its group, drawing itself until it joins there.
void StrandBatch::moveToEnd(size_t index) {
    Slot& slot = slots_[index];
    slot.retired = true;
    slot.shown = false;
    if (slot.joined) writeIndices(slot);
    engine::MeshRenderer* strand = slot.strand.get();
    if (!strand || !strand->mesh) return;
    strand->setEnabled(true);
    const Mat4 toGroup = slot.toGroup;
    const size_t group = slot.group;
    add(*strand, toGroup, group);  // moves slots_
}

void StrandBatch::refresh(size_t index) {
    if (slots_[index].retired || (!slots_[index].joined && !join(index))) return;
    Slot& slot = slots_[index];
    const engine::MeshRenderer* strand = slot.strand.get();
    const bool shown = strand && strand->mesh && strand->gameObject()->activeInHierarchy();
    if (!shown) {
        if (slot.shown) {
            slot.shown = false;
            writeIndices(slot);
        }
        return;
    }
    const Mesh& source = *strand->mesh;
    const bool same = strand->mesh == slot.source;
    if (same && slot.shown && source.anyVersion() == slot.anyVersion) return;
    if (source.vertices.size() > slot.vertexRoom || source.indices.size() > slot.indexRoom) {
        moveToEnd(index);
        return;
    }
    const bool wasShown = slot.shown;
    const bool whole = !same || source.vertices.size() != slot.vertexCount;
    slot.source = strand->mesh;
    slot.shown = true;
    slot.vertexCount = source.vertices.size();

    // The vertices the strand marked since the last copy, in blocks; all of them when it did not say.
    std::vector<std::uint64_t> blocks;
    bool all = whole;
    for (int ch : kCopiedChannels) {
        const unsigned version = source.version(static_cast<engine::MeshChannel>(1u << ch));
        if (all || version == slot.versions[ch]) continue;
        const std::vector<std::uint64_t>* marked = source.changedBlocks(ch, slot.versions[ch]);
        if (!marked) {
            all = true;
            continue;
        }
        if (blocks.size() < marked->size()) blocks.resize(marked->size(), 0);
        for (size_t w = 0; w < marked->size(); ++w) blocks[w] |= (*marked)[w];
    }
    if (all) {
        copyVertices(slot, 0, slot.vertexCount);
    } else {
        const size_t blockCount = blocks.size() * 64;
        for (size_t b = 0; b < blockCount;) {
            if (!(blocks[b / 64] >> (b % 64) & 1)) {
                ++b;
                continue;
            }
            size_t end = b + 1;
            while (end < blockCount && (blocks[end / 64] >> (end % 64) & 1)) ++end;
            const size_t first = b * Mesh::kChangeBlock;
            if (first < slot.vertexCount)
                copyVertices(slot, first, std::min(end * Mesh::kChangeBlock, slot.vertexCount) - first);
            b = end;
        }
    }
    if (whole || !wasShown || source.version(engine::MeshIndices) != slot.versions[4]) writeIndices(slot);
    for (int i = 0; i < 5; ++i) {
        slot.versions[i] = source.version(static_cast<engine::MeshChannel>(1u << i));
        source.changesTaken(i);
    }
    slot.anyVersion = source.anyVersion();
}

void StrandBatch::copyVertices(const Slot& slot, size_t first, size_t count) {
    Mesh& into = *groups_[slot.group].mesh;
    const Mesh& source = *slot.source;
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(slot.toGroup)));
    for (size_t i = first; i < first + count; ++i) {
        const size_t to = slot.firstVertex + i;
        into.vertices[to] = Vec3(slot.toGroup * engine::Vec4(source.vertices[i], 1.0f));
        into.normals[to] = i < source.normals.size() ? engine::safeNormalize(normalMatrix * source.normals[i])
                                                     : Vec3(0.0f, 1.0f, 0.0f);
        into.uv[to] = i < source.uv.size() ? source.uv[i] : engine::Vec2(0.0f);
    }
    into.markChanged(kVertexChannels, slot.firstVertex + first, count);
}

// The strand's triangles, or none while it is hidden; the rest of its room is empty triangles.
void StrandBatch::writeIndices(const Slot& slot) {
    Mesh& into = *groups_[slot.group].mesh;
    const auto base = static_cast<std::uint32_t>(slot.firstVertex);
    const size_t n = slot.shown ? static_cast<size_t>(slot.source->triangleCount()) * 3 : 0;
    for (size_t k = 0; k < n; ++k) into.indices[slot.firstIndex + k] = base + slot.source->indices[k];
    std::fill(into.indices.begin() + static_cast<std::ptrdiff_t>(slot.firstIndex + n),
              into.indices.begin() + static_cast<std::ptrdiff_t>(slot.firstIndex + slot.indexRoom), base);
    into.markChanged(engine::MeshIndices, slot.firstIndex, slot.indexRoom);
}
