/*
 * Checks how level archives are written, opened, read and refused. A test builds zip bytes either
 * with ArchiveWriter, for well-formed archives, or with rawZip, sometimes patched afterwards by
 * claimSize or renameInPlace, for archives the writer won't make. The bytes go through
 * AssetArchive::openMemory, or through a file and AssetArchive::open, and assets are loaded from
 * the result. A refused open or load shows as a null pointer plus a line caught by a Log::Capture,
 * which has to exist before the call it watches. Open archives are shared state: a load from one
 * can find assets in another, and the refusal tests check that the open count ends at zero.
 */
#include <gtest/gtest.h>
#include <zip.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>

#include "Fixtures.h"
#include "engine/assets/Gltf.h"
#include "engine/assets/Material.h"
#include "engine/assets/TextAsset.h"
#include "engine/assets/Texture.h"
#include "engine/core/Log.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderComponents.h"

using namespace engine;

namespace {

std::vector<std::uint8_t> asBytes(std::string_view s) { return {s.begin(), s.end()}; }

// A zip made with libzip directly, so that it can hold what ArchiveWriter refuses to write.
// With a password, every entry is encrypted with it.
std::vector<std::uint8_t> rawZip(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& entries,
                                 zip_int32_t method = ZIP_CM_DEFLATE, const char* password = nullptr) {
    zip_error_t error;
    zip_error_init(&error);
    // With no initial data this source is a growing memory buffer that libzip writes the archive
    // into, so no temporary file is needed.
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* za = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    // The archive takes over one reference to the source and drops it in zip_close. This extra
    // reference keeps the buffer alive so that the finished bytes can be read back below, and
    // zip_source_free gives it up at the end.
    zip_source_keep(target);
    for (const auto& [name, bytes] : entries) {
        // The last argument 0 means libzip neither copies nor frees the bytes. It reads them only
        // in zip_close, so `entries` has to stay alive and unchanged until then.
        zip_source_t* src = zip_source_buffer(za, bytes.data(), bytes.size(), 0);
        const zip_int64_t i = zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_RAW);
        zip_set_file_compression(za, static_cast<zip_uint64_t>(i), method, 0);
        if (password) zip_file_set_encryption(za, static_cast<zip_uint64_t>(i), ZIP_EM_TRAD_PKWARE, password);
    }
    // Compression, encryption and the writing of the headers all happen here. Before this call the
    // target buffer holds no archive.
    zip_close(za);
    zip_source_open(target);
    zip_stat_t st;
    zip_source_stat(target, &st);
    // The size is known only after closing, so the stat has to follow zip_close. It sizes the
    // vector for one single read.
    std::vector<std::uint8_t> out(st.size);
    zip_source_read(target, out.data(), out.size());
    zip_source_close(target);
    zip_source_free(target);
    return out;
}

// Rewrites the uncompressed size in the local and the central header of every entry.
void claimSize(std::vector<std::uint8_t>& zip, std::uint32_t size) {
    // Scans for the header signatures instead of following offsets, so entry data that happened to
    // contain a signature would be patched too. The sum i + 4 is on the left side so that a zip
    // shorter than four bytes can't make an unsigned subtraction wrap.
    for (size_t i = 0; i + 4 <= zip.size(); ++i) {
        // A local header keeps the uncompressed size in bytes 22 to 25, hence the check for 26
        // bytes. The central header has it two bytes later, at 24 to 27. The compressed size and
        // the data stay as they were, so only the claim grows.
        if (std::memcmp(&zip[i], "PK\x03\x04", 4) == 0 && i + 26 <= zip.size()) std::memcpy(&zip[i + 22], &size, 4);
        if (std::memcmp(&zip[i], "PK\x01\x02", 4) == 0 && i + 28 <= zip.size()) std::memcpy(&zip[i + 24], &size, 4);
    }
}

class ArchiveTest : public fixtures::AssetTest {
protected:
    // The templates name their component by the string "MeshRenderer", so the render components
    // are registered before a test body runs.
    ArchiveTest() { registerRenderComponents(); }

    // A level archive: the template and the mesh and material it names, under their resource paths.
    std::vector<std::uint8_t> levelArchive(const std::string& meshPath = "Meshes/tri") {
        // The mesh is stored as Meshes/tri whatever `meshPath` says. Passing another path
        // therefore gives a template whose mesh isn't in its own archive, which is what the
        // shared-archive test needs. The checks are EXPECT because gtest's ASSERT can't be used in
        // a function that returns a value.
        ArchiveWriter w;
        EXPECT_TRUE(w.addFile("Meshes/tri.glb", Gltf::encode(*fixtures::triangle(), true)));
        EXPECT_TRUE(w.addText("Materials/cream.material.json", R"({"shader": "Cake"})"));
        EXPECT_TRUE(w.addText("Level 101.template.json",
                              R"({"root": {"name": "Level 101", "components": [{"type": "MeshRenderer",
                                 "fields": {"mesh": ")" + meshPath + R"(", "material": "Materials/cream"}}]}})"));
        return w.toBytes();
    }
};

TEST_F(ArchiveTest, NamedTemplatesComeWithTheAssetsInsideTheArchive) {
    fixtures::writeFile(res("level+101.gpkg"), levelArchive());
    auto archive = AssetArchive::open(res("level+101.gpkg"));
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->templateNames(), std::vector<std::string>{"Level 101"});
    auto level = archive->loadTemplate("Level 101");
    ASSERT_TRUE(level);
    auto* r = level->instantiate(world)->getComponent<MeshRenderer>();
    ASSERT_TRUE(r && r->mesh && r->sharedMaterial);
    EXPECT_EQ(r->mesh->vertexCount(), 3);
    EXPECT_EQ(r->sharedMaterial->shader, "Cake");
    EXPECT_EQ(Resources::load<Mesh>("Meshes/tri"), nullptr);  // the resources don't see into archives

    // Released archives can't be read, but what was taken from them still works.
    AssetArchive::unloadAll();
    // The test still holds `archive`, so unloadAll releases the contents even while callers keep
    // pointers. The object itself stays usable enough to answer loaded() and to report an error on
    // the next load.
    EXPECT_EQ(AssetArchive::openCount(), 0);
    EXPECT_FALSE(archive->loaded());
    EXPECT_EQ(level->instantiate(world)->getComponent<MeshRenderer>()->mesh->vertexCount(), 3);
    Log::Capture log;
    EXPECT_EQ(archive->loadTemplate("Level 101"), nullptr);
    EXPECT_TRUE(log.contains("was released"));
}

TEST_F(ArchiveTest, AssetsMissingFromALevelArchiveComeFromTheOtherOpenArchives) {
    ArchiveWriter shared;
    shared.addFile("Shared/tri.glb", Gltf::encode(*fixtures::triangle(), true));
    const auto level = levelArchive("Shared/tri");

    Log::Capture log;
    // Run before the shared archive is open: the template names a mesh that neither the level nor
    // another open archive has, so the whole template fails to load instead of coming back without
    // its mesh.
    EXPECT_EQ(AssetArchive::openMemory(level, "level.gpkg")->loadTemplate("Level 101"), nullptr);
    EXPECT_TRUE(log.contains("Mesh 'Shared/tri' is missing"));

    // The returned pointer is dropped at once, and the load below still finds the mesh. An archive
    // therefore stays open for lookups without a caller holding it.
    ASSERT_TRUE(AssetArchive::openMemory(shared.toBytes(), "shared.gpkg"));
    auto t = AssetArchive::openMemory(level, "level.gpkg")->loadTemplate("Level 101");
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->instantiate(world)->getComponent<MeshRenderer>()->mesh);
}

TEST_F(ArchiveTest, ManifestArchivesListTheArchives) {
    ArchiveManifest manifest;
    // Each entry gives the archive's file name, the templates in it and the archives it depends
    // on. The second entry leaves both lists empty, so that the round trip covers empty lists too.
    manifest.archives = {{"level+101.gpkg", {"Level 101"}, {"shared.gpkg"}}, {"shared.gpkg", {}, {}}};
    ArchiveWriter w;
    w.addManifest(manifest);
    auto archive = AssetArchive::openMemory(w.toBytes(), "dlc.gpkg");
    ASSERT_TRUE(archive);
    auto back = archive->loadManifest();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->toJson(), manifest.toJson());
    ASSERT_TRUE(back->find("level+101.gpkg"));
    EXPECT_EQ(back->find("level+101.gpkg")->dependencies, std::vector<std::string>{"shared.gpkg"});

    Log::Capture log;
    EXPECT_EQ(AssetArchive::openMemory(levelArchive(), "level.gpkg")->loadManifest(), nullptr);
    EXPECT_TRUE(log.contains("holds no manifest"));
}

TEST_F(ArchiveTest, SameContentGivesTheSameBytes) { EXPECT_EQ(levelArchive(), levelArchive()); }

TEST_F(ArchiveTest, DamagedOrHostileArchivesAreRefused) {
    const auto good = levelArchive();
    auto oversized = rawZip({{"big.bytes", std::vector<std::uint8_t>(1000, 7)}});
    // 300 MiB claimed for an entry that really holds 1000 bytes. The refusal has to come from the
    // header's number, since the data would never fill that much.
    claimSize(oversized, 300u << 20);
    // Cutting 10 bytes damages the record of at least 22 bytes that ends a zip, while cutting at
    // half loses the central directory's end altogether. The zeros in the last case shrink by
    // roughly a thousand to one, which is what makes 8 MiB a suspicious ratio. This table asks
    // only for one error that names the archive; the reasons are pinned down in the later table.
    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> cases = {
        {"truncated", std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() / 2))},
        {"cut at the end", std::vector<std::uint8_t>(good.begin(), good.end() - 10)},
        {"foreign file", asBytes("\x89PNG\r\n\x1a\n this is no zip archive at all, just some bytes")},
        {"empty", {}},
        {"climbing name", rawZip({{"../evil.txt", asBytes("x")}})},
        {"climbing deeper", rawZip({{"Meshes/../../evil.txt", asBytes("x")}})},
        {"absolute name", rawZip({{"/etc/evil.txt", asBytes("x")}})},
        {"backslash name", rawZip({{"..\\evil.txt", asBytes("x")}})},
        {"over the size cap", oversized},
        {"bomb ratio", rawZip({{"zeros.bytes", std::vector<std::uint8_t>(8u << 20, 0)}})},
    };
    for (const auto& [label, bytes] : cases) {
        SCOPED_TRACE(label);
        Log::Capture log;
        EXPECT_EQ(AssetArchive::openMemory(bytes, "bad.gpkg"), nullptr);
        EXPECT_EQ(log.count(LogLevel::Error), 1);
        EXPECT_TRUE(log.contains("bad.gpkg"));
    }
    // A refused archive must not stay registered, or its entries could serve later lookups from
    // other archives.
    EXPECT_EQ(AssetArchive::openCount(), 0);

    Log::Capture log;
    EXPECT_EQ(AssetArchive::open(res("missing.gpkg")), nullptr);
    EXPECT_TRUE(log.contains("no such file"));
}

// Replaces every occurrence of `from` with `to` (the same length) in the bytes: names in the local and
// central headers alike.
void renameInPlace(std::vector<std::uint8_t>& zip, std::string_view from, std::string_view to) {
    // Equal lengths matter because the headers store name lengths and offsets. A longer or shorter
    // name would shift what follows and break the zip in another way than the one under test.
    for (size_t i = 0; i + from.size() <= zip.size(); ++i)
        if (std::memcmp(&zip[i], from.data(), from.size()) == 0) std::memcpy(&zip[i], to.data(), to.size());
}

TEST_F(ArchiveTest, ArchivesTheWriterWouldNeverMakeAreRefusedWithTheirReason) {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> many;
    // The loop includes its upper bound, so it makes 65537 entries, one more than 1 << 16. They
    // are empty and stored, which keeps the archive small.
    for (int i = 0; i <= 1 << 16; ++i) many.push_back({"e" + std::to_string(i), {}});
    // Five stored entries of 2.6 MB, each claiming 250 MiB: each under the entry cap and the bomb ratio,
    // together over 1 GiB.
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> large;
    for (int i = 0; i < 5; ++i) large.push_back({"part" + std::to_string(i) + ".bytes", std::vector<std::uint8_t>(2600000, 1)});
    auto overTotal = rawZip(large, ZIP_CM_STORE);
    // Five claims of 250 MiB add up to 1250 MiB, over the 1024 MiB in a GiB. Each claim is about
    // 101 times its 2.6 MB of stored data, so making the parts smaller would raise the ratio and
    // could trigger a different refusal.
    claimSize(overTotal, 250u << 20);
    // zip_file_add refuses a name that is already there unless told to overwrite, so the two
    // entries start out with different names of equal length and one is renamed in the finished
    // bytes.
    auto twice = rawZip({{"Meshes/a.glb", asBytes("one")}, {"Meshes/b.glb", asBytes("two")}});
    renameInPlace(twice, "Meshes/b.glb", "Meshes/a.glb");

    const std::vector<std::tuple<const char*, std::vector<std::uint8_t>, const char*>> cases = {
        {"too many entries", rawZip(many, ZIP_CM_STORE), "too many entries"},
        {"encrypted", rawZip({{"Level 101.template.json", asBytes("secret level")}}, ZIP_CM_DEFLATE, "password"), "is encrypted"},
        {"over 1 GiB in all", overTotal, "more than 1 GiB"},
        // libzip itself refuses a central directory that names a file twice, before the entries are checked.
        {"a name twice", twice, "not a valid zip archive"},
    };
    for (const auto& [label, bytes, why] : cases) {
        SCOPED_TRACE(label);
        Log::Capture log;
        EXPECT_EQ(AssetArchive::openMemory(bytes, "bad.gpkg"), nullptr);
        EXPECT_EQ(log.count(LogLevel::Error), 1);
        EXPECT_TRUE(log.contains(why));
    }
    EXPECT_EQ(AssetArchive::openCount(), 0);
}

TEST_F(ArchiveTest, DamagedEntryDataIsAnErrorNotAnAsset) {
    const std::string text(4000, 'a');
    // Stored, not deflated, so that the text appears literally in the zip and can be found by
    // searching. A run of 100 letters can't match the entry's name, which has a single 'a'.
    auto bytes = rawZip({{"Notes/a.txt", asBytes(text)}}, ZIP_CM_STORE);
    // Flip a byte of the stored data: the checksum no longer matches.
    const auto at = std::search(bytes.begin(), bytes.end(), text.begin(), text.begin() + 100);
    ASSERT_NE(at, bytes.end());
    at[50] = 'b';
    auto archive = AssetArchive::openMemory(bytes, "crc.gpkg");
    // Opening succeeds because the headers are intact. The damage is noticed only when the entry's
    // data is read.
    ASSERT_TRUE(archive);
    Log::Capture log;
    EXPECT_EQ(archive->load<TextAsset>("Notes/a"), nullptr);
    EXPECT_TRUE(log.contains("damaged"));
}

// Goes through a real file because savePng writes to a path. The file is left in place, and the
// budget test relies on that when it loads large.png from the resource root.
std::vector<std::uint8_t> pngBytes(const Texture& image, const std::filesystem::path& file) {
    EXPECT_TRUE(image.savePng(file));
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A few kilobytes of zip can hold gigabytes of pixels: sizes are checked on the header, before decoding,
// and an archive's decoded images share one budget.
TEST_F(ArchiveTest, HugeImagesAreRefusedBeforeTheyFillMemory) {
    std::vector<std::uint8_t> giant = pngBytes(Texture(1, 1, Color(0.0f)), res("one.png"));
    const std::uint8_t side[4] = {0x00, 0x00, 0x20, 0x00};  // 8192, big-endian, in the IHDR chunk
    // Width and height follow the 8-byte signature and the chunk's 4-byte length and 4-byte type,
    // so they sit at offsets 16 and 20. The file still holds the data of one pixel, so only the
    // header can lead to the size message.
    std::memcpy(&giant[16], side, 4);
    std::memcpy(&giant[20], side, 4);
    {
        Log::Capture log;
        EXPECT_EQ(Texture::decodePng(giant.data(), giant.size()), nullptr);
        EXPECT_TRUE(log.contains("8192 x 8192 is larger than 4096"));
    }

    const std::vector<std::uint8_t> large = pngBytes(Texture(2048, 2048, Color(0.0f)), res("large.png"));
    ArchiveWriter w;
    for (int i = 0; i < 9; ++i) ASSERT_TRUE(w.addFile("Images/i" + std::to_string(i) + ".png", large));
    auto archive = AssetArchive::openMemory(w.toBytes(), "images.gpkg");
    ASSERT_TRUE(archive);
    Log::Capture log;
    // Each image decodes to 2048 x 2048 x 4 bytes = 16 MiB, so eight fill the 128 MiB exactly and
    // must still be allowed. The textures are dropped right away, yet the ninth is refused:
    // letting go of an image doesn't give its share back.
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(archive->load<Texture>("Images/i" + std::to_string(i))) << i;
    EXPECT_EQ(archive->load<Texture>("Images/i8"), nullptr);  // 9 x 16 MiB passes the 128 MiB budget
    EXPECT_EQ(log.count(LogLevel::Error), 1);
    EXPECT_TRUE(log.contains("budget"));
    EXPECT_TRUE(Resources::load<Texture>("large")) << "the resource root has no such budget";
}

TEST_F(ArchiveTest, WriterRefusesNamesThatWouldClimbOut) {
    ArchiveWriter w;
    Log::Capture log;
    EXPECT_FALSE(w.addText("../x.txt", "x"));
    EXPECT_FALSE(w.addText("/x.txt", "x"));
    EXPECT_TRUE(w.addText("x.txt", "x"));
    EXPECT_FALSE(w.addText("x.txt", "again"));
    EXPECT_TRUE(ArchiveWriter().toBytes().empty());  // zip can't hold an archive without entries
    // One error each for the climbing name, the absolute name, the repeated name and the empty
    // archive. The accepted x.txt adds none.
    EXPECT_EQ(log.count(LogLevel::Error), 4);
}

}  // namespace
