/*
 * Converts meshes to and from a binary layout: a 24-byte header, two numbers per morph target, the
 * padded names, then the raw arrays. Encoding appends these in order through Writer, and decoding
 * takes them in the same order through Reader, so a change to one side needs the same change on
 * the other. Reader doesn't check its position; decode first works out the exact size the header
 * implies and compares it with the file. The contents are checked after loading, and a failure is
 * logged and returns null.
 */
#include "engine/assets/MeshFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/core/BitCast.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

constexpr char kMagic[4] = {'F', 'M', 'S', 'H'};
// Bits of the file's own channel field. They differ from MeshChannel, where normals are 2 and not
// 1, so the two sets can't be mixed.
constexpr std::uint32_t kNormals = 1, kColors = 2, kUVs = 4;
// Far beyond any mesh of the game, small enough that sizes stay well inside 64 bits.
constexpr std::uint32_t kMaxVertices = 1u << 24;
constexpr std::uint32_t kMaxIndices = 3u << 24;
constexpr std::uint32_t kMaxTargets = 64;
constexpr std::uint32_t kMaxNameBytes = 256;
constexpr float kMaxCoordinate = 1e6f;

// Rounds up to a multiple of four: 5 becomes 8, while 0 and 8 stay as they are. It keeps whatever
// follows a name aligned.
std::uint32_t padded(std::uint32_t n) { return (n + 3u) & ~3u; }

class Writer {
public:
    void u32(std::uint32_t v) {
        const std::uint8_t b[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
        bytes.insert(bytes.end(), b, b + 4);
    }
    void raw(const void* data, std::size_t size) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
    }
    template <class T>
    void array(const std::vector<T>& v) { raw(v.data(), v.size() * sizeof(T)); }
    // Writes the text and zero padding only, so a six-byte name takes eight bytes. Its length goes
    // into the target's head, without the padding.
    void name(const std::string& s) {
        raw(s.data(), s.size());
        bytes.resize(bytes.size() + (padded(static_cast<std::uint32_t>(s.size())) - s.size()), 0);
    }
    std::vector<std::uint8_t> bytes;
};

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    // Assembles the number from single bytes, lowest first, matching Writer. The caller must know
    // that four bytes remain.
    std::uint32_t u32() {
        const std::uint8_t* p = bytes_.data() + at_;
        at_ += 4;
        return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
    }
    // Sizes are checked against the file before anything is read. The arrays start at multiples of
    // four bytes into the file's heap block, so they are aligned as floats; copied in one go, with no
    // zero fill first.
    template <class T>
    void array(std::vector<T>& out, std::size_t count) {
        const auto* first = reinterpret_cast<const T*>(bytes_.data() + at_);
        out.assign(first, first + count);
        at_ += count * sizeof(T);
    }
    // Returns the text without its padding but steps over both, leaving the position at a multiple
    // of four.
    std::string name(std::uint32_t length) {
        std::string s(reinterpret_cast<const char*>(bytes_.data() + at_), length);
        at_ += padded(length);
        return s;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

// Finite and within ±1e6: the magnitudes' bit patterns order as the values do, with infinities and
// NaNs above every finite one, and as signed integers they stay positive. Four at a time, no branches.
bool sound(const float* values, std::size_t count) {
    using Four = std::int32_t __attribute__((vector_size(16)));
    const std::int32_t limit = engine::bitCast<std::int32_t>(kMaxCoordinate);
    Four over = {0, 0, 0, 0};
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        Four v;
        std::memcpy(&v, values + i, sizeof v);
        // The mask drops the sign, so -2e6 is judged like 2e6. A lane that compares true becomes
        // all ones, and the OR keeps it set for the rest of the loop.
        over |= (v & 0x7fffffff) > limit;
    }
    std::int32_t any = over[0] | over[1] | over[2] | over[3];
    // Takes the last zero to three values that don't fill a group of four.
    for (; i < count; ++i) any |= (engine::bitCast<std::int32_t>(values[i]) & 0x7fffffff) > limit;
    return any == 0;
}

template <class T>
bool sound(const std::vector<T>& v) {
    // Views the vectors as one run of floats: 10 Vec3 are 120 bytes, so 30 values. This needs
    // element types made of floats alone, without padding.
    return sound(reinterpret_cast<const float*>(v.data()), v.size() * sizeof(T) / sizeof(float));
}

}  // namespace

static_assert(std::endian::native == std::endian::little, "the arrays are copied as they lie");
// The sizes in decode use 12, 8 and 16 as plain numbers, so a differently laid out type must stop
// the build.
static_assert(sizeof(Vec3) == 12 && sizeof(Vec2) == 8 && sizeof(Color) == 16);

std::vector<std::uint8_t> MeshFile::encode(const Mesh& mesh) {
    const std::uint32_t channels = (mesh.normals.empty() ? 0 : kNormals) | (mesh.colors.empty() ? 0 : kColors) |
                                   (mesh.uv.empty() ? 0 : kUVs);
    Writer w;
    w.raw(kMagic, 4);
    w.u32(kVersion);
    w.u32(static_cast<std::uint32_t>(mesh.vertices.size()));
    w.u32(static_cast<std::uint32_t>(mesh.indices.size()));
    w.u32(channels);
    w.u32(static_cast<std::uint32_t>(mesh.morphTargets.size()));
    // All heads come before the first name, so decode can add up the full size from a block at a
    // known offset.
    for (const MorphTarget& t : mesh.morphTargets) {
        w.u32(static_cast<std::uint32_t>(t.name.size()));
        w.u32(t.deltaNormals.empty() ? 0 : 1);
    }
    for (const MorphTarget& t : mesh.morphTargets) w.name(t.name);
    w.array(mesh.vertices);
    w.array(mesh.normals);
    w.array(mesh.colors);
    w.array(mesh.uv);
    w.array(mesh.indices);
    for (const MorphTarget& t : mesh.morphTargets) {
        w.array(t.deltaVertices);
        w.array(t.deltaNormals);
    }
    // A member of a local object isn't moved on return by itself; without the move the whole
    // buffer would be copied.
    return std::move(w.bytes);
}

std::shared_ptr<Mesh> MeshFile::decode(std::span<const std::uint8_t> bytes, std::string_view file) {
    auto fail = [file](const std::string& why) {
        Log::error("Mesh '" + std::string(file) + "': " + why);
        return std::shared_ptr<Mesh>();
    };
    // Four bytes of magic and five 32-bit numbers: version, vertices, indices, channels and
    // targets.
    constexpr std::size_t kHeader = 24;
    if (bytes.size() < kHeader || std::memcmp(bytes.data(), kMagic, 4) != 0) return fail("not a mesh file");
    // Reader starts after the magic, so its offset 0 is byte 4 of the file. Offsets that are
    // multiples of four stay so in the file as well.
    Reader r(bytes.subspan(4));
    const std::uint32_t version = r.u32();
    if (version != kVersion) return fail("version " + std::to_string(version) + ", this game reads " + std::to_string(kVersion));
    const std::uint32_t vertexCount = r.u32(), indexCount = r.u32(), channels = r.u32(), targetCount = r.u32();
    // These limits come before any allocation sized by the header. A channel value above 7 has a
    // bit that this layout doesn't define.
    if (vertexCount > kMaxVertices || indexCount > kMaxIndices || targetCount > kMaxTargets || channels > 7)
        return fail("header out of range");
    // The heads are read before the full size is known, so their 8 bytes each must be shown to
    // exist first.
    if (bytes.size() < kHeader + 8ull * targetCount) return fail("truncated");

    struct TargetHead {
        std::uint32_t nameLength, hasNormals;
    };
    std::vector<TargetHead> heads(targetCount);
    std::uint64_t size = kHeader + 8ull * targetCount;
    // Widened to 64 bits so the products below can't wrap: 64 targets with normals at the vertex
    // limit need over 25 billion bytes.
    const std::uint64_t n = vertexCount;
    for (TargetHead& h : heads) {
        h.nameLength = r.u32();
        h.hasNormals = r.u32();
        if (h.nameLength > kMaxNameBytes || h.hasNormals > 1) return fail("morph target header out of range");
        // With 10 vertices, a five-letter name and normals, a target adds 8 + 12 * 10 * 2 = 248
        // bytes.
        size += padded(h.nameLength) + 12 * n * (1 + h.hasNormals);
    }
    size += 12 * n + ((channels & kNormals) ? 12 * n : 0) + ((channels & kColors) ? 16 * n : 0) +
            ((channels & kUVs) ? 8 * n : 0) + 4ull * indexCount;
    // The match must be exact; it is what lets every read below go without a check of its own.
    if (bytes.size() != size)
        return fail(bytes.size() < size ? "truncated" : "longer than its header says");

    auto mesh = std::make_shared<Mesh>();
    std::vector<std::string> names;
    // The names lie together ahead of the arrays, so they are kept here until the targets exist.
    for (const TargetHead& h : heads) names.push_back(r.name(h.nameLength));
    r.array(mesh->vertices, n);
    if (channels & kNormals) r.array(mesh->normals, n);
    if (channels & kColors) r.array(mesh->colors, n);
    if (channels & kUVs) r.array(mesh->uv, n);
    r.array(mesh->indices, indexCount);
    mesh->morphTargets.resize(targetCount);
    for (std::uint32_t t = 0; t < targetCount; ++t) {
        MorphTarget& target = mesh->morphTargets[t];
        target.name = std::move(names[t]);
        r.array(target.deltaVertices, n);
        if (heads[t].hasNormals) r.array(target.deltaNormals, n);
    }

    if (indexCount % 3 != 0) return fail("index count is not a multiple of three");
    std::uint32_t highest = 0;
    for (std::uint32_t i : mesh->indices) highest = std::max(highest, i);
    // Without indices `highest` stays 0, which would wrongly reject an empty mesh with no
    // vertices, hence the count test.
    if (indexCount > 0 && highest >= vertexCount) return fail("index out of range");
    bool finite = sound(mesh->vertices) && sound(mesh->normals) && sound(mesh->colors) && sound(mesh->uv);
    for (const MorphTarget& t : mesh->morphTargets) finite = finite && sound(t.deltaVertices) && sound(t.deltaNormals);
    if (!finite) return fail("a value isn't finite or lies beyond 1e6");
    // The file holds no bounds, so they are computed here, once the coordinates are known to be
    // finite.
    mesh->recalculateBounds();
    return mesh;
}

}  // namespace engine
