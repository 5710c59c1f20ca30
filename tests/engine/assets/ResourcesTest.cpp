/*
 * Exercises loading assets by path through Resources, from small files that each test writes below
 * the resource root. The tests follow an asset from its file, folder or archive, through its
 * loader and the assets it refers to, into a cache shared by path. They also fix what happens on
 * failure: a null result, with an error in the log unless the file is merely missing. Log::Capture
 * objects observe the log, so each is created before the load it watches.
 */
#include <gtest/gtest.h>

#include "Fixtures.h"
#include "engine/assets/DataAsset.h"
#include "engine/assets/Gltf.h"
#include "engine/assets/Material.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/Log.h"

using namespace engine;

namespace {

// typeName is the same name that the registry and the "type" entry of the JSON use; the three must
// agree for a file to load. The one list of fields in reflect serves both reading and writing,
// which the round trip through toJson relies on.
struct TestSettings final : DataAsset {
    const char* typeName() const override { return "TestSettings"; }
    void reflect(Reflector& r) override {
        r.value("rate", rate);
        r.list("steps", steps);
        r.asset("mesh", mesh);
    }
    float rate = 1.0f;
    std::vector<fixtures::Tier> steps;
    std::shared_ptr<Mesh> mesh;
};

// An asset type of another engine part, loaded through the loader hook.
struct Controller final : Asset {
    // The type is needed both without an object, as a constant, and from an object, through the
    // virtual; returning the constant there keeps the two equal.
    static constexpr AssetType kAssetType = AssetType::AnimatorController;
    AssetType assetType() const override { return kAssetType; }
    std::string body;
    std::shared_ptr<Asset> clip;
};

class ResourcesTest : public fixtures::AssetTest {
protected:
    // gtest builds a new fixture for each test, so this registration is repeated with the same
    // name, and the mesh file is there before the body of each test starts.
    ResourcesTest() {
        DataAssetRegistry::add<TestSettings>("TestSettings");
        fixtures::saveMesh(*fixtures::triangle(), res("Meshes/tri.glb"));
    }
};

TEST_F(ResourcesTest, LoadsEachKindByPathWithoutExtension) {
    fixtures::writeFile(res("Area 1/levels.csv"), "a,b\nP,B");
    fixtures::writeFile(res("Notes/readme.txt"), "hello");
    std::filesystem::create_directories(res("Textures"));
    Texture(2, 2, Color(1, 0, 0, 1)).savePng(res("Textures/red.png"));
    // The texture is named as a resource path without extension, so loading the material loads
    // another asset on the way.
    fixtures::writeFile(res("Materials/cream.material.json"),
                        R"({"shader": "Cake", "colors": {"_Color0": [0, 1, 0, 1]}, "floats": {"_Gloss": 0.5},
                            "mainTexture": "Textures/red", "renderQueue": 3000})");
    fixtures::writeFile(res("Settings/op.asset.json"),
                        R"({"type": "TestSettings", "fields": {"rate": 2.5, "steps": [{"height": 0.1}], "mesh": "Meshes/tri"}})");

    auto csv = Resources::load<TextAsset>("Area 1/levels");
    ASSERT_TRUE(csv);
    EXPECT_EQ(csv->text(), "a,b\nP,B");
    // The name is the last part of the path without its extension, while resourcePath keeps the
    // folders.
    EXPECT_EQ(csv->name, "levels");
    EXPECT_EQ(csv->resourcePath, "Area 1/levels");
    EXPECT_EQ(Resources::load<TextAsset>("Notes/readme.txt")->text(), "hello");  // the exact file

    auto m = Resources::load<Material>("Materials/cream");
    // Both are checked at once because the lines below go through the material and its texture.
    ASSERT_TRUE(m && m->mainTexture);
    EXPECT_EQ(m->shader, "Cake");
    EXPECT_EQ(m->getColor("_Color0"), Color(0, 1, 0, 1));
    EXPECT_EQ(m->getFloat("_Gloss"), 0.5f);
    EXPECT_EQ(m->renderQueue, 3000);
    EXPECT_EQ(m->mainTexture->getPixel(1, 1), Color(1, 0, 0, 1));

    auto s = Resources::load<TestSettings>("Settings/op");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->rate, 2.5f);
    ASSERT_EQ(s->steps.size(), 1u);
    EXPECT_EQ(s->steps[0].height, 0.1f);
    // Compares pointers, not contents: a mesh named in a field must be the very object that a
    // direct load returns.
    EXPECT_EQ(s->mesh, Resources::load<Mesh>("Meshes/tri"));

    // A settings asset written out reads back the same.
    auto again = DataAsset::parse(s->toJson());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->toJson(), s->toJson());
}

TEST_F(ResourcesTest, CachesByPathAndFreesWhatOnlyTheCacheHolds) {
    fixtures::writeFile(res("Bits/holder.template.json"), R"({"root": {"name": "H", "components": [
        {"type": "Decor", "fields": {"mesh": "Meshes/tri"}}]}})");
    auto mesh = Resources::load<Mesh>("Meshes/tri");
    EXPECT_EQ(Resources::load<Mesh>("Meshes/tri"), mesh);
    auto holder = Resources::load<Template>("Bits/holder");
    ASSERT_TRUE(holder);
    // The mesh and the template. The template's own use of the mesh finds the cached one and adds
    // no third entry.
    EXPECT_EQ(Resources::cachedCount(), 2);

    EXPECT_EQ(Resources::unloadUnusedAssets(), 0);  // both still held
    mesh.reset();
    EXPECT_EQ(Resources::unloadUnusedAssets(), 0);  // the template still holds the mesh
    holder.reset();
    // The mesh becomes unused only once the template is gone, so a single call has to carry on to
    // what the first release sets free. Stopping after one asset would give 1.
    EXPECT_EQ(Resources::unloadUnusedAssets(), 2);  // the template, then the mesh it held
    EXPECT_EQ(Resources::cachedCount(), 0);
    EXPECT_TRUE(Resources::load<Mesh>("Meshes/tri"));
}

TEST_F(ResourcesTest, PathsOutsideTheRootAreRefused) {
    // The file really exists next to the root, so a null result below can't be put down to a
    // missing file.
    fixtures::writeFile(root.path().parent_path() / "frosting-outside.txt", "secret");
    // Absolute paths, climbs out of the root (one of them from inside a folder), a backslash, a
    // drive letter, an empty path, an empty part and a dot part.
    for (const char* path : {"/etc/passwd", "../frosting-outside", "Notes/../../frosting-outside", "a\\b", "C:/x",
                             "", "a//b", "./a"}) {
        SCOPED_TRACE(path);
        // A new capture for each path, so that the count of 1 belongs to that path alone.
        Log::Capture log;
        EXPECT_EQ(Resources::load<TextAsset>(path), nullptr);
        EXPECT_EQ(log.count(LogLevel::Error), 1);
    }
    // It lies beside the root and not inside it, so it's removed by name.
    std::filesystem::remove(root.path().parent_path() / "frosting-outside.txt");

    Log::Capture log;
    EXPECT_EQ(Resources::load<TextAsset>("Notes/none"), nullptr);  // missing is no error: callers test for it
    EXPECT_EQ(log.count(LogLevel::Error), 0);
}

TEST_F(ResourcesTest, BrokenFilesGiveAnErrorAndNoAsset) {
    // Each file fails at another point: an unknown type, a field of the wrong kind, a reference to
    // a texture that isn't there, and two files whose bytes don't match their extension.
    fixtures::writeFile(res("Bad/a.asset.json"), R"({"type": "Unknown"})");
    fixtures::writeFile(res("Bad/b.asset.json"), R"({"type": "TestSettings", "fields": {"rate": "fast"}})");
    fixtures::writeFile(res("Bad/c.material.json"), R"({"mainTexture": "Textures/none"})");
    fixtures::writeFile(res("Bad/d.png"), "not a png");
    fixtures::writeFile(res("Bad/e.glb"), "glTF but not really");
    const std::vector<std::pair<const char*, AssetType>> cases = {
        {"Bad/a", AssetType::Data}, {"Bad/b", AssetType::Data}, {"Bad/c", AssetType::Material},
        {"Bad/d", AssetType::Texture}, {"Bad/e", AssetType::Mesh}};
    for (const auto& [path, type] : cases) {
        SCOPED_TRACE(path);
        Log::Capture log;
        EXPECT_EQ(Resources::load(path, type), nullptr);
        // At least one line, not exactly one: how many a failed load may write is left open here.
        EXPECT_GE(log.count(LogLevel::Error), 1);
    }
    EXPECT_EQ(Resources::cachedCount(), 0);  // and the next use tries again
}

TEST_F(ResourcesTest, OtherPartsPlugInLoadersForTheirTypes) {
    fixtures::writeFile(res("Anim/drop.controller.json"), "states");
    fixtures::writeFile(res("Anim/clip.txt"), "frames");
    // The loader gets its file through the context: bytes() for the contents, load() for other
    // assets. The bytes are copied into body, so the asset doesn't depend on the context after the
    // call.
    Resources::setLoader(AssetType::AnimatorController, {".controller.json"}, [](AssetLoadContext& c) {
        auto a = std::make_shared<Controller>();
        a->body.assign(c.bytes().begin(), c.bytes().end());
        a->clip = c.load("Anim/clip", AssetType::Text);
        return a;
    });
    auto c = Resources::load<Controller>("Anim/drop");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->body, "states");
    ASSERT_TRUE(c->clip);
    // The static cast is right only because the loader asked for AssetType::Text; nothing is
    // checked at run time.
    EXPECT_EQ(std::static_pointer_cast<TextAsset>(c->clip)->text(), "frames");
}

TEST_F(ResourcesTest, MountedArchivesServeAfterTheFolder) {
    ArchiveWriter w;
    w.addText("Bits/a.txt", "from archive");
    // The same path is in the folder with other words, so the text that comes back tells which
    // source was asked first.
    w.addText("Notes/readme.txt", "archive copy");
    fixtures::writeFile(res("Notes/readme.txt"), "folder copy");
    auto archive = AssetArchive::openMemory(w.toBytes(), "bits.gpkg");
    ASSERT_TRUE(archive);
    Resources::mount(archive);
    EXPECT_EQ(Resources::load<TextAsset>("Bits/a")->text(), "from archive");
    EXPECT_EQ(Resources::load<TextAsset>("Notes/readme")->text(), "folder copy");
    AssetArchive::unloadAll();
    // Bits/a was loaded before, so null also shows that the cache no longer answers with the
    // earlier copy, although this test still holds the archive itself.
    EXPECT_EQ(Resources::load<TextAsset>("Bits/a"), nullptr);
}

}  // namespace
