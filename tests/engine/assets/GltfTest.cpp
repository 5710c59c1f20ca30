/*
 * Checks glTF encoding and decoding from three sides: meshes that go through the encoder and back,
 * a document built by hand that uses layouts of its own, and broken variants that must give no
 * mesh. The hand-built document is a JSON value with its buffer embedded as base64, so a test can
 * change one property, dump it and pass the text to Gltf::decode. The last test moves the same
 * buffer into a separate file and loads the mesh through Resources instead.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>

#include "Fixtures.h"
#include "engine/assets/Gltf.h"
#include "engine/core/Log.h"

using namespace engine;
using nlohmann::json;

namespace {

// The span only borrows the string. A temporary passed in lives until the end of the full
// expression, which is long enough for a decode call but not for storing the span.
std::span<const std::uint8_t> bytesOf(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string base64(const std::vector<std::uint8_t>& in) {
    static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < in.size(); i += 3) {
        // Three bytes form a 24-bit number that is cut into four 6-bit indices. Missing bytes
        // count as 0 and their characters become '='. The single byte 0xFF gives n = 0xFF0000,
        // indices 63 and 48, and so "/w==".
        const unsigned n = (in[i] << 16) | ((i + 1 < in.size() ? in[i + 1] : 0) << 8) | (i + 2 < in.size() ? in[i + 2] : 0);
        out += table[(n >> 18) & 63];
        out += table[(n >> 12) & 63];
        out += i + 1 < in.size() ? table[(n >> 6) & 63] : '=';
        out += i + 2 < in.size() ? table[n & 63] : '=';
    }
    return out;
}

// The element type is named at the call, so it sets the width of each value in the buffer. Bytes
// are copied in the machine's order, which must be little-endian to match glTF.
template <class T>
void put(std::vector<std::uint8_t>& buf, std::initializer_list<T> values) {
    for (T v : values) {
        const size_t at = buf.size();
        buf.resize(at + sizeof(T));
        std::memcpy(buf.data() + at, &v, sizeof(T));
    }
}

// A file written by hand, not by our encoder: two primitives, the first with normalised u8 colours (vec3,
// stride 4), normalised u16 texture coordinates and u8 indices, the second with u16 indices only.
json handWritten(float firstX = 0) {
    // The offsets noted beside each block are repeated in the buffer views below, so a change in
    // size here must be carried over there. Index block A has a fourth byte as padding, which puts
    // the floats of B at 64, a multiple of 4. The total is 108 bytes. firstX ends up in the binary
    // data, so NaN and infinity can be passed although JSON has no way to write them.
    std::vector<std::uint8_t> buf;
    put<float>(buf, {firstX, 0, 0, 1, 0, 0, 0, 1, 0});                  // 0: positions A
    put<std::uint8_t>(buf, {255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0});  // 36: colours A
    put<std::uint16_t>(buf, {0, 0, 65535, 0, 0, 65535});                // 48: uv A
    put<std::uint8_t>(buf, {0, 1, 2, 0});                                // 60: indices A
    put<float>(buf, {0, 0, 1, 1, 0, 1, 0, 1, 1});                       // 64: positions B
    put<std::uint16_t>(buf, {0, 2, 1, 0});                              // 100: indices B
    auto view = [](int offset, int length, int stride = 0) {
        json v = {{"buffer", 0}, {"byteOffset", offset}, {"byteLength", length}};
        // glTF takes a view without a stride as tightly packed, so the key is written only where
        // there is one. The colours need it: 3 bytes are used out of every 4.
        if (stride) v["byteStride"] = stride;
        return v;
    };
    // The component types are glTF's codes: 5121 is an unsigned byte, 5123 an unsigned short and
    // 5126 a float.
    auto accessor = [](int view, int type, int count, const char* kind, bool normalized = false) {
        return json{{"bufferView", view}, {"componentType", type}, {"count", count}, {"type", kind},
                    {"normalized", normalized}};
    };
    return {
        {"asset", {{"version", "2.0"}}},
        {"buffers", {{{"byteLength", buf.size()}, {"uri", "data:application/octet-stream;base64," + base64(buf)}}}},
        {"bufferViews", {view(0, 36), view(36, 12, 4), view(48, 12), view(60, 3), view(64, 36), view(100, 6)}},
        {"accessors",
         {accessor(0, 5126, 3, "VEC3"), accessor(1, 5121, 3, "VEC3", true), accessor(2, 5123, 3, "VEC2", true),
          accessor(3, 5121, 3, "SCALAR"), accessor(4, 5126, 3, "VEC3"), accessor(5, 5123, 3, "SCALAR")}},
        {"meshes",
         {{{"name", "hand"},
           {"primitives",
            {{{"attributes", {{"POSITION", 0}, {"COLOR_0", 1}, {"TEXCOORD_0", 2}}}, {"indices", 3}},
             {{"attributes", {{"POSITION", 4}}}, {"indices", 5}}}}}}},
    };
}

std::shared_ptr<Mesh> morphingMesh() {
    auto m = std::make_shared<Mesh>();
    m->name = "layer";
    m->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0.25f}};
    m->normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0.6f, 0.8f}};
    m->colors = {{1, 0, 0, 1}, {0, 1, 0, 0.5f}, {0, 0, 1, 1}, {0.1f, 0.2f, 0.3f, 0.4f}};
    m->uv = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    m->indices = {0, 1, 2, 2, 1, 3};
    // The second target has no normal deltas, so the round trip must bring back an empty list, not
    // one filled with zeros.
    m->morphTargets = {{"top", {{0, 0.1f, 0}, {0, 0.2f, 0}, {0, 0.3f, 0}, {0, 0.4f, 0}}, {{0, 0, 0}, {0.1f, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
                       {"sides", {{0.5f, 0, 0}, {0, 0, 0}, {0, 0, -0.5f}, {0, 0, 0}}, {}}};
    return m;
}

TEST(Gltf, MeshWithMorphTargetsRoundTripsAsBinaryAndText) {
    const auto original = morphingMesh();
    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "glb" : "gltf");
        const auto bytes = Gltf::encode(*original, binary);
        auto back = Gltf::decode(bytes, binary ? "layer.glb" : "layer.gltf");
        ASSERT_TRUE(back);
        EXPECT_EQ(back->name, "layer");
        EXPECT_EQ(back->vertices, original->vertices);
        EXPECT_EQ(back->normals, original->normals);
        // The comparison is exact, so colours have to be stored as floats: 0.1 or 0.3 would not
        // survive rounding to 8 bits.
        EXPECT_EQ(back->colors, original->colors);
        EXPECT_EQ(back->uv, original->uv);
        EXPECT_EQ(back->indices, original->indices);
        // Both targets must exist before the loop indexes them.
        ASSERT_EQ(back->morphTargets.size(), 2u);
        for (size_t t = 0; t < 2; ++t) {
            EXPECT_EQ(back->morphTargets[t].name, original->morphTargets[t].name);
            EXPECT_EQ(back->morphTargets[t].deltaVertices, original->morphTargets[t].deltaVertices);
            EXPECT_EQ(back->morphTargets[t].deltaNormals, original->morphTargets[t].deltaNormals);
        }
    }
}

TEST(Gltf, ReadsNormalisedIntegerChannelsAndMergesPrimitives) {
    auto m = Gltf::decode(bytesOf(handWritten().dump()), "hand.gltf");
    ASSERT_TRUE(m);
    ASSERT_EQ(m->vertexCount(), 6);
    // The second primitive's vertices follow the first three, so its indices 0, 2, 1 are raised by
    // 3 to 3, 5, 4.
    EXPECT_EQ(m->indices, (std::vector<std::uint32_t>{0, 1, 2, 3, 5, 4}));
    EXPECT_EQ(m->colors[0], Color(1, 0, 0, 1));
    EXPECT_EQ(m->colors[2], Color(0, 0, 1, 1));
    EXPECT_EQ(m->colors[4], Color(1.0f));  // the second primitive has none: white
    // The stored u16 value 65535 is normalised to 1.
    EXPECT_EQ(m->uv[1], Vec2(1, 0));
    // The second primitive has no texture coordinates and gets zeros, which keeps the channel as
    // long as the vertices.
    EXPECT_EQ(m->uv[5], Vec2(0, 0));
    ASSERT_EQ(m->normals.size(), 6u);  // none in the file: computed
    EXPECT_NEAR(std::abs(m->normals[0].z), 1.0f, 1e-5f);
}

TEST(Gltf, BrokenFilesGiveAnErrorAndNoMesh) {
    // Each case starts from a new valid document, so the single change is the only thing wrong
    // with it.
    auto edit = [](auto change) {
        json j = handWritten();
        change(j);
        return j.dump();
    };
    const auto glb = Gltf::encode(*morphingMesh(), true);
    // The hand-built file has 8 and 16-bit indices only, so the 32-bit case comes from the
    // encoder, which writes the bad index without refusing it.
    auto pastTheEnd = *morphingMesh();
    pastTheEnd.indices[4] = 4;  // 32-bit indices, one past the four vertices
    const auto badIndexGlb = Gltf::encode(pastTheEnd, true);
    // The numbers are chosen against the layout above: four VEC3 positions need 48 bytes where the
    // view has 36, a view of 4000 bytes exceeds the 108-byte buffer, and accessor 99 is far past
    // the six that exist.
    const std::vector<std::pair<const char*, std::string>> cases = {
        // The second primitive keeps two of its vertices, so its index 2 points past them.
        {"index out of range", edit([](json& j) { j["accessors"][4]["count"] = 2; })},
        {"accessor past its view", edit([](json& j) { j["accessors"][0]["count"] = 4; })},
        {"view past its buffer", edit([](json& j) { j["bufferViews"][0]["byteLength"] = 4000; })},
        {"unknown accessor", edit([](json& j) { j["meshes"][0]["primitives"][0]["indices"] = 99; })},
        {"colours of the wrong shape", edit([](json& j) { j["accessors"][1]["type"] = "SCALAR"; })},
        {"sparse accessor",
         edit([](json& j) {
             // A sparse accessor replaces some elements of its base data. The decoder must refuse
             // it, since ignoring this block would give wrong positions without any notice.
             j["accessors"][0]["sparse"] = {{"count", 1},
                                            {"indices", {{"bufferView", 3}, {"componentType", 5121}}},
                                            {"values", {{"bufferView", 0}}}};
         })},
        {"no mesh", edit([](json& j) { j.erase("meshes"); })},
        {"external buffer outside the folder",
         edit([](json& j) { j["buffers"][0]["uri"] = "../secret.bin"; })},
        {"position that isn't a number", handWritten(std::numeric_limits<float>::quiet_NaN()).dump()},
        {"infinite position", handWritten(std::numeric_limits<float>::infinity()).dump()},
        // Finite, but its cross products overflow: the computed normals would be NaN.
        {"position far out", handWritten(1e20f).dump()},
        {"32-bit index out of range", std::string(badIndexGlb.begin(), badIndexGlb.end())},
        {"truncated glb", std::string(glb.begin(), glb.begin() + static_cast<long>(glb.size() / 2))},
        {"not glTF", "hello"},
        {"empty", ""},
    };
    for (const auto& [label, text] : cases) {
        SCOPED_TRACE(label);
        Log::Capture log;
        EXPECT_EQ(Gltf::decode(bytesOf(text), "Meshes/bad.gltf"), nullptr);
        // One broken value may be reported more than once, so only the presence of an error is
        // required.
        EXPECT_GE(log.count(LogLevel::Error), 1);
    }
}

class GltfResources : public fixtures::AssetTest {};

TEST_F(GltfResources, ExternalBuffersAreReadBesideTheFile) {
    json j = handWritten();
    const std::string uri = j["buffers"][0]["uri"];
    // The data after the comma is plain base64; what comes before it is the data URI's header.
    const std::string b64 = uri.substr(uri.find(',') + 1);
    // Decode our own base64 back into a .bin file next to the .gltf.
    std::vector<std::uint8_t> bin;
    const std::string table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    unsigned acc = 0;
    int bits = 0;
    for (char c : b64) {
        if (c == '=') break;
        acc = (acc << 6) | static_cast<unsigned>(table.find(c));
        // Each character adds 6 bits, and a byte is taken from the top once 8 are there. After two
        // characters 12 bits are held: bits drops to 4, and shifting by 4 leaves the first byte.
        // Older bits stay in acc, but the cast to 8 bits discards them.
        if ((bits += 6) >= 8) bin.push_back(static_cast<std::uint8_t>(acc >> (bits -= 8)));
    }
    // The name is relative and is resolved against the folder of hand.gltf, not the resource root.
    j["buffers"][0]["uri"] = "hand.bin";
    fixtures::writeFile(res("Meshes/hand.gltf"), j.dump());
    fixtures::writeFile(res("Meshes/hand.bin"), bin);
    auto m = Resources::load<Mesh>("Meshes/hand");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->vertexCount(), 6);
}

}  // namespace
