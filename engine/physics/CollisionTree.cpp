#include "engine/physics/CollisionTree.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>

#include <BulletCollision/CollisionShapes/btOptimizedBvh.h>

#include "engine/assets/Mesh.h"
#include "engine/physics/TriangleTree.h"

namespace engine {
namespace {

// The file is little-endian with fixed-size fields, so that the 64-bit tools and the 32-bit browser
// build read the same bytes:
//   magic[8] version:u32 triangles:u32 checksum:u64
//   meshMin, meshMax, treeMin, treeMax, quantization: 3 x f32 each
//   nodeCount:u32 subtreeCount:u32
//   nodes:    nodeCount x (min[3]:u16 max[3]:u16 escapeOrTriangle:i32)   16 bytes
//   subtrees: subtreeCount x (min[3]:u16 max[3]:u16 root:i32 size:i32)  20 bytes
// The checksum covers the mesh's vertices and indices and every byte after the checksum itself.
static_assert(std::endian::native == std::endian::little, "tree files are little-endian");
static_assert(sizeof(btScalar) == 4, "tree files hold single floats");
static_assert(sizeof(btQuantizedBvhNode) == 16 && offsetof(btQuantizedBvhNode, m_quantizedAabbMax) == 6 &&
                  offsetof(btQuantizedBvhNode, m_escapeIndexOrTriangleIndex) == 12,
              "a node record is copied as it stands");

constexpr char kMagic[8] = {'F', 'R', 'T', 'R', 'E', 'E', '\0', '\0'};
constexpr std::uint32_t kVersion = 2;
constexpr std::size_t kChecksumEnd = 24;
constexpr std::size_t kHeaderBytes = kChecksumEnd + 5 * 12 + 8;
constexpr std::size_t kNodeBytes = 16;
constexpr std::size_t kSubtreeBytes = 20;
// Bullet quantizes to 65533 steps across the bounds; a step more for float rounding.
constexpr float kMostSteps = 65534.0f;
// Bullet keeps a leaf's triangle in the low 21 bits of its index (the rest is the mesh part).
constexpr std::uint32_t kMostTriangles = 1u << (31 - MAX_NUM_PARTS_IN_BITS);

// A word at a time: the arrays are large and the check runs at every level load.
std::uint64_t mix(std::uint64_t h, const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::size_t i = 0;
    auto step = [&h](std::uint64_t w) {
        h = (h ^ w) * 0x9e3779b97f4a7c15ull;
        h ^= h >> 29;
    };
    for (; i + 8 <= size; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        step(w);
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, p + i, size - i);
    step(tail);
    step(size);
    return h;
}

std::uint64_t checksumOf(const std::vector<Vec3>& vertices, const std::vector<int>& indices,
                         std::span<const std::uint8_t> file) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    h = mix(h, vertices.data(), vertices.size() * sizeof(Vec3));
    h = mix(h, indices.data(), indices.size() * sizeof(int));
    return mix(h, file.data() + kChecksumEnd, file.size() - kChecksumEnd);
}

template <typename T>
void put(std::string& out, const T& value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void putVector(std::string& out, const btVector3& v) {
    for (int i = 0; i < 3; ++i) put(out, v[i]);
}

void putQuantized(std::string& out, const unsigned short (&lo)[3], const unsigned short (&hi)[3]) {
    for (unsigned short v : lo) put(out, std::uint16_t{v});
    for (unsigned short v : hi) put(out, std::uint16_t{v});
}

// Reads fields from the front of a span; every read is checked against its end.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    template <typename T>
    T take() {
        T value{};
        if (at_ + sizeof value <= bytes_.size()) std::memcpy(&value, bytes_.data() + at_, sizeof value);
        at_ += sizeof value;
        return value;
    }
    btVector3 vector() {
        const float x = take<float>(), y = take<float>(), z = take<float>();
        return {x, y, z};
    }
    void quantized(unsigned short (&lo)[3], unsigned short (&hi)[3]) {
        for (unsigned short& v : lo) v = take<std::uint16_t>();
        for (unsigned short& v : hi) v = take<std::uint16_t>();
    }
    void copy(void* to, std::size_t size) {
        if (at_ + size <= bytes_.size()) std::memcpy(to, bytes_.data() + at_, size);
        at_ += size;
    }
    bool overrun() const { return at_ > bytes_.size(); }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

bool finite(const btVector3& v) { return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()); }
bool ordered(const btVector3& lo, const btVector3& hi) { return lo.x() <= hi.x() && lo.y() <= hi.y() && lo.z() <= hi.z(); }

}  // namespace

// Bullet's quantized tree, filled from and written to our file. Only the pointer-free parts are kept:
// the nodes, the subtree headers, the quantization bounds. Read trees are walked stackless, the one
// mode whose every step is bounded by the checks in read().
class PortableBvh : public btOptimizedBvh {
public:
    struct Header {
        std::uint32_t triangles = 0;
        std::uint64_t checksum = 0;
        btVector3 meshMin, meshMax;
        std::uint32_t nodeCount = 0, subtreeCount = 0;
    };

    // Fills the tree from `file`, made for these triangles. Returns why the file can't be used, or
    // nothing when it can.
    std::string read(std::span<const std::uint8_t> file, const std::vector<Vec3>& vertices,
                     const std::vector<int>& indices, Header& header) {
        const auto triangles = static_cast<std::uint32_t>(indices.size() / 3);
        if (triangles == 0 || triangles > kMostTriangles) return "the mesh has too many triangles for a tree";
        Reader in(file);
        char magic[8];
        for (char& c : magic) c = in.take<char>();
        if (file.size() < kHeaderBytes || std::memcmp(magic, kMagic, sizeof kMagic) != 0) return "not a tree file";
        if (const auto version = in.take<std::uint32_t>(); version != kVersion)
            return "format " + std::to_string(version) + ", not " + std::to_string(kVersion);
        header.triangles = in.take<std::uint32_t>();
        header.checksum = in.take<std::uint64_t>();
        header.meshMin = in.vector();
        header.meshMax = in.vector();
        m_bvhAabbMin = in.vector();
        m_bvhAabbMax = in.vector();
        m_bvhQuantization = in.vector();
        header.nodeCount = in.take<std::uint32_t>();
        header.subtreeCount = in.take<std::uint32_t>();
        const std::uint32_t nodes = header.nodeCount, subtrees = header.subtreeCount;
        if (header.triangles != triangles)
            return "made for " + std::to_string(header.triangles) + " triangles, the mesh has " + std::to_string(triangles);
        // A tree over n triangles has 2n - 1 nodes; sizes in 64 bits so that no count wraps.
        if (nodes == 0 || nodes > 2 * triangles || subtrees == 0 || subtrees > nodes)
            return "counts out of range";
        if (file.size() != kHeaderBytes + std::uint64_t{nodes} * kNodeBytes + std::uint64_t{subtrees} * kSubtreeBytes)
            return "cut short or overlong";
        if (!finite(header.meshMin) || !finite(header.meshMax) || !ordered(header.meshMin, header.meshMax) ||
            !finite(m_bvhAabbMin) || !finite(m_bvhAabbMax) || !ordered(m_bvhAabbMin, m_bvhAabbMax) ||
            !finite(m_bvhQuantization) || !(m_bvhQuantization.x() > 0 && m_bvhQuantization.y() > 0 && m_bvhQuantization.z() > 0))
            return "bounds not finite or not in order";
        // Bullet turns a point in the bounds into 16 bits with a float-to-integer cast that must stay in
        // range (out of range it is undefined, and traps in the browser).
        const btVector3 span = (m_bvhAabbMax - m_bvhAabbMin) * m_bvhQuantization;
        if (!(span.x() <= kMostSteps && span.y() <= kMostSteps && span.z() <= kMostSteps))
            return "quantization beyond 16 bits";

        m_useQuantization = true;
        m_traversalMode = TRAVERSAL_STACKLESS;
        // The records are the nodes' own layout: one copy, then a check of every index.
        m_quantizedContiguousNodes.resize(static_cast<int>(nodes));
        in.copy(&m_quantizedContiguousNodes[0], nodes * kNodeBytes);
        for (std::uint32_t i = 0; i < nodes; ++i) {
            const std::int32_t value = m_quantizedContiguousNodes[static_cast<int>(i)].m_escapeIndexOrTriangleIndex;
            // A leaf names a triangle of the mesh; an inner node skips forward past its subtree, never
            // beyond the end.
            const bool sound = value >= 0 ? static_cast<std::uint32_t>(value) < triangles
                                          : value != INT32_MIN && static_cast<std::uint32_t>(-value) <= nodes - i;
            if (!sound) return "node " + std::to_string(i) + " points outside the tree or the mesh";
        }
        m_curNodeIndex = static_cast<int>(nodes);
        m_SubtreeHeaders.reserve(static_cast<int>(subtrees));
        for (std::uint32_t i = 0; i < subtrees; ++i) {
            btBvhSubtreeInfo subtree;
            in.quantized(subtree.m_quantizedAabbMin, subtree.m_quantizedAabbMax);
            subtree.m_rootNodeIndex = in.take<std::int32_t>();
            subtree.m_subtreeSize = in.take<std::int32_t>();
            if (subtree.m_rootNodeIndex < 0 || subtree.m_subtreeSize < 1 ||
                std::uint64_t(subtree.m_rootNodeIndex) + std::uint64_t(subtree.m_subtreeSize) > nodes)
                return "subtree " + std::to_string(i) + " points outside the tree";
            m_SubtreeHeaders.push_back(subtree);
        }
        m_subtreeHeaderCount = static_cast<int>(subtrees);
        if (in.overrun()) return "cut short";  // not reached: the size was checked
        // Last, as the costliest check: the mesh is the one the tree was made for, and nothing changed.
        if (header.checksum != checksumOf(vertices, indices, file)) return "the mesh or the tree changed since it was made";
        return {};
    }

    // The file of this tree over `vertices` and `indices`, bounded by `meshMin` and `meshMax`.
    std::string write(const std::vector<Vec3>& vertices, const std::vector<int>& indices, const btVector3& meshMin,
                      const btVector3& meshMax) const {
        std::string out(kMagic, sizeof kMagic);
        put(out, kVersion);
        put(out, static_cast<std::uint32_t>(indices.size() / 3));
        put(out, std::uint64_t{0});  // the checksum, filled in last
        for (const btVector3* v : {&meshMin, &meshMax, &m_bvhAabbMin, &m_bvhAabbMax, &m_bvhQuantization}) putVector(out, *v);
        put(out, static_cast<std::uint32_t>(m_curNodeIndex));
        put(out, static_cast<std::uint32_t>(m_SubtreeHeaders.size()));
        for (int i = 0; i < m_curNodeIndex; ++i) {
            const btQuantizedBvhNode& node = m_quantizedContiguousNodes[i];
            putQuantized(out, node.m_quantizedAabbMin, node.m_quantizedAabbMax);
            put(out, std::int32_t{node.m_escapeIndexOrTriangleIndex});
        }
        for (int i = 0; i < m_SubtreeHeaders.size(); ++i) {
            const btBvhSubtreeInfo& subtree = m_SubtreeHeaders[i];
            putQuantized(out, subtree.m_quantizedAabbMin, subtree.m_quantizedAabbMax);
            put(out, std::int32_t{subtree.m_rootNodeIndex});
            put(out, std::int32_t{subtree.m_subtreeSize});
        }
        const std::uint64_t sum =
            checksumOf(vertices, indices, {reinterpret_cast<const std::uint8_t*>(out.data()), out.size()});
        std::memcpy(out.data() + 16, &sum, sizeof sum);
        return out;
    }
};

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

    bvh_ = std::make_unique<PortableBvh>();
    PortableBvh::Header header;
    if (!baked.empty()) refusal_ = bvh_->read(baked, vertices_, indices_, header);
    fromFile_ = !baked.empty() && refusal_.empty();
    if (fromFile_) {
        arrays_->setPremadeAabb(header.meshMin, header.meshMax);
    } else {
        bvh_ = std::make_unique<PortableBvh>();  // drop whatever a refused file left in it
        // The bounds from one pass over the vertices, not from six over the triangles.
        Vec3 lo(INFINITY), hi(-INFINITY);
        for (int i : indices_) {
            lo = glm::min(lo, vertices_[static_cast<size_t>(i)]);
            hi = glm::max(hi, vertices_[static_cast<size_t>(i)]);
        }
        arrays_->setPremadeAabb(btVector3(lo.x, lo.y, lo.z), btVector3(hi.x, hi.y, hi.z));
    }
    shape_ = std::make_unique<btBvhTriangleMeshShape>(arrays_.get(), true, false);
    if (!fromFile_) bvh_->build(arrays_.get(), true, shape_->getLocalAabbMin(), shape_->getLocalAabbMax());
    shape_->setOptimizedBvh(bvh_.get());
}

TriangleTree::~TriangleTree() = default;

std::string TriangleTree::file() const {
    return bvh_->write(vertices_, indices_, shape_->getLocalAabbMin(), shape_->getLocalAabbMax());
}

}  // namespace engine
