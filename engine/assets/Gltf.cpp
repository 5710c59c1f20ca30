/*
 * Converts between glTF files, as JSON or GLB, and Mesh, leaving the container format to tinygltf.
 * decode lets tinygltf parse the bytes, fetching outside buffers through FileAccess, and buildMesh
 * then merges the triangle primitives of the first mesh into one, without looking at nodes or
 * their transforms. It reads the arrays through Importer, which checks each accessor against its
 * buffer before copying; the first error ends the import. encode goes the other way, laying the
 * mesh's arrays one after another in a single buffer. load and loadMeshAsset differ mainly in
 * where the bytes and outside buffers come from.
 */
#include "engine/assets/Gltf.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

// The one place tinygltf is compiled. Texture.cpp owns stb_image, and meshes carry no images here,
// so tinygltf gets neither stb nor file access: images are skipped, files go through our reader.
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_NO_FS
#include <tiny_gltf.h>

#include "engine/assets/BuiltinLoaders.h"
#include "engine/assets/MeshFile.h"
#include "engine/assets/ResourceSource.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

// 4,194,304 vertices. Staying far below 2^32 also means that a primitive's first vertex plus a
// checked index can't overflow the 32-bit indices.
constexpr size_t kMaxVertices = 1u << 22;
constexpr size_t kMaxIndices = 3u * (1u << 22);
// 16,777,216 in all, so a mesh with the full 4,194,304 vertices may have four targets, and a
// smaller one more.
constexpr size_t kMaxMorphValues = 1u << 24;  // targets times vertices
constexpr size_t kMaxFileBytes = 256u << 20;
constexpr float kMaxCoordinate = 1e6f;

// Returning true makes tinygltf count the image as loaded; false would fail the whole file over a
// picture the mesh doesn't need.
bool skipImage(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int, void*) {
    return true;
}
bool writeNoImage(const std::string*, const std::string*, const tinygltf::Image*, bool, std::string*, void*) {
    return true;
}

// External buffers are read through the resource sources, relative to the glTF's own folder.
struct FileAccess {
    // The most recently read file is kept, because tinygltf asks whether a file exists before it
    // reads it: fileExists does the reading and readWholeFile then finds the bytes here. lastBytes
    // belongs to lastName and is meant to be used only after fetch has returned true.
    std::string folder;
    const Gltf::FileReader* reader = nullptr;
    std::string lastName;
    std::vector<unsigned char> lastBytes;

    bool fetch(const std::string& requested) {
        // Leading "./" is dropped so that both spellings give one path: in folder "props",
        // "./cake.bin" and "cake.bin" both become "props/cake.bin".
        std::string name = requested;
        while (name.rfind("./", 0) == 0) name.erase(0, 2);
        const std::string full = folder.empty() ? name : folder + "/" + name;
        if (full == lastName) return true;
        // The joined path is checked, not the requested name, so that what is judged is exactly
        // what the reader receives.
        if (!reader || !*reader || !isSafeResourcePath(full)) return false;
        auto bytes = (*reader)(full);
        if (!bytes) return false;
        // Set only once the read has worked, so a failed request leaves the previous name and
        // bytes matching each other.
        lastName = full;
        lastBytes.assign(bytes->begin(), bytes->end());
        return true;
    }
};

bool fileExists(const std::string& name, void* user) { return static_cast<FileAccess*>(user)->fetch(name); }
// The name goes back unchanged, so a "~" or a variable in it isn't expanded.
std::string expandPath(const std::string& name, void*) { return name; }
bool readWholeFile(std::vector<unsigned char>* out, std::string* err, const std::string& name, void* user) {
    auto* access = static_cast<FileAccess*>(user);
    if (!access->fetch(name)) {
        if (err) *err += "file '" + name + "' is missing or refused\n";
        return false;
    }
    *out = access->lastBytes;
    return true;
}
bool writeWholeFile(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    if (err) *err += "writing files is not supported\n";
    return false;
}

// NaN, infinity or values whose squares and cross products overflow would poison normals, bounds, ray
// casts and rendering further on; scenes here are a few units across.
// On the bits: with the sign cleared, a float's bits order as its size, NaN and infinity above all
// others. Four lanes at a time, which the compiler turns into vector code.
bool allWithinRange(const float* v, size_t n) {
    static_assert(sizeof(float) == sizeof(std::uint32_t));
    std::uint32_t limit;
    // The limit is positive, so its sign bit is already clear and its bits, 0x49742400, can be
    // compared as they are. -2e6 with the sign cleared is 0x49f42400 and fails, as does a NaN such
    // as 0x7fc00000.
    std::memcpy(&limit, &kMaxCoordinate, 4);
    std::uint32_t lanes[4] = {0, 0, 0, 0};
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        std::uint32_t bits[4];
        std::memcpy(bits, v + i, sizeof bits);
        for (int k = 0; k < 4; ++k) lanes[k] = std::max(lanes[k], bits[k] & 0x7fffffffu);
    }
    // The last one to three values go into the first lane; with n = 7, four are taken above and
    // three here.
    for (; i < n; ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, v + i, 4);
        lanes[0] = std::max(lanes[0], bits & 0x7fffffffu);
    }
    return std::max(std::max(lanes[0], lanes[1]), std::max(lanes[2], lanes[3])) <= limit;
}

// Appends `count` elements stored as bytes in the file's buffer (copied, so their alignment doesn't matter).
template <class T>
void appendBytes(std::vector<T>& dest, const unsigned char* bytes, size_t count) {
    // The caller must have checked that `count` whole elements lie behind `bytes`; nothing here
    // can tell. Unaligned bytes mustn't be read through a T pointer, so they take the memcpy
    // below.
    if (reinterpret_cast<std::uintptr_t>(bytes) % alignof(T) == 0) {
        const T* first = reinterpret_cast<const T*>(bytes);
        dest.insert(dest.end(), first, first + count);  // no zero fill before the copy
    } else {
        const size_t at = dest.size();
        dest.resize(at + count);
        std::memcpy(dest.data() + at, bytes, count * sizeof(T));
    }
}

// Reads accessors out of a parsed model. It keeps references, so the model and the error string
// must outlive it. The string has to be empty at the start: fail keeps an earlier text, and append
// and indices take a non-empty one as a sign that a step has failed.
class Importer {
public:
    Importer(const tinygltf::Model& model, std::string& error) : model_(model), error_(error) {}

    // Reads an accessor as floats, `components` per element (normalised integers scaled to [0, 1] / [-1, 1]).
    bool floats(int index, const std::vector<int>& allowedComponents, std::vector<float>& out, int& components) {
        const tinygltf::Accessor* a = accessor(index);
        if (!a) return false;
        // Per-vertex data; an accessor without a buffer view reads as zeros, so its count is all that bounds it.
        if (a->count > kMaxVertices) return fail("accessor " + std::to_string(index) + " is too long");
        components = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(a->type));
        bool allowed = false;
        for (int c : allowedComponents) allowed = allowed || c == components;
        if (!allowed) return fail("accessor " + std::to_string(index) + " has the wrong element type");
        const unsigned char* base = nullptr;
        size_t stride = 0;
        if (!locate(*a, index, base, stride)) return false;
        // Zeros are what glTF prescribes for an accessor without a buffer view, so this fill is
        // already the answer in that case.
        out.assign(a->count * static_cast<size_t>(components), 0.0f);
        if (!base) return true;  // no buffer view: all zeros
        const int size = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(a->componentType));
        for (size_t e = 0; e < a->count; ++e)
            for (int c = 0; c < components; ++c) {
                const float v = component(base + e * stride + static_cast<size_t>(c * size), a->componentType, a->normalized);
                // Tested after conversion, so integer accessors obey the same 1e6 limit as floats.
                if (!allWithinRange(&v, 1))
                    return fail("accessor " + std::to_string(index) + " holds a value that isn't finite or lies beyond 1e6");
                out[e * components + c] = v;
            }
        return true;
    }

    // Appends an accessor's elements to `dest` as V, components beyond V's dropped and missing ones
    // `fill`. Tightly packed floats of V's size (what exporters write) are copied whole.
    template <class V>
    bool append(int index, const std::vector<int>& allowedComponents, std::vector<V>& dest, float fill, size_t& count) {
        const tinygltf::Accessor* a = accessor(index);
        if (!a) return false;
        const unsigned char* base = nullptr;
        size_t stride = 0;
        // The whole-block copy needs the file's layout to equal V's in memory: float components,
        // as many as V has, and further down a stride of exactly sizeof(V). Anything else, such as
        // RGB going into a four-part colour, is converted element by element.
        const bool packedFloats = a->componentType == TINYGLTF_COMPONENT_TYPE_FLOAT && a->count <= kMaxVertices &&
                                  tinygltf::GetNumComponentsInType(static_cast<uint32_t>(a->type)) == V::length();
        bool allowed = false;
        for (int c : allowedComponents) allowed = allowed || c == V::length();
        if (packedFloats && allowed && locate(*a, index, base, stride) && base && stride == sizeof(V)) {
            // Where the new elements start; `dest` may already hold those of earlier primitives,
            // which have been checked.
            const size_t at = dest.size();
            appendBytes(dest, base, a->count);
            if (!allWithinRange(reinterpret_cast<const float*>(dest.data() + at), a->count * V::length()))
                return fail("accessor " + std::to_string(index) + " holds a value that isn't finite or lies beyond 1e6");
            count = a->count;
            return true;
        }
        // Two things lead here: a layout unfit for the block copy, or a failed locate. Only the
        // second has set the error, and it must stop the import rather than fall through to the
        // slow way.
        if (!error_.empty()) return false;
        std::vector<float> f;
        int components = 0;
        if (!floats(index, allowedComponents, f, components)) return false;
        // `components` can't be zero here, since floats accepted it as one of the allowed counts.
        count = f.size() / static_cast<size_t>(components);
        for (size_t e = 0; e + static_cast<size_t>(components) <= f.size(); e += static_cast<size_t>(components)) {
            // Starting from `fill` supplies what the file leaves out: an RGB colour (0.2, 0.4,
            // 0.6) with fill 1 becomes (0.2, 0.4, 0.6, 1), which is opaque.
            V v(fill);
            for (int c = 0; c < components && c < V::length(); ++c) v[c] = f[e + static_cast<size_t>(c)];
            dest.push_back(v);
        }
        return true;
    }

    // Appends the indices, each moved up by `first`, checking each against the vertex count.
    bool indices(int index, size_t vertexCount, std::uint32_t first, std::vector<std::uint32_t>& dest) {
        // Packed 32-bit indices (what exporters write): copied whole, then moved up and checked in one pass.
        const tinygltf::Accessor* a = accessor(index);
        if (!a) return false;
        const unsigned char* base = nullptr;
        size_t stride = 0;
        // The total is tested before anything is copied, so an oversized list never grows `dest`;
        // it goes to the slower way below, which reports it.
        if (a->type == TINYGLTF_TYPE_SCALAR && a->componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT &&
            dest.size() + a->count <= kMaxIndices && locate(*a, index, base, stride) && base && stride == 4) {
            const size_t at = dest.size();
            appendBytes(dest, base, a->count);
            std::uint32_t largest = 0;
            for (size_t i = at; i < dest.size(); ++i) {
                // Taken before `first` is added, because the file's indices count from the
                // primitive's own first vertex. With first = 100 and 24 vertices, 23 is the
                // highest allowed and is stored as 123.
                largest = std::max(largest, dest[i]);
                dest[i] += first;
            }
            if (largest < vertexCount) return true;
            // The copy is undone and the list read again one by one below, which finds the first
            // bad index and names it in the error.
            dest.resize(at);
        }
        if (!error_.empty()) return false;
        // Read into a list of its own, so `dest` isn't touched until every index has passed.
        std::vector<std::uint32_t> idx;
        if (!indices(index, vertexCount, idx)) return false;
        if (dest.size() + idx.size() > kMaxIndices) return fail("too many indices");
        const size_t at = dest.size();
        dest.resize(at + idx.size());
        for (size_t i = 0; i < idx.size(); ++i) dest[at + i] = first + idx[i];
        return true;
    }

    // Reads indices of the three widths glTF allows, still relative to the primitive, and stops at
    // the first one outside the vertex count.
    bool indices(int index, size_t vertexCount, std::vector<std::uint32_t>& out) {
        const tinygltf::Accessor* a = accessor(index);
        if (!a) return false;
        if (a->type != TINYGLTF_TYPE_SCALAR) return fail("the index accessor must hold scalars");
        const int ct = a->componentType;
        if (ct != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE && ct != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
            ct != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)
            return fail("indices must be unsigned 8, 16 or 32 bit integers");
        const unsigned char* base = nullptr;
        size_t stride = 0;
        if (!locate(*a, index, base, stride)) return false;
        out.resize(a->count);
        for (size_t i = 0; i < a->count; ++i) {
            // Stays 0 for an accessor without a buffer view, so such a list points at the
            // primitive's first vertex throughout.
            std::uint32_t v = 0;
            if (base) {
                const unsigned char* p = base + i * stride;
                if (ct == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE) {
                    v = *p;
                } else if (ct == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) {
                    // memcpy, because nothing here guarantees that the address is aligned for a
                    // 16-bit read.
                    std::uint16_t s;
                    std::memcpy(&s, p, 2);
                    v = s;
                } else {
                    std::memcpy(&v, p, 4);
                }
            }
            if (v >= vertexCount)
                return fail("index " + std::to_string(v) + " is out of range (" + std::to_string(vertexCount) +
                            " vertices)");
            out[i] = v;
        }
        return true;
    }

    // Keeps the first message, which comes from closest to the cause, and returns false so that
    // callers can write `return fail(...)`.
    bool fail(const std::string& why) {
        if (error_.empty()) error_ = why;
        return false;
    }

    const tinygltf::Accessor* accessor(int index) {
        if (index < 0 || static_cast<size_t>(index) >= model_.accessors.size()) {
            fail("accessor " + std::to_string(index) + " doesn't exist");
            return nullptr;
        }
        const tinygltf::Accessor& a = model_.accessors[static_cast<size_t>(index)];
        // A sparse accessor replaces some elements with values stored elsewhere; reading only its
        // base data would give a wrong shape without any error.
        if (a.sparse.isSparse) {
            fail("sparse accessors are not supported");
            return nullptr;
        }
        return &a;
    }

private:
    // Finds the accessor's bytes and checks that every element lies inside its buffer view and buffer.
    bool locate(const tinygltf::Accessor& a, int index, const unsigned char*& base, size_t& stride) {
        // On success `base` is either the first element or null, the latter for an accessor
        // without a buffer view, where `stride` is left as it was. Callers must test `base` before
        // reading.
        const std::string which = "accessor " + std::to_string(index);
        const int size = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(a.componentType));
        const int components = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(a.type));
        if (size <= 0 || components <= 0) return fail(which + " has an unknown component or element type");
        if (a.count > kMaxIndices) return fail(which + " is too long");
        base = nullptr;
        if (a.bufferView < 0) return true;
        if (static_cast<size_t>(a.bufferView) >= model_.bufferViews.size())
            return fail(which + " names a buffer view that doesn't exist");
        const tinygltf::BufferView& view = model_.bufferViews[static_cast<size_t>(a.bufferView)];
        if (view.buffer < 0 || static_cast<size_t>(view.buffer) >= model_.buffers.size())
            return fail(which + " names a buffer that doesn't exist");
        const auto& data = model_.buffers[static_cast<size_t>(view.buffer)].data;
        const size_t element = static_cast<size_t>(size) * static_cast<size_t>(components);
        // A stride of 0 means that the elements follow each other without gaps.
        stride = view.byteStride ? view.byteStride : element;
        // 252 is the largest stride glTF allows; one smaller than the element would make
        // neighbours overlap.
        if (stride < element || stride > 252) return fail(which + " has an invalid byte stride");
        // The length is compared with what remains after the offset, because adding the two could
        // wrap round for huge values and pass.
        if (view.byteOffset > data.size() || view.byteLength > data.size() - view.byteOffset)
            return fail(which + ": its buffer view lies outside its buffer");
        if (a.count > 0) {
            if (a.byteOffset > view.byteLength) return fail(which + " lies outside its buffer view");
            const size_t room = view.byteLength - a.byteOffset;
            // The last element needs only its own bytes, not a full stride. With 44 bytes of room,
            // 12-byte elements and a stride of 16, (44 - 12) / 16 = 2, so three elements fit, at
            // 0, 16 and 32. Testing room < element first keeps the subtraction from wrapping.
            if (room < element || (a.count - 1) > (room - element) / stride)
                return fail(which + " lies outside its buffer view");
        }
        base = data.data() + view.byteOffset + a.byteOffset;
        return true;
    }

    // Converts one stored number to float. `p` may be unaligned, so the wider types are copied out
    // first.
    static float component(const unsigned char* p, int type, bool normalized) {
        switch (type) {
            case TINYGLTF_COMPONENT_TYPE_FLOAT: {
                float f;
                std::memcpy(&f, p, 4);
                return f;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return normalized ? *p / 255.0f : *p;
            case TINYGLTF_COMPONENT_TYPE_BYTE: {
                const auto v = static_cast<std::int8_t>(*p);
                // Signed types have one more negative value than positive: -128 / 127 is about
                // -1.008 and is clamped to -1.
                return normalized ? std::max(v / 127.0f, -1.0f) : v;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                std::uint16_t v;
                std::memcpy(&v, p, 2);
                return normalized ? v / 65535.0f : v;
            }
            case TINYGLTF_COMPONENT_TYPE_SHORT: {
                std::int16_t v;
                std::memcpy(&v, p, 2);
                return normalized ? std::max(v / 32767.0f, -1.0f) : v;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
                std::uint32_t v;
                std::memcpy(&v, p, 4);
                // Floats hold whole numbers exactly up to 16,777,216, so nothing is rounded among
                // the values that pass the 1e6 limit in floats.
                return static_cast<float>(v);
            }
            default: return 0.0f;
        }
    }

    const tinygltf::Model& model_;
    std::string& error_;
};

std::vector<std::string> targetNames(const tinygltf::Mesh& mesh) {
    std::vector<std::string> names;
    if (!mesh.extras.IsObject() || !mesh.extras.Has("targetNames")) return names;
    const tinygltf::Value& list = mesh.extras.Get("targetNames");
    if (!list.IsArray()) return names;
    // An entry that isn't a string becomes an empty name instead of being left out, since a name
    // belongs to the target at the same position.
    for (size_t i = 0; i < list.ArrayLen(); ++i)
        names.push_back(list.Get(static_cast<int>(i)).IsString() ? list.Get(static_cast<int>(i)).Get<std::string>() : "");
    return names;
}

// Joins the primitives into one vertex and index list. Each channel present must end up as long as
// the vertex list, which takes padding in both directions: before a primitive that has the channel
// and, after the loop, behind the last one that did. On failure the mesh is left half built.
bool buildMesh(const tinygltf::Model& model, Mesh& mesh, std::string& error) {
    Importer in(model, error);
    if (model.meshes.empty()) return in.fail("the file has no mesh");
    const tinygltf::Mesh& src = model.meshes.front();
    mesh.name = src.name;

    size_t targetCount = 0;
    bool first = true, anyNormals = false, anyColors = false, anyUV = false;
    std::vector<std::pair<size_t, size_t>> ranges;  // vertex range of each primitive
    std::vector<bool> hadNormals, hadColors, hadUV;
    for (const tinygltf::Primitive& p : src.primitives) {
        // -1 is tinygltf's value for a primitive that names no mode, for which glTF's default is
        // triangles.
        if (p.mode != TINYGLTF_MODE_TRIANGLES && p.mode != -1) {
            Log::warning("glTF primitive that isn't a triangle list skipped");
            continue;
        }
        auto pos = p.attributes.find("POSITION");
        if (pos == p.attributes.end()) return in.fail("a primitive has no POSITION");
        // Vertices gathered so far: the place where this primitive's own begin, and the amount
        // added to its indices.
        const size_t base = mesh.vertices.size();
        size_t count = 0;
        if (!in.append(pos->second, {3}, mesh.vertices, 0.0f, count)) return false;
        // Can be tested after the append because a single accessor is limited to the same number,
        // so the list reaches twice the limit at most before it is refused.
        if (base + count > kMaxVertices) return in.fail("more than " + std::to_string(kMaxVertices) + " vertices");
        ranges.push_back({base, count});

        auto channel = [&](const char* name, const std::vector<int>& allowed, auto& dest, float fill, bool& any,
                           std::vector<bool>& had) {
            auto it = p.attributes.find(name);
            if (it == p.attributes.end()) {
                had.push_back(false);
                return true;
            }
            // Pads for earlier primitives without this channel. If the first has 24 vertices and
            // no colours, the second one's colours must begin at entry 24, so 24 entries of `fill`
            // go in first.
            dest.resize(base, typename std::decay_t<decltype(dest)>::value_type(fill));
            size_t n = 0;
            if (!in.append(it->second, allowed, dest, fill, n)) return false;
            // A shorter or longer channel would shift the entries of the primitives after it onto
            // the wrong vertices.
            if (n != count) return in.fail(std::string(name) + " doesn't have one entry per vertex");
            any = true;
            had.push_back(true);
            return true;
        };
        if (!channel("NORMAL", {3}, mesh.normals, 0.0f, anyNormals, hadNormals)) return false;
        if (!channel("COLOR_0", {3, 4}, mesh.colors, 1.0f, anyColors, hadColors)) return false;
        if (!channel("TEXCOORD_0", {2}, mesh.uv, 0.0f, anyUV, hadUV)) return false;

        if (p.indices >= 0) {
            if (!in.indices(p.indices, count, static_cast<std::uint32_t>(base), mesh.indices)) return false;
        } else {
            if (mesh.indices.size() + count > kMaxIndices) return in.fail("too many indices");
            // Without indices, each three vertices in a row form a triangle and a remainder is
            // dropped: 7 vertices give 0-1-2 and 3-4-5, and the seventh stays unused.
            for (size_t i = 0; i + 2 < count; i += 3)
                for (size_t k = 0; k < 3; ++k) mesh.indices.push_back(static_cast<std::uint32_t>(base + i + k));
        }

        // A flag of its own, because 0 is a valid number of targets and couldn't also mean "not
        // known yet".
        if (first) {
            targetCount = p.targets.size();
            mesh.morphTargets.resize(targetCount);
            first = false;
        } else if (p.targets.size() != targetCount) {
            return in.fail("the primitives have different numbers of morph targets");
        }
        // Tested before the deltas are read, with this primitive's vertices already counted.
        if (targetCount * mesh.vertices.size() > kMaxMorphValues) return in.fail("morph targets too large");
        for (size_t t = 0; t < targetCount; ++t) {
            MorphTarget& target = mesh.morphTargets[t];
            const auto& attrs = p.targets[t];
            for (const auto& [name, dest] : {std::pair<const char*, std::vector<Vec3>*>{"POSITION", &target.deltaVertices},
                                             {"NORMAL", &target.deltaNormals}}) {
                auto it = attrs.find(name);
                // The gap is filled later, by the resize below for a following primitive or by the
                // padding after the loop.
                if (it == attrs.end()) continue;
                dest->resize(base, Vec3(0.0f));
                size_t n = 0;
                if (!in.append(it->second, {3}, *dest, 0.0f, n)) return false;
                if (n != count) return in.fail(std::string("morph target ") + name + " doesn't have one entry per vertex");
            }
        }
    }
    // Reached with no vertices when every primitive was skipped or empty.
    if (mesh.vertices.empty()) return in.fail("the mesh has no triangle primitives");

    // Primitives without a channel that others have get neutral values; targets likewise.
    const size_t n = mesh.vertices.size();
    if (anyNormals) mesh.normals.resize(n, Vec3(0.0f));
    if (anyColors) mesh.colors.resize(n, Color(1.0f));
    if (anyUV) mesh.uv.resize(n, Vec2(0.0f));
    const auto names = targetNames(src);
    for (size_t t = 0; t < mesh.morphTargets.size(); ++t) {
        MorphTarget& target = mesh.morphTargets[t];
        // Targets beyond the end of the list keep the name they were made with.
        if (t < names.size()) target.name = names[t];
        target.deltaVertices.resize(n, Vec3(0.0f));
        // Left empty when no primitive had normal deltas for this target, so empty means "none"
        // and encode leaves them out.
        if (!target.deltaNormals.empty()) target.deltaNormals.resize(n, Vec3(0.0f));
    }
    bool normalsMissing = !anyNormals;
    for (bool had : hadNormals) normalsMissing = normalsMissing || !had;
    // One primitive without normals is enough, since the zero vectors it was padded with have no
    // direction. Needs the finished vertices and indices, so it comes after the loop.
    if (normalsMissing) mesh.recalculateNormals();
    mesh.recalculateBounds();
    std::string why;
    if (!mesh.valid(&why)) return in.fail(why);
    return true;
}

}  // namespace

std::shared_ptr<Mesh> Gltf::decode(std::span<const std::uint8_t> bytes, std::string_view file, const FileReader& readFile) {
    const std::string source(file);
    auto fail = [&source](const std::string& why) {
        Log::error("glTF '" + source + "': " + why);
        return std::shared_ptr<Mesh>();
    };
    // The limit also keeps the size within the `unsigned` that the loader's functions take.
    if (bytes.size() > kMaxFileBytes) return fail("file larger than 256 MiB");

    FileAccess access;
    const size_t slash = source.rfind('/');
    // "props/cake.gltf" gives "props"; a bare "cake.gltf" gives an empty folder, and fetch then
    // uses the names alone.
    access.folder = slash == std::string::npos ? "" : source.substr(0, slash);
    access.reader = &readFile;

    tinygltf::TinyGLTF loader;
    loader.SetImageLoader(skipImage, nullptr);
    // tinygltf gets a plain pointer to `access`, and `access` one to `readFile`; both stay alive
    // because all the loading happens within this call.
    loader.SetFsCallbacks({fileExists, expandPath, readWholeFile, writeWholeFile, &access});
    tinygltf::Model model;
    std::string err, warn;
    bool ok = false;
    // The first four bytes decide between GLB and JSON, whatever the file's extension says.
    const bool binary = bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0;
    // An exception from the parser becomes an ordinary failure here, so callers only have to
    // handle null. The base folder is passed empty because fetch puts the folder in front itself.
    try {
        if (binary)
            ok = loader.LoadBinaryFromMemory(&model, &err, &warn, bytes.data(), static_cast<unsigned>(bytes.size()), "");
        else
            ok = loader.LoadASCIIFromString(&model, &err, &warn, reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<unsigned>(bytes.size()), "");
    } catch (const std::exception& e) {
        ok = false;
        err = e.what();
    }
    // The loader's messages, like the one from readWholeFile, end in a line break that doesn't
    // belong in a log line.
    if (!ok) {
        while (!err.empty() && err.back() == '\n') err.pop_back();
        return fail(err.empty() ? "not a glTF 2.0 file" : err);
    }
    auto mesh = std::make_shared<Mesh>();
    std::string error;
    if (!buildMesh(model, *mesh, error)) return fail(error);
    return mesh;
}

namespace {

// Adds a block to buffer 0, which encode must have created. The arrays written here consist of
// 4-byte numbers, so each block starts at a multiple of four, as glTF requires for them.
int addView(tinygltf::Model& model, const void* data, size_t bytes, int target) {
    auto& buffer = model.buffers[0].data;
    const size_t offset = buffer.size();
    buffer.resize(offset + bytes);
    // Skipped for an empty array, whose data pointer may be null; memcpy doesn't allow that even
    // for zero bytes.
    if (bytes) std::memcpy(buffer.data() + offset, data, bytes);
    tinygltf::BufferView view;
    view.buffer = 0;
    view.byteOffset = offset;
    view.byteLength = bytes;
    view.target = target;
    model.bufferViews.push_back(view);
    return static_cast<int>(model.bufferViews.size() - 1);
}

// V must be made of floats only, without padding, because the values are written as raw bytes and
// no stride is given.
template <class V>
int addAccessor(tinygltf::Model& model, const std::vector<V>& values, int type, bool withBounds) {
    tinygltf::Accessor a;
    a.bufferView = addView(model, values.data(), values.size() * sizeof(V), TINYGLTF_TARGET_ARRAY_BUFFER);
    a.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
    a.count = values.size();
    a.type = type;
    // glTF demands the smallest and largest value per component for positions: (0, 1, 0) and (2,
    // -1, 0) give (0, -1, 0) and (2, 1, 0). An empty list has no first value to start from.
    if (withBounds && !values.empty()) {
        V lo = values[0], hi = values[0];
        for (const V& v : values) {
            lo = glm::min(lo, v);
            hi = glm::max(hi, v);
        }
        for (int c = 0; c < V::length(); ++c) {
            a.minValues.push_back(lo[c]);
            a.maxValues.push_back(hi[c]);
        }
    }
    model.accessors.push_back(a);
    return static_cast<int>(model.accessors.size() - 1);
}

}  // namespace

// Writes the mesh as one triangle primitive under one node and scene. Empty channels are left out,
// so decode sees them as absent, not as lists of the wrong length.
std::vector<std::uint8_t> Gltf::encode(const Mesh& mesh, bool binary) {
    tinygltf::Model model;
    model.asset.version = "2.0";
    model.asset.generator = "Frosting";
    model.buffers.resize(1);

    tinygltf::Primitive p;
    p.mode = TINYGLTF_MODE_TRIANGLES;
    p.attributes["POSITION"] = addAccessor(model, mesh.vertices, TINYGLTF_TYPE_VEC3, true);
    if (!mesh.normals.empty()) p.attributes["NORMAL"] = addAccessor(model, mesh.normals, TINYGLTF_TYPE_VEC3, false);
    if (!mesh.colors.empty()) p.attributes["COLOR_0"] = addAccessor(model, mesh.colors, TINYGLTF_TYPE_VEC4, false);
    if (!mesh.uv.empty()) p.attributes["TEXCOORD_0"] = addAccessor(model, mesh.uv, TINYGLTF_TYPE_VEC2, false);
    {
        // Built by hand because addAccessor writes floats for a vertex buffer, while these are
        // 32-bit integers for an index buffer.
        tinygltf::Accessor a;
        a.bufferView = addView(model, mesh.indices.data(), mesh.indices.size() * 4, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
        a.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
        a.count = mesh.indices.size();
        a.type = TINYGLTF_TYPE_SCALAR;
        model.accessors.push_back(a);
        p.indices = static_cast<int>(model.accessors.size() - 1);
    }
    tinygltf::Value::Array names;
    for (const MorphTarget& t : mesh.morphTargets) {
        std::map<std::string, int> target;
        target["POSITION"] = addAccessor(model, t.deltaVertices, TINYGLTF_TYPE_VEC3, true);
        if (!t.deltaNormals.empty()) target["NORMAL"] = addAccessor(model, t.deltaNormals, TINYGLTF_TYPE_VEC3, false);
        p.targets.push_back(target);
        // Added for every target, even with an empty name, to keep the two lists in step.
        names.emplace_back(t.name);
    }
    // Rounds up to a multiple of four, the granularity of GLB chunks: 13 would become 16, and 12
    // stays 12.
    model.buffers[0].data.resize((model.buffers[0].data.size() + 3) & ~size_t(3));

    tinygltf::Mesh m;
    m.name = mesh.name;
    m.primitives.push_back(p);
    if (!mesh.morphTargets.empty()) {
        // One weight per target, all zero, so that viewers show the mesh undeformed at first.
        m.weights.assign(mesh.morphTargets.size(), 0.0);
        tinygltf::Value::Object extras;
        extras["targetNames"] = tinygltf::Value(names);
        m.extras = tinygltf::Value(extras);
    }
    model.meshes.push_back(m);
    tinygltf::Node node;
    node.mesh = 0;
    node.name = mesh.name;
    model.nodes.push_back(node);
    tinygltf::Scene scene;
    scene.nodes.push_back(0);
    model.scenes.push_back(scene);
    model.defaultScene = 0;

    tinygltf::TinyGLTF writer;
    writer.SetImageWriter(writeNoImage, nullptr);
    std::ostringstream out;
    // The last two arguments are pretty printing and binary output, so JSON comes out indented. In
    // that form tinygltf embeds the buffer as base64 text, and no second file is needed.
    writer.WriteGltfSceneToStream(&model, out, !binary, binary);
    const std::string s = out.str();
    return std::vector<std::uint8_t>(s.begin(), s.end());
}

bool Gltf::save(const Mesh& mesh, const std::filesystem::path& file) {
    // The comparison is exact: ".GLB" or any other extension gets JSON.
    const bool binary = file.extension() == ".glb";
    const auto bytes = encode(mesh, binary);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        Log::error("glTF couldn't be written to " + file.string());
        return false;
    }
    return true;
}

namespace {
std::optional<std::vector<std::uint8_t>> readDiskFile(const std::filesystem::path& file) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    // Checked before the memory is set aside, so a huge file is refused without loading it.
    if (ec || size > kMaxFileBytes) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<size_t>(size));
    // Also catches a file that couldn't be opened or has become shorter since its size was taken.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) return std::nullopt;
    return bytes;
}
}  // namespace

std::shared_ptr<Mesh> Gltf::load(const std::filesystem::path& file) {
    auto bytes = readDiskFile(file);
    if (!bytes) {
        Log::error("glTF file " + file.string() + " couldn't be read");
        return nullptr;
    }
    const auto folder = file.parent_path();
    FileReader reader = [folder](std::string_view name) { return readDiskFile(folder / std::string(name)); };
    // Only the bare file name is passed, so decode sees no folder and asks for buffers by names
    // relative to the file. The reader adds the folder; with the full path it would be added
    // twice.
    return decode(*bytes, file.filename().string(), reader);
}

std::shared_ptr<Asset> loadMeshAsset(AssetLoadContext& context) {
    if (context.file().ends_with(MeshFile::kExtension)) return MeshFile::decode(context.bytes(), context.file());
    // Here decode gets the whole resource path and puts the folder in front itself, so the reader
    // passes names on unchanged. Capturing by reference is enough because it is used only during
    // decode.
    Gltf::FileReader reader = [&context](std::string_view file) { return context.readFile(file); };
    return Gltf::decode(context.bytes(), context.file(), reader);
}

}  // namespace engine
