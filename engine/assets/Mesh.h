#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/math/Math.h"

namespace engine {

enum MeshChannel : unsigned {
    MeshPositions = 1u << 0,
    MeshNormals = 1u << 1,
    MeshColors = 1u << 2,
    MeshUVs = 1u << 3,
    MeshIndices = 1u << 4,
    MeshAll = 0x1Fu,
};

// A morph target: per-vertex offsets from the base shape.
struct MorphTarget {
    std::string name;
    std::vector<Vec3> deltaVertices;
    std::vector<Vec3> deltaNormals;  // may be empty
};

struct Bounds {
    Vec3 min{0.0f};
    Vec3 max{0.0f};
    Vec3 center() const { return (min + max) * 0.5f; }
    Vec3 size() const { return max - min; }
};

// Triangle mesh with per-vertex arrays. Code that edits the arrays says which channels it changed,
// so the renderer uploads only those.
class Mesh final : public Asset {
public:
    static constexpr AssetType kAssetType = AssetType::Mesh;
    AssetType assetType() const override { return kAssetType; }

    std::vector<Vec3> vertices;
    std::vector<Vec3> normals;
    std::vector<Color> colors;
    std::vector<Vec2> uv;
    std::vector<std::uint32_t> indices;  // three per triangle
    std::vector<MorphTarget> morphTargets;

    int vertexCount() const { return static_cast<int>(vertices.size()); }
    int triangleCount() const { return static_cast<int>(indices.size() / 3); }

    void markChanged(unsigned channels);
    // Marks only elements [first, first + count) of the channels (vertices, or index entries) changed.
    // Several such marks may come between two draws; the renderer then sends only the blocks they touched.
    void markChanged(unsigned channels, std::size_t first, std::size_t count);
    unsigned version(MeshChannel channel) const;

    // For the renderer, which keeps the one GPU copy of this mesh. The changes of channel `index`
    // (0..4) since `version`, in blocks of kChangeBlock elements (bit b of word w: block 64 w + b), or
    // null when all of it may have changed; and the mark that the copy now holds the present version.
    static constexpr std::size_t kChangeBlock = 32;
    const std::vector<std::uint64_t>* changedBlocks(int index, unsigned version) const;
    void changesTaken(int index) const;
    unsigned anyVersion() const { return totalVersion_; }

    void recalculateNormals();
    void recalculateBounds();
    const Bounds& bounds() const { return bounds_; }

    // Indices inside the vertex range, optional arrays empty or as long as the vertices.
    bool valid(std::string* why = nullptr) const;
    // An editable copy with its own change tracking.
    std::shared_ptr<Mesh> clone() const;
    void clear();

    // May this mesh reach the GPU over several frames? The renderer then sends it in slices within its
    // per-frame upload budget and draws the previous copy (none, for a new mesh) until all of it is there.
    // Only for meshes whose late arrival nobody sees, such as a merged copy of what is already drawn.
    bool uploadMayWait = false;

    // The renderer's buffers for this mesh, opaque to everyone else.
    mutable std::shared_ptr<void> gpuData;

private:
    unsigned versions_[5] = {1, 1, 1, 1, 1};
    unsigned totalVersion_ = 1;
    Bounds bounds_;
    // The blocks changed per channel since version `since`, unless `whole`.
    struct ChangedBlocks {
        unsigned since = 0;
        bool whole = true;
        std::vector<std::uint64_t> bits;
    };
    mutable ChangedBlocks changed_[5];
};

}  // namespace engine
