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
    size_t allowance = JOIN_BYTES_PER_FRAME;
    const size_t held = slots_.size();
    for (size_t i = 0; i < held; ++i) refresh(i, allowance);
    PhaseController* phase = phase_.get();
    if (phase && phase->oldIcings() == list_)
        for (; taken_ < list_->size(); ++taken_)
            if (IcingBuilder* strand = (*list_)[taken_].get()) take(*strand);
    // Strands taken (or moved) this frame send their vertices at once, if the frame has room.
    for (size_t i = held; i < slots_.size(); ++i)
        if (!slots_[i].retired && !slots_[i].joined) join(i, allowance);
}

void StrandBatch::take(IcingBuilder& strand) {
    if (!strand.front || !strand.root || !strand.root->parent()) return;
    auto* r = strand.front->getComponent<engine::MeshRenderer>();
    if (!r || !r->isActiveAndEnabled() || !r->mesh || !r->sharedMaterial) return;
    if (r->mesh->triangleCount() == 0 || !r->mesh->valid()) return;
    queue(*r, strand.root->parent());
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

void StrandBatch::queue(engine::MeshRenderer& strand, engine::Transform* parent) {
    Slot slot;
    slot.strand = &strand;
    slot.parent = parent;
    slot.source = strand.mesh;
    slots_.push_back(slot);
}

bool StrandBatch::startJoin(size_t index) {
    Slot& slot = slots_[index];
    engine::MeshRenderer* strand = slot.strand.get();
    if (!strand || !strand->mesh || !slot.parent) {
        slot.retired = true;  // gone before it joined: nothing to draw
        return false;
    }
    const Mesh& source = *strand->mesh;
    slot.source = strand->mesh;
    slot.group = groupFor(*strand, slot.parent);
    const Group& group = groups_[slot.group];
    slot.toGroup = glm::inverse(group.renderer->transform()->localToWorldMatrix()) * strand->transform()->localToWorldMatrix();
    slot.normalsToGroup = glm::transpose(glm::inverse(glm::mat3(slot.toGroup)));
    slot.firstVertex = group.mesh->vertices.size();
    slot.firstIndex = group.mesh->indices.size();
    slot.vertexCount = slot.vertexRoom = source.vertices.size();
    slot.indexRoom = source.indices.size();
    slot.copied = slot.indexed = 0;
    // The versions only: the strand still draws itself, and the renderer is the one that takes its
    // changes until it has joined (taking them here would send the strand whole).
    for (int i = 0; i < 5; ++i) slot.versions[i] = source.version(static_cast<engine::MeshChannel>(1u << i));
    slot.anyVersion = source.anyVersion();
    joining_ = index;
    return true;
}

// The rooms grow as they are filled: a mesh channel that grows sends only what it grew by.
bool StrandBatch::join(size_t index, size_t& allowance) {
    if (joining_ != index && (joining_ != kNone || !startJoin(index))) return false;
    Slot& slot = slots_[index];
    Mesh& into = *groups_[slot.group].mesh;
    const Mesh& source = *slot.source;
    const bool reshaped = slot.strand.get() && slot.strand->mesh != slot.source;
    bool edited = false;
    for (int i = 0; i < 5; ++i) edited = edited || source.version(static_cast<engine::MeshChannel>(1u << i)) != slot.versions[i];
    if (reshaped || edited || source.vertices.size() != slot.vertexCount || source.indices.size() != slot.indexRoom) {
        // Edited on its way in (smoothing reached it): its part goes before it is drawn stale, and it
        // joins again after the strands waiting behind it. It draws itself meanwhile.
        into.vertices.resize(slot.firstVertex);
        into.normals.resize(slot.firstVertex);
        into.uv.resize(slot.firstVertex);
        into.indices.resize(slot.firstIndex);
        // A shorter mesh nobody marked would go up whole; the mark at its new end says what changed.
        if (slot.firstVertex > 0) into.markChanged(kVertexChannels, slot.firstVertex - 1, 1);
        if (slot.firstIndex > 0) into.markChanged(engine::MeshIndices, slot.firstIndex - 1, 1);
        joining_ = kNone;
        slot.retired = true;
        if (engine::MeshRenderer* strand = slot.strand.get(); strand && strand->mesh) queue(*strand, slot.parent);
        return false;
    }
    constexpr size_t vertexBytes = 2 * sizeof(Vec3) + sizeof(engine::Vec2);
    if (slot.copied < slot.vertexCount) {
        const size_t n = std::min(slot.vertexCount - slot.copied, allowance / vertexBytes);
        if (n == 0) return false;
        const size_t end = slot.firstVertex + slot.copied + n;
        into.vertices.resize(end);
        into.normals.resize(end);
        into.uv.resize(end);
        copyVertices(slot, slot.copied, n);
        slot.copied += n;
        allowance -= n * vertexBytes;
        return false;  // the triangles follow from the next frame
    }
    if (slot.indexed < slot.indexRoom) {
        size_t n = std::min(slot.indexRoom - slot.indexed, allowance / sizeof(std::uint32_t));
        n -= n % 3;
        if (n == 0) return false;
        const auto base = static_cast<std::uint32_t>(slot.firstVertex);
        const size_t at = slot.firstIndex + slot.indexed;
        into.indices.resize(at + n);
        for (size_t k = 0; k < n; ++k) into.indices[at + k] = base + source.indices[slot.indexed + k];
        into.markChanged(engine::MeshIndices, at, n);
        slot.indexed += n;
        allowance -= n * sizeof(std::uint32_t);
        if (slot.indexed < slot.indexRoom) return false;
    }
    slot.joined = true;
    joining_ = kNone;
    slot.anyVersion = 0;  // edits since the vertices went in are taken as any others
    if (engine::MeshRenderer* strand = slot.strand.get()) strand->setEnabled(false);
    return true;
}

// A strand grown past its room moves to the end of its group, drawing itself until it joins there.
void StrandBatch::moveToEnd(size_t index) {
    Slot& slot = slots_[index];
    slot.retired = true;
    slot.shown = false;
    writeIndices(slot);
    engine::MeshRenderer* strand = slot.strand.get();
    if (!strand || !strand->mesh) return;
    strand->setEnabled(true);
    queue(*strand, slot.parent);  // moves slots_
}

void StrandBatch::refresh(size_t index, size_t& allowance) {
    if (slots_[index].retired || (!slots_[index].joined && !join(index, allowance))) return;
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
    const glm::mat3& normalMatrix = slot.normalsToGroup;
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
