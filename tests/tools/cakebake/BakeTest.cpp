/*
 * Bakes the whole content once into a temporary folder, then tests that output from several sides:
 * as raw files, as tables read through the game's own classes, and as levels started in a world.
 * The expected values come from the recipes that readContent gives, so the tests compare what was
 * asked for with what the game finds. Levels pass through playLevel, which starts one and hands it
 * to checkStartedLevel while its world is alive. The resource root and cache are static, so SetUp
 * points them at the baked folder again before each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

#include "engine/assets/AssetArchive.h"
#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"
#include "engine/assets/TextAsset.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "engine/store/TempFolder.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/UiArt.h"
#include "engine/ui/UiComponents.h"
#include "game/cake/LevelHooks.h"
#include "game/cake/MorfMesh.h"
#include "game/cake/PhaseController_Flattening.h"
#include "game/cake/PhaseController_Icing.h"
#include "game/cake/PhaseManager.h"
#include "game/decoration/DrippiesController.h"
#include "game/decoration/DrippingPoint.h"
#include "game/decoration/ToolSoundClips.h"
#include "game/flow/AreaDefinition.h"
#include "game/flow/CSVReader.h"
#include "tools/cakebake/Bake.h"
#include "tools/cakebake/Catalogue.h"
#include "tools/cakebake/OutputTree.h"
#include "tools/cakebake/Recipe.h"
#include "tools/dlcpack/DlcPack.h"

namespace fs = std::filesystem;
using namespace cakebake;

namespace {

// Maps each file's path relative to the root, with forward slashes, to its bytes, so that trees
// under different roots can be compared entry by entry.
std::map<std::string, std::string> filesBelow(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        // Binary mode keeps the bytes as they are on disk; text mode may translate line ends on
        // some platforms.
        std::ifstream in(e.path(), std::ios::binary);
        files[fs::relative(e.path(), root).generic_string()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

// The running level's data folder, as the level flow reports it.
class DataFolderHooks : public LevelHooks {
public:
    std::string folder;
    std::string dataFolder() const override { return folder; }
};

// A layer counts two phases, or one if it is pre-iced, plus one for a drop. Layers above the first
// add the drop, and the first does so only with dropFirst. A pre-iced first layer without a drop
// and a plain second one give 1 + (2 + 1) = 4.
int expectedPhases(const LevelRecipe& level) {
    int n = 0;
    for (size_t k = 0; k < level.layers.size(); ++k)
        n += (level.layers[k].preIced ? 1 : 2) + (k > 0 || level.dropFirst ? 1 : 0);
    return n;
}

// What a started level relies on: the phase list, targets for every layer to score against, and
// baked cream where the first layer is pre-iced.
void checkStartedLevel(const engine::GameObject* root, const LevelRecipe& recipe) {
    // A failed ASSERT returns from this function only, which is why it returns void; the caller
    // still goes on to clean up.
    ASSERT_TRUE(root && PhaseManager::instance) << "level " << recipe.number;
    EXPECT_EQ(PhaseManager::gamePhaseCounts(), expectedPhases(recipe)) << "level " << recipe.number;
    EXPECT_EQ(PhaseManager::currentPhaseIndex, 0);
    const auto icings = root->getComponentsInChildren<PhaseController_Icing>(true);
    // One icing controller for each layer, pre-iced layers included, although those count one
    // phase less.
    EXPECT_EQ(icings.size(), recipe.layers.size());
    for (const PhaseController_Icing* icing : icings) {
        const auto* cream =
            icing->targetChoppedMesh ? icing->targetChoppedMesh->gameObject()->getComponent<engine::MeshRenderer>() : nullptr;
        ASSERT_TRUE(cream && cream->mesh) << "level " << recipe.number;
        ASSERT_TRUE(icing->vcolorTargets().has_value()) << "level " << recipe.number << " " << icing->name();
        // One target per cream vertex: the two lists are matched by index, so their sizes must
        // agree.
        EXPECT_EQ(icing->vcolorTargets()->size(), cream->mesh->vertices.size());
    }
    // Drip points sit on the rim of their layer's smoothed cream, each with cream below it to run down.
    int drips = 0;
    for (const LayerRecipe& l : recipe.layers) drips += l.drips;
    int points = 0;
    for (const DrippiesController* c : root->getComponentsInChildren<DrippiesController>(true))
        for (const auto& p : c->points) {
            ASSERT_TRUE(p) << "level " << recipe.number;
            EXPECT_GT(p->maxRange, 0.0f);
            EXPECT_GT(p->target_T, 0.0f) << "the drop-from level is above the point";
            int inRange = 0;
            for (int v : p->registeredVertexArray) {
                // Only x and z enter the distance, so a vertex counts by how close it lies seen
                // from above, whatever its height below the point.
                const engine::Vec3 d = dripMeshVertices(*p->cmesh)[static_cast<size_t>(v)] - p->position;
                inRange += std::hypot(d.x, d.z) < p->maxRange;
            }
            EXPECT_GT(inRange, 20) << "level " << recipe.number << " " << p->name();
            ++points;
        }
    // The loop above passes trivially when there are no points, so the total is held against the
    // drips the recipe asks for.
    EXPECT_EQ(points, drips) << "level " << recipe.number;
    // The drop is tested first because it decides the opening phase even when the first layer is
    // pre-iced. A level with neither has no opening check here.
    if (recipe.dropFirst) {
        EXPECT_EQ(PhaseManager::phase(), GamePhase::DropPatty) << "level " << recipe.number << " opens with a drop";
    } else if (recipe.layers.front().preIced) {
        auto* smoothing = dynamic_cast<PhaseController_Flattening*>(PhaseManager::CurrentPhaseController());
        ASSERT_TRUE(smoothing) << "a pre-iced cake starts smoothing, level " << recipe.number;
        int baked = 0;
        // The list can hold empty slots, so only the filled ones are counted: one baked mesh for
        // each colour of the first layer.
        for (const auto& m : smoothing->meshList) baked += m ? 1 : 0;
        EXPECT_EQ(baked, static_cast<int>(recipe.layers.front().colours.size())) << "level " << recipe.number;
    }
}

// Instantiates the level as the running level would and plays a few frames. Returns the warning and
// error lines.
std::vector<std::string> playLevel(const engine::Template& level, const LevelRecipe& recipe, const std::string& dataFolder) {
    // Lives outside the inner block so that it outlasts the world, whose objects may ask it for
    // the data folder.
    DataFolderHooks hooks;
    hooks.folder = dataFolder;
    // Installed before the level is instantiated, so the folder is already known when its objects
    // start up.
    LevelHooks::install(&hooks);
    engine::Time::reset();
    engine::Time::useVirtualClock(true);
    std::vector<std::string> problems;
    {
        // Declared before the world, so it is already listening when the world is built.
        engine::Log::Capture log;
        engine::World world;
        const engine::GameObject* root = level.instantiate(world);
        for (int i = 0; i < 3; ++i) world.tick(1.0f / 60.0f);
        // Gathered before the checks below, so the returned lines are those of loading the level
        // and its three frames alone.
        for (const engine::LogEntry& e : log.entries())
            if (e.level != engine::LogLevel::Info) problems.push_back(e.message);
        // Must run inside this block: the root and the phase manager belong to a world that ends
        // with it.
        checkStartedLevel(root, recipe);
    }
    // The installed pointer refers to a local object, so it has to be withdrawn before this
    // function returns.
    LevelHooks::install(nullptr);
    return problems;
}

}  // namespace

// Shares one bake between all its tests. The results sit in static members because the suite's
// set-up runs once, before any test object exists.
class BakedContent : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new TempFolder;
        options_ = BakeOptions{FROSTING_CONTENT_DIR, *folder_ / "resources", *folder_ / "dlc-levels", *folder_ / "report.txt"};
        BakeSummary summary;
        // The outcome is stored, not asserted here; SetUp asserts it, so each test fails with the
        // stored error text if the bake or the reading went wrong.
        baked_ = bake(options_, summary, error_);
        content_ = readContent(FROSTING_CONTENT_DIR, error_);
    }
    static void TearDownTestSuite() {
        // The cache is dropped before the folder its assets were loaded from is deleted.
        engine::Resources::clearCache();
        delete folder_;
    }
    void SetUp() override {
        ASSERT_TRUE(baked_) << error_;
        ASSERT_TRUE(content_) << error_;
        // Drops what an earlier test loaded, perhaps from another root: the archive test leaves
        // the root on an empty folder.
        engine::Resources::clearCache();
        engine::Resources::setRoot(options_.resources);
    }

    // Flattens the areas of one sort into a list in content order. The pointers lead into
    // content_, which stays for the whole suite.
    static std::vector<const LevelRecipe*> levels(bool downloadable) {
        std::vector<const LevelRecipe*> out;
        for (const AreaRecipe& a : content_->areas)
            if (a.downloadable == downloadable)
                for (const LevelRecipe& l : a.levels) out.push_back(&l);
        return out;
    }

    // A pointer, so that the folder is made and removed by the suite's set-up and tear-down and
    // not at program start and exit.
    static inline TempFolder* folder_ = nullptr;
    static inline BakeOptions options_;
    static inline bool baked_ = false;
    static inline std::string error_;
    static inline std::optional<Content> content_;
};

TEST_F(BakedContent, TwoBakesGiveTheSameBytes) {
    // The second bake goes to sibling folders, so neither tree contains the other when they are
    // listed.
    const BakeOptions again{FROSTING_CONTENT_DIR, *folder_ / "again", *folder_ / "again-dlc", {}};
    BakeSummary summary;
    std::string error;
    ASSERT_TRUE(bake(again, summary, error)) << error;
    for (const auto& [first, second] : {std::pair{options_.resources, again.resources}, {options_.downloadable, again.downloadable}}) {
        const auto a = filesBelow(first), b = filesBelow(second);
        // Equal counts, together with every path of the first tree being found in the second,
        // prove that both hold the same set of files.
        ASSERT_EQ(a.size(), b.size());
        for (const auto& [path, bytes] : a) {
            auto it = b.find(path);
            ASSERT_NE(it, b.end()) << path;
            // Compared inside EXPECT_TRUE so that a difference prints the path and not the
            // contents of two binary files.
            EXPECT_TRUE(it->second == bytes) << path << " differs";
        }
    }
    EXPECT_EQ(summary.levels, 100);
    EXPECT_EQ(summary.downloadableLevels, 100);
}

// The game loads what the generator painted and synthesised, so it must be the art as drawn in code and
// sound it need not resample.
TEST_F(BakedContent, ContentReportHasEveryLevelsColourContrast) {
    std::ifstream in(options_.report);
    int levelLines = 0;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') ++levelLines;
    EXPECT_EQ(levelLines, static_cast<int>(levels(false).size() + levels(true).size()));
}

TEST_F(BakedContent, UiArtIsBakedAsPaintedAndToolSoundsAtTheMixersRate) {
    engine::registerUiComponents();
    for (const std::string& name : engine::UiArt::names()) {
        const auto baked = engine::Resources::load<engine::Sprite>(std::string(engine::UiArt::kFolder) + name);
        ASSERT_TRUE(baked && baked->texture) << name;
        const auto painted = engine::UiArt::paint(name);
        EXPECT_EQ(baked->border, painted->border) << name;
        EXPECT_EQ(baked->pixelsPerUnit, painted->pixelsPerUnit) << name;
        // The sizes must match before memcmp, which reads as many bytes as the painted image has.
        ASSERT_EQ(baked->texture->pixels().size(), painted->texture->pixels().size()) << name;
        EXPECT_EQ(std::memcmp(baked->texture->pixels().data(), painted->texture->pixels().data(),
                              painted->texture->pixels().size() * sizeof(engine::Rgba8)),
                  0)
            << name;
    }
    for (std::string_view clip : TOOL_SOUND_CLIPS) {
        std::ifstream in(options_.resources / (std::string(clip) + ".wav"), std::ios::binary);
        std::vector<unsigned char> header(28);
        ASSERT_TRUE(in.read(reinterpret_cast<char*>(header.data()), 28)) << clip;
        // In a plain WAV header the sample rate is the four bytes from offset 24, lowest byte
        // first. A rate of 44100 is stored as 44 AC 00 00 in hex, and 0x44 | 0xAC << 8 gives 44100
        // again.
        const unsigned rate = header[24] | header[25] << 8 | header[26] << 16 | header[27] << 24;
        EXPECT_EQ(rate, static_cast<unsigned>(engine::AudioClip::kSampleRate)) << clip;
    }
}

TEST_F(BakedContent, TablesHoldTenAreasOfTenLevelsWithRisingRequirements) {
    const std::vector<CSVRow> areaRows = CSVReader::ReadFromResource("Levels/Areas", ',');
    ASSERT_EQ(areaRows.size(), 10u);
    // Sized once and never grown, because each AreaDefinition below is given the address of an
    // element.
    std::vector<AreaData> data(areaRows.size());
    for (size_t a = 0; a < areaRows.size(); ++a) {
        ASSERT_EQ(areaRows[a].fields.size(), 2u);
        // Field 0 of a row names the area's level table, and field 1 is the number of stars needed
        // to enter it.
        data[a].starToEnter = std::stoi(areaRows[a].fields[1]);
        data[a].sequenceAndVariantData_CSV.push_back(engine::Resources::load<engine::TextAsset>(areaRows[a].fields[0]));
        ASSERT_TRUE(data[a].sequenceAndVariantData_CSV[0]) << areaRows[a].fields[0];
    }
    const std::vector<const LevelRecipe*> recipes = levels(false);
    // Runs on across the areas, so the n-th level of the tables is matched with the n-th recipe. A
    // table with too many levels makes at() throw, and too few leave the count short at the end.
    size_t next = 0;
    for (size_t a = 0; a < data.size(); ++a) {
        const AreaDefinition area(&data[a], static_cast<int>(a), 0);
        ASSERT_EQ(area.levelCount(), 10) << "area " << a + 1;
        if (a == 0) {
            EXPECT_EQ(area.starToEnter, 0) << "the first area is open at once";
        } else {
            EXPECT_GT(area.starToEnter, data[a - 1].starToEnter) << "area " << a + 1;
        }
        // About two stars per earlier level: reachable, yet asking for more than one star a level.
        EXPECT_LE(area.starToEnter, 2 * 10 * static_cast<int>(a));
        if (a > 0) {
            EXPECT_GT(area.starToEnter, 10 * static_cast<int>(a)) << "area " << a + 1;
        }
        for (const LevelDefinition& d : area.levelDefinitions) {
            const LevelRecipe& recipe = *recipes.at(next++);
            EXPECT_EQ(d.title, recipe.title);
            EXPECT_EQ(d.worldAvgTimeText, std::to_string(recipe.worldAvgSeconds));
            // A single iced layer is enough to make the whole level "ice & smooth".
            EXPECT_EQ(d.GetGamePlayType(), recipe.anyIced() ? "ice & smooth" : "smooth") << d.resourcePath;
            EXPECT_EQ(d.GetLayerCount(), static_cast<int>(recipe.layers.size())) << d.resourcePath;
            EXPECT_TRUE(engine::Resources::exists(d.resourcePath, engine::AssetType::Template)) << d.resourcePath;
        }
    }
    EXPECT_EQ(next, recipes.size());
}

// The game lists the downloadable areas from these tables before anything is downloaded; a level's data
// folder in its table is where its archive keeps the baked data of pre-iced layers.
TEST_F(BakedContent, DownloadableAreasShipTheirTablesAndFollowTheBuiltInRequirements) {
    const std::vector<CSVRow> rows = CSVReader::ReadFromResource("Levels/Downloadable Areas", ',');
    ASSERT_EQ(rows.size(), 10u);
    // Starts from the last built-in area's requirement, so the first downloadable area must
    // already ask for more than that.
    int before = std::stoi(CSVReader::ReadFromResource("Levels/Areas", ',').back().fields.at(1));
    std::vector<LevelSlot> slots;
    for (const AreaRecipe& a : content_->areas)
        if (a.downloadable)
            for (const LevelSlot& slot : slotsOf(a)) slots.push_back(slot);
    size_t next = 0;
    for (size_t a = 0; a < rows.size(); ++a) {
        AreaData data;
        data.starToEnter = std::stoi(rows[a].fields.at(1));
        data.sequenceAndVariantData_CSV.push_back(engine::Resources::load<engine::TextAsset>(rows[a].fields[0]));
        ASSERT_TRUE(data.sequenceAndVariantData_CSV[0]) << rows[a].fields[0];
        EXPECT_GT(data.starToEnter, before) << rows[a].fields[0];
        before = data.starToEnter;
        // Area numbers continue after the ten built-in ones, so the first downloadable area has
        // index 10.
        const AreaDefinition area(&data, static_cast<int>(10 + a), 0);
        ASSERT_EQ(area.levelCount(), 10);
        for (const LevelDefinition& d : area.levelDefinitions) {
            const LevelSlot& slot = slots.at(next++);
            EXPECT_EQ(d.title, slot.recipe->title);
            EXPECT_EQ(d.resourcePath_dataFolder, slot.dataFolder());
            // The tables ship with the game but the templates must not: a template found here
            // would mean a downloadable level had ended up among the built-in resources.
            EXPECT_FALSE(engine::Resources::exists(d.resourcePath, engine::AssetType::Template)) << "downloaded only";
        }
    }
    EXPECT_EQ(next, 100u);
}

TEST_F(BakedContent, EveryLevelLoadsAndStartsWithoutErrorLines) {
    const std::vector<CSVRow> areaRows = CSVReader::ReadFromResource("Levels/Areas", ',');
    const std::vector<const LevelRecipe*> recipes = levels(false);
    size_t next = 0;
    for (size_t a = 0; a < areaRows.size(); ++a) {
        AreaData data;
        data.sequenceAndVariantData_CSV.push_back(engine::Resources::load<engine::TextAsset>(areaRows[a].fields[0]));
        const AreaDefinition area(&data, static_cast<int>(a), 0);
        for (const LevelDefinition& d : area.levelDefinitions) {
            const LevelRecipe& recipe = *recipes.at(next++);
            std::shared_ptr<engine::Template> level;
            {
                // Loading has its own capture, in a block that closes before playLevel opens
                // another, so load problems and play problems are reported apart.
                engine::Log::Capture log;
                level = engine::Resources::load<engine::Template>(d.resourcePath);
                EXPECT_EQ(log.count(engine::LogLevel::Error) + log.count(engine::LogLevel::Warning), 0) << d.resourcePath;
            }
            ASSERT_TRUE(level) << d.resourcePath;
            // Compared with an empty list instead of tested with empty(), so that a failure prints
            // the offending lines.
            EXPECT_EQ(playLevel(*level, recipe, d.resourcePath_dataFolder), std::vector<std::string>{}) << d.resourcePath;
        }
    }
    EXPECT_EQ(next, 100u);
}

TEST_F(BakedContent, DownloadableLevelsPackAndPlayFromTheirArchivesAlone) {
    DlcPackOptions pack;
    pack.input = options_.downloadable;
    pack.output = *folder_ / "server";
    std::string error;
    ASSERT_TRUE(buildDlcPack(pack, error)) << error;
    // Nothing from the game's own resources: the archives must carry everything.
    const TempFolder empty;
    engine::Resources::setRoot(empty.path());
    const fs::path server = pack.output / "Android";
    auto shared = engine::AssetArchive::open(server / "shared.gpkg");
    ASSERT_TRUE(shared);
    // Stays mounted for the whole loop, while each level's own archive comes and goes.
    engine::Resources::mount(shared);
    int played = 0;
    for (const AreaRecipe& area : content_->areas) {
        if (!area.downloadable) continue;
        for (const LevelSlot& slot : slotsOf(area)) {
        const LevelRecipe* recipe = slot.recipe;
        const std::string name = "Level " + std::to_string(recipe->number);
        // The archive name follows the level's number, so level 101, for instance, is looked for
        // in level+101.gpkg.
        auto archive = engine::AssetArchive::open(server / ("level+" + std::to_string(recipe->number) + ".gpkg"));
        ASSERT_TRUE(archive) << name;
        engine::Resources::mount(archive);  // the baked data of pre-iced layers loads by resource path
        auto level = archive->loadTemplate(name);
        ASSERT_TRUE(level) << name;
        EXPECT_EQ(playLevel(*level, *recipe, slot.dataFolder()), std::vector<std::string>{}) << name;
        // Unmounted and uncached before the next level, so no level can pass by using what only an
        // earlier archive carried.
        engine::Resources::unmount(archive.get());
        engine::Resources::clearCache();
        ++played;
        }
    }
    engine::Resources::unmount(shared.get());
    engine::AssetArchive::unloadAll();
    // Without the count, a content list with no downloadable areas would pass with nothing played.
    EXPECT_EQ(played, 100);
}
