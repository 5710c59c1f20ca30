/*
 * Tracks which parts of a mesh changed and derives normals and bounds from its arrays. Each
 * channel has a version and a block bitmap: a mark raises the version and sets bits or the whole
 * flag, changedBlocks hands the bits to a copy holding the matching version, and changesTaken then
 * starts a new round. Recalculating normals marks their channel itself, while code that edits the
 * arrays directly must call markChanged.
 */
#include "engine/assets/Mesh.h"

#include <algorithm>
#include <bit>

namespace engine {

void Mesh::markChanged(unsigned channels) {
    for (int i = 0; i < 5; ++i)
        if (channels & (1u << i)) {
            ++versions_[i];
            changed_[i].whole = true;
        }
    ++totalVersion_;
}

void Mesh::markChanged(unsigned channels, std::size_t first, std::size_t count) {
    // With first and count both 0, the subtraction below would wrap around.
    if (count == 0) return;
    // Both ends are inclusive: first 30 and count 40 end at element 69, so blocks 0 to 2 are
    // marked and word 0 gains the value 7.
    const std::size_t from = first / kChangeBlock, to = (first + count - 1) / kChangeBlock;
    for (int i = 0; i < 5; ++i) {
        if (!(channels & (1u << i))) continue;
        ++versions_[i];
        ChangedBlocks& c = changed_[i];
        // The whole flag already covers the range, but the version above must still rise.
        if (c.whole) continue;
        if (c.bits.size() <= to / 64) c.bits.resize(to / 64 + 1, 0);
        for (std::size_t b = from; b <= to; ++b) c.bits[b / 64] |= std::uint64_t{1} << (b % 64);
    }
    ++totalVersion_;
}

// The bits only describe the step from `since`, so a copy holding any other version gets null.
const std::vector<std::uint64_t>* Mesh::changedBlocks(int index, unsigned version) const {
    const ChangedBlocks& c = changed_[index];
    return !c.whole && c.since == version ? &c.bits : nullptr;
}

void Mesh::changesTaken(int index) const {
    ChangedBlocks& c = changed_[index];
    if (!c.whole && c.since == versions_[index]) return;  // nothing marked since: the blocks are clear
    c.since = versions_[index];
    c.whole = false;
    std::fill(c.bits.begin(), c.bits.end(), 0);
}

unsigned Mesh::version(MeshChannel channel) const {
    // The lowest set bit picks the channel: MeshNormals is 2, giving index 1. A zero argument
    // gives 32 and so returns 0.
    const int i = std::countr_zero(static_cast<unsigned>(channel));
    return i < 5 ? versions_[i] : 0;
}

void Mesh::recalculateNormals() {
    normals.assign(vertices.size(), Vec3(0.0f));
    const size_t n = vertices.size();
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const std::uint32_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
        if (a >= n || b >= n || c >= n) continue;
        // The cross product is left unnormalized, so larger triangles weigh more in the sum at
        // each vertex.
        const Vec3 face = glm::cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
        normals[a] += face;
        normals[b] += face;
        normals[c] += face;
    }
    for (Vec3& v : normals) v = safeNormalize(v);
    markChanged(MeshNormals);
}

void Mesh::recalculateBounds() {
    if (vertices.empty()) {
        bounds_ = Bounds{};
        return;
    }
    // Starting from a vertex, not from zero, keeps the origin out of a box that lies away from it.
    Bounds b{vertices[0], vertices[0]};
    for (const Vec3& v : vertices) {
        b.min = glm::min(b.min, v);
        b.max = glm::max(b.max, v);
    }
    bounds_ = b;
}

bool Mesh::valid(std::string* why) const {
    auto fail = [why](const char* text) {
        if (why) *why = text;
        return false;
    };
    const size_t n = vertices.size();
    if (!normals.empty() && normals.size() != n) return fail("normal count differs from vertex count");
    if (!colors.empty() && colors.size() != n) return fail("colour count differs from vertex count");
    if (!uv.empty() && uv.size() != n) return fail("texture coordinate count differs from vertex count");
    if (indices.size() % 3 != 0) return fail("index count is not a multiple of three");
    if (std::any_of(indices.begin(), indices.end(), [n](std::uint32_t i) { return i >= n; }))
        return fail("index out of range");
    for (const MorphTarget& m : morphTargets)
        if (m.deltaVertices.size() != n || (!m.deltaNormals.empty() && m.deltaNormals.size() != n))
            return fail("morph target size differs from vertex count");
    return true;
}

// Versions, change marks and gpuData aren't copied, so the new mesh starts with every channel
// marked whole.
std::shared_ptr<Mesh> Mesh::clone() const {
    auto m = std::make_shared<Mesh>();
    m->name = name;
    m->resourcePath = resourcePath;
    m->vertices = vertices;
    m->normals = normals;
    m->colors = colors;
    m->uv = uv;
    m->indices = indices;
    m->morphTargets = morphTargets;
    m->bounds_ = bounds_;
    return m;
}

void Mesh::clear() {
    vertices.clear();
    normals.clear();
    colors.clear();
    uv.clear();
    indices.clear();
    morphTargets.clear();
    markChanged(MeshAll);
}

}  // namespace engine
