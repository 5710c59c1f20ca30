/*
 * Builds packs into temporary folders with buildDlcPack() and reads them back with the game's
 * checksum, archive and version classes, so packer and reader have to agree on the format. Output
 * lands in an "Android" folder below the path in the options. All tests but the one with an input
 * folder start from placeholders(), which needs no authored levels.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/assets/AssetArchive.h"
#include "engine/assets/Template.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/store/TempFolder.h"
#include "game/dlc/Crc32.h"
#include "game/dlc/CrcData.h"
#include "game/dlc/VersionControl.h"
#include "tools/dlcpack/DlcPack.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as they are on disk, which the checksums and the byte comparisons
// depend on. A file that cannot be opened reads as empty.
std::vector<std::uint8_t> readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The level archives match placeholders(): first level 11 and a count of 3 give 11, 12 and 13.
// Change the two together.
const std::vector<std::string> FILES{"version.txt", "dlc.gpkg",       "crc.txt",       "shared.gpkg",
                                     "level+11.gpkg", "level+12.gpkg", "level+13.gpkg"};

DlcPackOptions placeholders(const fs::path& out) {
    DlcPackOptions options;
    options.output = out;
    options.firstLevel = 11;
    options.levelCount = 3;
    options.placeholders = true;
    return options;
}

TEST(DlcPackTest, PacksAServerFolderThatChecksOut) {
    TempFolder out;
    std::string error;
    ASSERT_TRUE(buildDlcPack(placeholders(out.path()), error)) << error;
    const fs::path folder = out / "Android";
    for (const std::string& file : FILES) EXPECT_TRUE(fs::is_regular_file(folder / file)) << file;

    const std::vector<std::uint8_t> crcText = readAll(folder / "crc.txt");
    auto list = Quenmark::DLC::DescriptionOfOriginalCrcData::FromJson(std::string(crcText.begin(), crcText.end()), error);
    ASSERT_TRUE(list) << error;
    const Quenmark::DLC::Crc32 crc;
    // The checksums are computed afresh from the finished files, so a list made before an archive
    // took its final form would not match.
    EXPECT_EQ(list->GetOriginalCrcForSharedDlc(), crc.ComputeChecksum(readAll(folder / "shared.gpkg")));
    for (int level : {11, 12, 13}) {
        const fs::path file = folder / ("level+" + std::to_string(level) + ".gpkg");
        EXPECT_EQ(list->GetOriginalCrc(level), crc.ComputeChecksum(readAll(file))) << level;
        auto archive = engine::AssetArchive::open(file);
        ASSERT_TRUE(archive);
        // The template is stored under the level's name with a space, "Level 11", while its
        // archive is called "level+11.gpkg"; the root object carries the template's name.
        auto level_template = archive->loadTemplate("Level " + std::to_string(level));
        ASSERT_TRUE(level_template);
        EXPECT_EQ(level_template->rootName(), "Level " + std::to_string(level));
    }

    auto manifestArchive = engine::AssetArchive::open(folder / "dlc.gpkg");
    ASSERT_TRUE(manifestArchive);
    auto manifest = manifestArchive->loadManifest();
    ASSERT_TRUE(manifest);
    // Manifest entries are looked up by archive file name. A level's entry lists its own template
    // and names the shared archive as what it depends on.
    const engine::ArchiveManifest::Entry* entry = manifest->find("level+12.gpkg");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->templates, std::vector<std::string>{"Level 12"});
    EXPECT_EQ(entry->dependencies, std::vector<std::string>{"shared.gpkg"});

    const std::vector<std::uint8_t> version = readAll(folder / "version.txt");
    EXPECT_FALSE(version.empty());
    // There is no closing line break, so the file's bytes are exactly the version text.
    EXPECT_NE(version.back(), '\n');
}

TEST(DlcPackTest, TheSameInputGivesTheSameBytesAndOtherContentAnotherVersion) {
    TempFolder a, b, c;
    std::string error;
    ASSERT_TRUE(buildDlcPack(placeholders(a.path()), error)) << error;
    ASSERT_TRUE(buildDlcPack(placeholders(b.path()), error)) << error;
    for (const std::string& file : FILES) EXPECT_EQ(readAll(a / "Android" / file), readAll(b / "Android" / file)) << file;

    // Four levels instead of three. Neither pack sets a version, so the packer's own choice has to
    // differ when the content does.
    DlcPackOptions more = placeholders(c.path());
    more.levelCount = 4;
    ASSERT_TRUE(buildDlcPack(more, error)) << error;
    EXPECT_NE(readAll(a / "Android/version.txt"), readAll(c / "Android/version.txt"));
}

TEST(DlcPackTest, TakesTheLevelTemplatesAndSharedFilesOfTheInputFolder) {
    TempFolder in, out;
    {
        // The world is needed only to make the template; it is gone before packing, so the packer
        // works from the saved file alone.
        engine::World world;
        engine::GameObject* root = world.createObject("Level 21");
        world.createObject("Authored", root->transform());
        ASSERT_TRUE(engine::Template::fromObject(root)->save(in / "Level 21.template.json"));
    }
    // Paths in the shared archive are relative to the "shared" folder: "shared/Sprites/star.txt"
    // becomes "Sprites/star.txt".
    fs::create_directories(in / "shared/Sprites");
    std::ofstream(in / "shared/Sprites/star.txt") << "star";

    DlcPackOptions options;
    options.input = in.path();
    options.output = out.path();
    options.firstLevel = 21;
    options.levelCount = 2;
    std::string error;
    EXPECT_FALSE(buildDlcPack(options, error));  // level 22 has no template
    EXPECT_NE(error.find("Level 22"), std::string::npos) << error;

    // Placeholders now fill in for level 22 only; level 21 must still come from its file.
    options.placeholders = true;
    ASSERT_TRUE(buildDlcPack(options, error)) << error;
    auto archive = engine::AssetArchive::open(out / "Android/level+21.gpkg");
    ASSERT_TRUE(archive);
    auto authored = archive->loadTemplate("Level 21");
    ASSERT_TRUE(authored);
    // The root and its "Authored" child make 2, which shows that the authored template was packed.
    EXPECT_EQ(authored->objectCount(), 2);
    auto shared = engine::AssetArchive::open(out / "Android/shared.gpkg");
    ASSERT_TRUE(shared);
    EXPECT_TRUE(shared->contains("Sprites/star.txt"));
}

// A version given on the command line is written as given when the game takes it, and refused otherwise.
TEST(DlcPackTest, WritesOnlyAVersionTheGameTakes) {
    const std::string versions[] = {"2027-01 release", "7\n", "", "   ", "1\n2", "<html>", std::string(65, 'v')};
    for (const std::string& version : versions) {
        SCOPED_TRACE(version);
        TempFolder out;
        DlcPackOptions options = placeholders(out.path());
        options.version = version;
        std::string error;
        // An empty version counts as not given: the packer then picks one itself and the build has
        // to succeed.
        const bool given = !version.empty();
        // The expected outcome comes from the game's own check rather than a table here, so the
        // packer is held to whatever the game accepts.
        const bool taken = !given || Quenmark::DLC::VersionControl::IsVersionText(version);
        EXPECT_EQ(buildDlcPack(options, error), taken) << error;
        // A refused version must leave no version file behind.
        EXPECT_EQ(fs::exists(out / "Android/version.txt"), taken);
        if (taken && given) {
            const std::vector<std::uint8_t> written = readAll(out / "Android/version.txt");
            EXPECT_EQ(std::string(written.begin(), written.end()), version);
        }
    }
}

}  // namespace
