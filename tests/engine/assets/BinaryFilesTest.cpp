/*
 * Checks the binary forms of meshes and data assets against their text or in-memory counterparts,
 * and checks that damaged bytes are refused. Each format gets a round-trip test, which also shows
 * that the binary file wins when a text or glTF file has the same resource path, and a damage
 * test. The damage tests start from good bytes or a hand-made header, change one thing, and expect
 * a null result with one error that contains a given phrase. Both end by decoding each shorter
 * prefix of the good bytes. The offsets used for patching are tied to the exact mesh and document
 * built here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>

#include "Fixtures.h"
#include "engine/assets/BinaryJson.h"
#include "engine/assets/DataAsset.h"
#include "engine/assets/MeshFile.h"
#include "engine/core/Log.h"

using namespace engine;

namespace {

// Lists of every kind a level's data holds.
class Swatches final : public DataAsset {
public:
    const char* typeName() const override { return "Swatches"; }
    // These keys are the ones in the JSON, and the damage test builds documents with "marks" by
    // hand, so renaming a key here means changing those documents too.
    void reflect(Reflector& r) override {
        r.list("colors", colors);
        r.list("marks", marks);
        r.list("weights", weights);
        r.list("turns", turns);
    }
    std::vector<Color> colors;
    std::vector<int> marks;
    std::vector<float> weights;
    std::vector<Quat> turns;
};

// Twelve vertices and ten overlapping triangles, so 30 indices. The x coordinate grows with i,
// which makes the last vertex the maximum that the bounds check looks for. The damage test
// computes byte offsets from these counts and from the target names.
std::shared_ptr<Mesh> morphingMesh() {
    auto m = std::make_shared<Mesh>();
    for (int i = 0; i < 12; ++i) {
        m->vertices.push_back({0.1f * i, std::sin(0.3f * i), -0.2f * i});
        m->colors.push_back({i % 2, 0.5f, 0.25f, 1.0f});
        m->uv.push_back({i / 12.0f, 1.0f - i / 12.0f});
    }
    for (std::uint32_t i = 0; i + 2 < 12; ++i) m->indices.insert(m->indices.end(), {i, i + 1, i + 2});
    m->recalculateNormals();
    MorphTarget up{"top", std::vector<Vec3>(12, Vec3(0, 0.1f, 0)), std::vector<Vec3>(12, Vec3(0, 0, 0.01f))};
    // Left without normal deltas on purpose: the reader has to keep that list empty and not fill
    // it with zeros.
    MorphTarget out{"sides", std::vector<Vec3>(12, Vec3(0.05f, 0, 0)), {}};
    m->morphTargets = {up, out};
    return m;
}

// Overwrites four bytes in the host's byte order and never grows the vector, so at + 4 must not
// pass its end.
void putU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); }

class BinaryFilesTest : public fixtures::AssetTest {
protected:
    // parse, parseBinary and Resources::load have to turn the type string "Swatches" into an
    // object, so it is registered before the tests run.
    BinaryFilesTest() { DataAssetRegistry::add<Swatches>("Swatches"); }
};

TEST_F(BinaryFilesTest, MeshReadsBackAsWrittenAndIsPreferredToGltf) {
    const auto mesh = morphingMesh();
    fixtures::writeFile(res("Meshes/cake.mesh"), MeshFile::encode(*mesh));
    // The glTF under the same path is a different mesh, a mere triangle. Reading back the twelve
    // vertices therefore proves that the .mesh file was chosen.
    fixtures::saveMesh(*fixtures::triangle(), res("Meshes/cake.glb"));

    const auto read = Resources::load<Mesh>("Meshes/cake");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->vertices, mesh->vertices);
    EXPECT_EQ(read->normals, mesh->normals);
    EXPECT_EQ(read->colors, mesh->colors);
    EXPECT_EQ(read->uv, mesh->uv);
    EXPECT_EQ(read->indices, mesh->indices);
    ASSERT_EQ(read->morphTargets.size(), 2u);
    EXPECT_EQ(read->morphTargets[0].name, "top");
    EXPECT_EQ(read->morphTargets[0].deltaNormals, mesh->morphTargets[0].deltaNormals);
    EXPECT_EQ(read->morphTargets[1].name, "sides");
    EXPECT_EQ(read->morphTargets[1].deltaVertices, mesh->morphTargets[1].deltaVertices);
    EXPECT_TRUE(read->morphTargets[1].deltaNormals.empty());
    EXPECT_EQ(read->bounds().max.x, mesh->vertices.back().x);
}

// A mesh file from the network: anything short, long, of another version or out of range is refused
// with one error line, before anything is built from its header.
TEST_F(BinaryFilesTest, DamagedMeshFilesAreRefused) {
    const std::vector<std::uint8_t> good = MeshFile::encode(*morphingMesh());
    struct Case {
        const char* label;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        const char* expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN(), far = 2e6f;
    // The two names have 8 letters but take 12 bytes, so padding is counted in. The sum is 52,
    // where the x of the first vertex starts; adding 4 gives its y. Other target names need this
    // recomputed.
    const std::size_t positions = 24 + 16 + 12;  // header, two target heads, the names "top" and "sides"
    // Three delta lists (positions and normals of "top", positions of "sides") of 12 vertices at
    // 12 bytes each, 432 bytes in all. They end the file, so the last index lies in the 4 bytes
    // before them. Writing 12 there is the smallest bad value, as valid indices run from 0 to 11.
    const std::size_t targets = 3 * 12 * 12;     // the deltas after the indices
    // Offset 4 holds the version, 8 the vertex count, 16 the channels, 20 the number of morph
    // targets and 24 the first target's name length. The two vertex counts reach different checks:
    // 1 << 20 is an acceptable number that the file is too short for, while 0xffffffff is refused
    // as a number.
    const std::vector<Case> cases = {
        {"another format", [](auto& b) { b[0] = 'X'; }, "not a mesh file"},
        {"another version", [](auto& b) { putU32(b, 4, 2); }, "version 2"},
        {"one byte more", [](auto& b) { b.push_back(0); }, "longer than its header says"},
        {"a vertex count it doesn't hold", [](auto& b) { putU32(b, 8, 1u << 20); }, "truncated"},
        {"a vertex count beyond any mesh", [](auto& b) { putU32(b, 8, 0xffffffffu); }, "out of range"},
        {"unknown channels", [](auto& b) { putU32(b, 16, 9); }, "out of range"},
        {"thousands of morph targets", [](auto& b) { putU32(b, 20, 5000); }, "out of range"},
        {"a long target name", [](auto& b) { putU32(b, 24, 1u << 30); }, "out of range"},
        {"an index past the vertices", [=](auto& b) { putU32(b, b.size() - targets - 4, 12); }, "index out of range"},
        {"a position that is no number", [=](auto& b) { std::memcpy(b.data() + positions, &nan, 4); }, "isn't finite"},
        {"a position far away", [=](auto& b) { std::memcpy(b.data() + positions + 4, &far, 4); }, "beyond 1e6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::uint8_t> bytes = good;
        c.damage(bytes);
        Log::Capture log;
        EXPECT_EQ(MeshFile::decode(bytes, "Meshes/bad.mesh"), nullptr);
        EXPECT_EQ(log.count(LogLevel::Error), 1);
        EXPECT_TRUE(log.contains(c.expected)) << (log.entries().empty() ? "" : log.entries().back().message);
    }
    // Cuts at each length from zero up to one byte short, so the reader meets the end of the data
    // in the header, the names and the lists. ASSERT stops at the first length that decodes, and
    // the capture takes the messages.
    for (std::size_t size = 0; size < good.size(); ++size) {
        Log::Capture log;
        ASSERT_EQ(MeshFile::decode(std::span(good.data(), size), "Meshes/cut.mesh"), nullptr) << size;
    }
}

TEST_F(BinaryFilesTest, PackedListsReadAsTheTextDoes) {
    Swatches s;
    for (int i = 0; i < 40; ++i) {
        // The channels are whole multiples of 1/255, so they survive being packed as one byte
        // each. An arbitrary fraction would be rounded in the packed form and differ from the
        // text.
        s.colors.push_back({i % 2, 1 - i % 2, 128 / 255.0f, 0});
        // Runs from -7 to 38993, so the packed integers have to keep a sign and more than 16 bits'
        // worth of range.
        s.marks.push_back(i * 1000 - 7);
        s.weights.push_back(0.1f * i);
        s.turns.push_back(Quat(0.3f, 0.1f * i, 0.2f, 0.7f));
    }
    const std::string text = s.toJson();
    std::string error;
    const auto binary = json::binaryFromText(text, error);
    ASSERT_TRUE(binary) << error;
    EXPECT_LT(binary->size(), text.size() / 2);

    // The two parsed objects are compared with each other and not with `s`: the promise is that
    // binary and text read alike, whatever writing the text does to a value.
    const auto fromText = std::dynamic_pointer_cast<Swatches>(DataAsset::parse(text));
    const auto fromBinary = std::dynamic_pointer_cast<Swatches>(DataAsset::parseBinary(*binary));
    ASSERT_TRUE(fromText && fromBinary);
    EXPECT_EQ(fromBinary->colors, fromText->colors);
    EXPECT_EQ(fromBinary->marks, fromText->marks);
    EXPECT_EQ(fromBinary->weights, fromText->weights);
    EXPECT_EQ(fromBinary->turns, fromText->turns);
    // Written out again, the packed lists are lists.
    EXPECT_EQ(nlohmann::ordered_json::parse(fromBinary->toJson()), nlohmann::ordered_json::parse(text));

    // Found by path, the binary form comes first.
    fixtures::writeFile(res("Data/swatches.asset.bin"), *binary);
    // The text file beside it has no fields, so finding the marks after the load shows that the
    // binary file was read.
    fixtures::writeFile(res("Data/swatches.asset.json"), R"({"type": "Swatches", "fields": {}})");
    const auto loaded = Resources::load<Swatches>("Data/swatches");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->marks, fromText->marks);
}

TEST_F(BinaryFilesTest, DamagedDocumentsAreRefused) {
    std::string error;
    const std::string text = R"({"type": "Swatches", "fields": {"marks": [1, 2, 3, 4, 5, 6, 7, 8, 9]}})";
    const std::vector<std::uint8_t> good = *json::binaryFromText(text, error);
    // Puts a valid 12-byte head before any body: the four letters, version 1, and the body's size
    // at offset 8. With a correct head, a refusal has to come from the body.
    auto header = [](std::vector<std::uint8_t> body) {
        std::vector<std::uint8_t> b = {'F', 'D', 'O', 'C', 1, 0, 0, 0, 0, 0, 0, 0};
        putU32(b, 8, static_cast<std::uint32_t>(body.size()));
        b.insert(b.end(), body.begin(), body.end());
        return b;
    };
    // {"type": "Swatches", "fields": {"marks": <bytes>}} with the byte string given.
    auto withMarks = [&](std::vector<std::uint8_t> packed) {
        nlohmann::ordered_json doc = {{"type", "Swatches"}, {"fields", {{"marks", nlohmann::ordered_json::binary(packed)}}}};
        return header(nlohmann::ordered_json::to_cbor(doc));
    };
    // 0x81 opens a CBOR array of one element and 0xf6 is null, so this is a well-formed document
    // nested 300 deep. A reader that recursed without a limit would use stack for each level.
    std::vector<std::uint8_t> deep(300, 0x81);  // arrays of one array...
    deep.push_back(0xf6);
    // An array that says it holds 2^40 elements, and a string of 2^40 bytes, in a few bytes.
    const std::vector<std::uint8_t> hugeArray = {0x9b, 0, 0, 1, 0, 0, 0, 0, 0, 0};
    // 0x9b and 0x7b announce an array and a text string whose length follows in eight big-endian
    // bytes. Believing that length before checking it would mean reserving memory for 2^40 items.
    const std::vector<std::uint8_t> hugeString = {0x7b, 0, 0, 1, 0, 0, 0, 0, 0, 0};

    struct Case {
        const char* label;
        std::vector<std::uint8_t> bytes;
        const char* expected;
    };
    std::vector<std::uint8_t> otherVersion = good, longer = good;
    putU32(otherVersion, 4, 7);
    // The head keeps the old body size, so the extra byte lies outside what it declares.
    longer.push_back(0xf6);
    const std::vector<Case> cases = {
        {"another version", otherVersion, "version 7"},
        {"more than the header says", longer, "longer than its header says"},
        {"nested too deep", header(deep), "nesting deeper"},
        {"a list longer than any", header(hugeArray), "list longer"},
        {"a string longer than the file", header(hugeString), "truncated"},
        {"a packed list of no known kind", withMarks({9, 0, 0, 0, 1, 0, 0, 0}), "unknown kind"},
        {"a packed list with a partial element", withMarks({1, 0, 0, 0, 1, 0, 0}), "partial element"},
        {"packed floats where integers go", withMarks({2, 0, 0, 0, 0, 0, 0x80, 0x3f}), "expected an integer"},
        {"packed colours where integers go", withMarks({3, 0, 0, 0, 1, 2, 3, 4}), "expected an integer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Log::Capture log;
        EXPECT_EQ(DataAsset::parseBinary(c.bytes), nullptr);
        EXPECT_EQ(log.count(LogLevel::Error), 1);
        EXPECT_TRUE(log.contains(c.expected)) << (log.entries().empty() ? "" : log.entries().back().message);
    }
    // As with meshes, no shorter prefix may decode, the empty one included. Only the null result
    // is checked here, since the wording depends on where the cut falls.
    for (std::size_t size = 0; size < good.size(); ++size) {
        Log::Capture log;
        ASSERT_EQ(DataAsset::parseBinary(std::span(good.data(), size)), nullptr) << size;
    }
}

}  // namespace
