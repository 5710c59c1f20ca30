/*
 * Provides what the asset tests share: a component that covers the reflected field kinds, helpers
 * that write files and meshes, a tolerant JSON comparison and a base fixture. The fixture puts the
 * engine's global state in a known condition, with a virtual clock, registered types and a
 * temporary resource root, and clears the archives and the root afterwards. Tests write files
 * below that root with res and writeFile, then load them through the engine by resource path. The
 * order of the fixture's members is part of this setup.
 */
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/assets/AssetArchive.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Gltf.h"
#include "engine/assets/Resources.h"
#include "engine/assets/Mesh.h"
#include "engine/assets/Template.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/store/TempFolder.h"

namespace fixtures {

enum class Flavor { Vanilla, Chocolate, Lemon };

// Decor uses this both as a single record and as a list element, so nested values, and a list
// inside a list, get covered.
struct Tier {
    float height = 0.4f;
    engine::Color color{1.0f};
    std::vector<int> marks;
    void reflect(engine::Reflector& r) {
        r.value("height", height);
        r.value("color", color);
        r.list("marks", marks);
    }
};

// A component with one field of every kind a template can hold.
class Decor : public engine::Component {
public:
    const char* typeName() const override { return "Decor"; }
    // These names are the keys under "fields" in a template. Members left out here, such as dings
    // and the awake flags, are not reflected.
    void reflect(engine::Reflector& r) override {
        r.value("flag", flag);
        r.value("count", count);
        r.value("weight", weight);
        r.value("label", label);
        r.value("uv", uv);
        r.value("offset", offset);
        r.value("tint", tint);
        r.value("turn", turn);
        r.enumeration("flavor", flavor, {Flavor::Vanilla, Flavor::Chocolate, Flavor::Lemon});
        r.record("top", top);
        r.list("tiers", tiers);
        r.list("weights", weights);
        r.reference("target", target);
        r.reference("pivot", pivot);
        r.reference("partner", partner);
        r.list("others", others);
        r.asset("mesh", mesh);
        r.asset("prefab", prefab);
        r.value("onDone", onDone);
    }
    // Only "Ding" is known; any other name returns false and leaves the counter alone. The counter
    // lets a test see how often a call arrived.
    bool call(std::string_view method) override {
        if (method != "Ding") return false;
        ++dings;
        return true;
    }

    bool flag = false;
    int count = 0;
    float weight = 0.0f;
    std::string label;
    engine::Vec2 uv{0.0f};
    engine::Vec3 offset{0.0f};
    engine::Vec4 tint{0.0f};
    engine::Quat turn{1.0f, 0.0f, 0.0f, 0.0f};
    Flavor flavor = Flavor::Vanilla;
    Tier top;
    std::vector<Tier> tiers;
    std::vector<float> weights;
    engine::Ref<engine::GameObject> target;
    engine::Ref<engine::Transform> pivot;
    engine::Ref<Decor> partner;
    std::vector<engine::Ref<engine::GameObject>> others;
    std::shared_ptr<engine::Mesh> mesh;
    std::shared_ptr<engine::Template> prefab;
    engine::SceneEvent onDone;
    int dings = 0;

    // What awake found: everything must be in place before the first awake of a batch.
    bool awoken = false;
    bool partnerReadyAtAwake = false;
    bool meshReadyAtAwake = false;

protected:
    void awake() override {
        awoken = true;
        // A partner that was never set also leaves this false, so the flag means something only
        // for templates that fill the reference.
        partnerReadyAtAwake = partner && partner->gameObject() != nullptr;
        meshReadyAtAwake = mesh != nullptr;
    }
};

// The name must equal both typeName and the "type" string in the templates. Each ClockSetup calls
// this again, so the same type is registered repeatedly within one run.
inline void registerTypes() { engine::ComponentRegistry::add<Decor>("Decor"); }

inline void writeFile(const std::filesystem::path& file, std::string_view text) {
    std::filesystem::create_directories(file.parent_path());
    // Binary mode keeps line ends and zip or PNG bytes unchanged on every platform. An existing
    // file is replaced.
    std::ofstream out(file, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

inline void writeFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
    // The length is passed explicitly, so zero bytes inside the data don't end the text early.
    writeFile(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Writes a mesh into the resource tree, making its folder.
inline void saveMesh(const engine::Mesh& mesh, const std::filesystem::path& file);

// One triangle, enough for asset references.
inline std::shared_ptr<engine::Mesh> triangle() {
    auto m = std::make_shared<engine::Mesh>();
    m->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    m->indices = {0, 1, 2};
    m->recalculateNormals();
    return m;
}

inline void saveMesh(const engine::Mesh& mesh, const std::filesystem::path& file) {
    std::filesystem::create_directories(file.parent_path());
    // ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper: the
    // calling test is marked as failed but runs on.
    ASSERT_TRUE(engine::Gltf::save(mesh, file));
}

// Same tree, numbers equal to within float rounding (transforms renormalise their rotations).
inline ::testing::AssertionResult sameTree(const nlohmann::json& a, const nlohmann::json& b, const std::string& at = "") {
    // Numbers are compared before the types, so the integer 1 equals the float 1.0. The tolerance
    // is absolute, at 1e-6, and NaN equals nothing.
    if (a.is_number() && b.is_number()) {
        if (std::abs(a.get<double>() - b.get<double>()) <= 1e-6) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << at << ": " << a << " != " << b;
    }
    // Equal sizes matter for objects: if both have the same number of keys and each key of a is in
    // b, then b can't have extra ones.
    if (a.type() != b.type() || a.size() != b.size())
        return ::testing::AssertionFailure() << at << ": " << a.dump() << " != " << b.dump();
    if (a.is_object()) {
        for (auto it = a.begin(); it != a.end(); ++it) {
            if (!b.contains(it.key())) return ::testing::AssertionFailure() << at << "." << it.key() << " missing";
            // The path grows with the recursion, as in ".root.children[0].name", and the first
            // difference ends the comparison with that path in its message.
            if (auto r = sameTree(*it, b[it.key()], at + "." + it.key()); !r) return r;
        }
        return ::testing::AssertionSuccess();
    }
    if (a.is_array()) {
        for (size_t i = 0; i < a.size(); ++i)
            if (auto r = sameTree(a[i], b[i], at + "[" + std::to_string(i) + "]"); !r) return r;
        return ::testing::AssertionSuccess();
    }
    // Strings, booleans and nulls are left here and must match exactly.
    if (a == b) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << at << ": " << a.dump() << " != " << b.dump();
}

struct ClockSetup {
    ClockSetup() {
        engine::Time::reset();
        engine::Time::useVirtualClock(true);
        registerTypes();
    }
};

// A world on the virtual clock and a fresh resource root.
class AssetTest : public ::testing::Test {
protected:
    // The members are already constructed when this body runs, so the temporary folder exists
    // before it becomes the root.
    AssetTest() { engine::Resources::setRoot(root.path()); }
    ~AssetTest() override {
        // A destructor's body runs before its members are destroyed, so the archives are released
        // while the world and the folder still exist. Without this, open archives would carry over
        // into the next test.
        engine::AssetArchive::unloadAll();
        engine::Resources::setRoot({});
    }
    std::filesystem::path res(const std::string& file) const { return root / file; }

    // Members are constructed in this order: the clock must be virtual and the types registered
    // before the world is made. Destruction runs in reverse, so the world goes before the folder.
    ClockSetup clock;
    TempFolder root;
    engine::World world;
};

}  // namespace fixtures
