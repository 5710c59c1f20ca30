#include "engine/physics/CollisionTree.h"

#include <cstring>

#include <BulletCollision/CollisionShapes/btOptimizedBvh.h>

#include "engine/assets/Mesh.h"
#include "engine/physics/TriangleTree.h"

namespace engine {
namespace {

struct FileHeader {
    char magic[8];
    std::uint32_t bulletVersion;
    std::uint32_t triangles;
    std::uint64_t checksum;
    std::uint32_t treeBytes;
    std::uint32_t reserved;
};
constexpr char kMagic[8] = {'F', 'R', 'T', 'R', 'E', 'E', '1', '\0'};

std::uint64_t fnv1a(std::uint64_t h, const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
    return h;
}

}  // namespace

std::string CollisionTree::pathFor(std::string_view meshPath) { return std::string(meshPath) + " Tree"; }

std::string CollisionTree::bake(const Mesh& mesh) {
    if (mesh.triangleCount() == 0 || !mesh.valid()) return {};
    return TriangleTree(mesh).file();
}

TriangleTree::TriangleTree(const Mesh& mesh, std::span<const std::uint8_t> baked) {
    vertices_ = mesh.vertices;
    const size_t indexCount = static_cast<size_t>(mesh.triangleCount()) * 3;
    indices_.assign(mesh.indices.begin(), mesh.indices.begin() + static_cast<std::ptrdiff_t>(indexCount));

    btIndexedMesh part;
    part.m_numTriangles = mesh.triangleCount();
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(indices_.data());
    part.m_triangleIndexStride = 3 * sizeof(int);
    part.m_numVertices = static_cast<int>(vertices_.size());
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(vertices_.data());
    part.m_vertexStride = sizeof(Vec3);
    part.m_vertexType = PHY_FLOAT;
    arrays_ = std::make_unique<btTriangleIndexVertexArray>();
    arrays_->addIndexedMesh(part, PHY_INTEGER);
    // The bounds from one pass over the vertices, not from six over the triangles.
    Vec3 lo(INFINITY), hi(-INFINITY);
    for (int i : indices_) {
        lo = glm::min(lo, vertices_[static_cast<size_t>(i)]);
        hi = glm::max(hi, vertices_[static_cast<size_t>(i)]);
    }
    arrays_->setPremadeAabb(btVector3(lo.x, lo.y, lo.z), btVector3(hi.x, hi.y, hi.z));

    if (!baked.empty() && map(baked)) {
        shape_ = std::make_unique<btBvhTriangleMeshShape>(arrays_.get(), true, false);
        shape_->setOptimizedBvh(mapped_);
        return;
    }
    shape_ = std::make_unique<btBvhTriangleMeshShape>(arrays_.get(), true);
}

TriangleTree::~TriangleTree() {
    shape_.reset();
    // Bullet builds a mapped tree as its base class and hands it out as the derived one: end it as
    // what it is.
    if (mapped_) static_cast<btQuantizedBvh*>(mapped_)->~btQuantizedBvh();
    if (buffer_) btAlignedFree(buffer_);
}

std::uint64_t TriangleTree::checksum() const {
    std::uint64_t h = 0xcbf29ce484222325ull;
    h = fnv1a(h, vertices_.data(), vertices_.size() * sizeof(Vec3));
    return fnv1a(h, indices_.data(), indices_.size() * sizeof(int));
}

bool TriangleTree::map(std::span<const std::uint8_t> baked) {
    // The baked layout holds pointers and is made on 64-bit machines: a 32-bit build (the browser's)
    // builds its trees itself.
    if (sizeof(void*) != 8) return false;
    FileHeader header{};
    if (baked.size() < sizeof header) return false;
    std::memcpy(&header, baked.data(), sizeof header);
    if (std::memcmp(header.magic, kMagic, sizeof kMagic) != 0 || header.bulletVersion != BT_BULLET_VERSION ||
        header.triangles != indices_.size() / 3 || header.treeBytes != baked.size() - sizeof header ||
        header.checksum != checksum())
        return false;
    buffer_ = btAlignedAlloc(header.treeBytes, 16);
    std::memcpy(buffer_, baked.data() + sizeof header, header.treeBytes);
    mapped_ = btOptimizedBvh::deSerializeInPlace(buffer_, header.treeBytes, false);
    if (!mapped_) {
        btAlignedFree(buffer_);
        buffer_ = nullptr;
    }
    return mapped_ != nullptr;
}

std::string TriangleTree::file() const {
    btOptimizedBvh* bvh = shape_ ? shape_->getOptimizedBvh() : nullptr;
    if (!bvh) return {};
    const unsigned size = bvh->calculateSerializeBufferSize();
    void* aligned = btAlignedAlloc(size, 16);
    const bool ok = bvh->serializeInPlace(aligned, size, false);
    FileHeader header{};
    std::memcpy(header.magic, kMagic, sizeof kMagic);
    header.bulletVersion = BT_BULLET_VERSION;
    header.triangles = static_cast<std::uint32_t>(indices_.size() / 3);
    header.checksum = checksum();
    header.treeBytes = size;
    std::string out;
    if (ok) {
        out.assign(reinterpret_cast<const char*>(&header), sizeof header);
        out.append(static_cast<const char*>(aligned), size);
    }
    btAlignedFree(aligned);
    return out;
}

}  // namespace engine
