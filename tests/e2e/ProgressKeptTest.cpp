/*
 * Starts the game binary as a child process and judges it by its exit code and by the JSON report
 * it writes. Each test makes its own temporary folder, runs the game there with a chosen set of
 * flags, then reads the report back for levels, stars, render figures or error lines. Where two
 * runs are compared, they get the same data directory, which carries the saved state from one
 * process to the next. One test also reads a screenshot back as pixels, and another prepares the
 * preference store before the game starts.
 */
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "e2e/RunGame.h"
#include "engine/assets/Texture.h"
#include "engine/store/PreferenceStore.h"

namespace {

namespace fs = std::filesystem;

// Parsing runs with exceptions switched off, so an absent, empty or malformed file gives a
// discarded value instead of a throw. That value is not an object, which is what the is_object()
// checks after a call rely on.
nlohmann::json readReport(const fs::path& file) {
    std::ifstream in(file);
    return nlohmann::json::parse(in, nullptr, false);
}

}  // namespace

TEST(EndToEnd, TheBotPlaysThreeLevelsThenProgressIsKeptAfterARestart) {
    e2e::TempDir dir;
    const std::string data = (dir.path / "data").string();
    const fs::path first = dir.path / "first.json", second = dir.path / "second.json";

    // runGame returns -1 when the process cannot be spawned or ends by a signal, so comparing with
    // 0 also catches a crash.
    ASSERT_EQ(e2e::runGame({"--headless", "--seed", "7", "--data-dir", data, "--autoplay", "1-3", "--seconds", "1200",
                       "--report", first.string()}),
              0);
    const nlohmann::json played = readReport(first);
    ASSERT_TRUE(played.is_object());
    // The count is asserted, not merely expected, because index 2 is read further down.
    ASSERT_EQ(played["levels"].size(), 3u) << played.dump(2);
    for (const auto& level : played["levels"]) {
        EXPECT_TRUE(level["completed"].get<bool>());
        EXPECT_GE(level["stars"].get<int>(), 2);
    }
    EXPECT_EQ(played["levels"][2]["number"].get<int>(), 3) << "each next level followed the last";
    const int stars = played["progress"]["totalStars"].get<int>();
    // Three levels with at least two stars each give 3 * 2 = 6 as the lowest total.
    EXPECT_GE(stars, 6);
    EXPECT_FALSE(played.contains("render")) << "nothing is drawn headless";

    // This run has no --autoplay, so the stars it reports have to come from the data directory the
    // first run filled.
    ASSERT_EQ(e2e::runGame({"--headless", "--data-dir", data, "--seconds", "6", "--report", second.string()}), 0);
    const nlohmann::json resumed = readReport(second);
    EXPECT_EQ(resumed["progress"]["totalStars"].get<int>(), stars) << "stars survive the restart";
    EXPECT_EQ(resumed["progress"]["lastLevel"].get<int>(), played["progress"]["lastLevel"].get<int>());
    // The third level has "number" 3, while lastLevel 3 stands for the fourth level, so lastLevel
    // counts from zero.
    EXPECT_EQ(resumed["progress"]["lastLevel"].get<int>(), 3) << "the fourth level is the next to play";
}

TEST(EndToEnd, AnOffscreenFrameOfLevelOneDuringPipingShowsTheCake) {
    e2e::TempDir dir;
    const fs::path shot = dir.path / "piping.png", report = dir.path / "report.json";
    // The screenshot argument joins the path and the moment with an @. The 6.5 has to stay below
    // the 7 given to --seconds, or the run would be over before the picture is due.
    ASSERT_EQ(e2e::runGame({"--offscreen", "--seed", "3", "--fixed-dt", "0.0333", "--data-dir", (dir.path / "data").string(),
                            "--autoplay", "1-1", "--seconds", "7", "--screenshot", shot.string() + "@6.5", "--report",
                            report.string()}),
              0);
    // The parsed value is not const here, so a report object without "render" yields null and the
    // next assertion stops the test before numbers are read.
    const nlohmann::json render = readReport(report)["render"];
    ASSERT_TRUE(render.is_object());
    EXPECT_GT(render["drawCallsMax"].get<int>(), 3);
    EXPECT_GT(render["drawCallsMean"].get<double>(), 1.0);
    EXPECT_LE(render["drawCallsMean"].get<double>(), render["drawCallsMax"].get<double>());
    EXPECT_GT(render["uploadKBMax"].get<double>(), 10.0) << "the level's meshes go up once";
    auto picture = engine::Texture::loadPng(shot);
    ASSERT_TRUE(picture);
    // A blank or uniform frame has a handful of colours; the cake, its cream and the UI have many.
    std::set<std::tuple<int, int, int>> colours;
    // One pixel in each 6 by 6 block is looked at, which keeps the loop short and still covers the
    // whole picture.
    int warm = 0;
    for (int y = 0; y < picture->height(); y += 6)
        for (int x = 0; x < picture->width(); x += 6) {
            const engine::Color c = picture->getPixel(x, y);
            // Scaling by 31 and cutting off the fraction leaves 32 steps per channel, so
            // near-equal shades merge: 0.50 and 0.51 both become 15.
            colours.insert({static_cast<int>(c.r * 31), static_cast<int>(c.g * 31), static_cast<int>(c.b * 31)});
            // A colour such as (0.9, 0.7, 0.5) counts as warm. A grey such as (0.5, 0.5, 0.5) does
            // not, since red must lead blue by more than 0.1.
            if (c.r > c.b + 0.1f && c.g > c.b) ++warm;  // the sponge and the board
        }
    EXPECT_GT(colours.size(), 60u);
    // 200 samples on the 6-pixel grid stand for about 200 * 36 = 7200 pixels.
    EXPECT_GT(warm, 200) << "the middle of the frame should be cake, not backdrop";
}

TEST(EndToEnd, StartUpProblemsAreNamedNotHidden) {
    e2e::TempDir dir("startup");
    // No resources: a clear stop, not an empty selection screen.
    fs::create_directories(dir.path / "empty");
    // A folder that does not exist and one that holds nothing must both end with exit code 2.
    for (const fs::path& resources : {dir.path / "missing", dir.path / "empty"})
        EXPECT_EQ(e2e::runGame({"--headless", "--data-dir", (dir.path / "data").string(), "--resources", resources.string(),
                           "--frames", "2"}),
                  2)
            << resources;

    // A store that cannot be opened at all shows in the report, and the game still runs.
    const fs::path data = dir.path / "locked-data", report = dir.path / "report.json";
    // A directory with the database's name takes its place, and SQLite cannot open a directory as
    // a database file.
    fs::create_directories(data / "prefs.sqlite");
    ASSERT_EQ(e2e::runGame({"--headless", "--data-dir", data.string(), "--frames", "5", "--report", report.string()}), 0);
    const nlohmann::json result = readReport(report);
    ASSERT_TRUE(result.is_object());
    ASSERT_FALSE(result["errors"].empty());
    EXPECT_NE(result["errors"][0].get<std::string>().find("Preference store"), std::string::npos) << result.dump(2);
}

TEST(EndToEnd, TheMonkeyFindsNoErrorLines) {
    e2e::TempDir dir("monkey");
    const fs::path report = dir.path / "monkey.json";
    // A plain expectation lets the test go on after a bad exit code, so the error lines in the
    // report are still printed.
    EXPECT_EQ(e2e::runGame({"--headless", "--data-dir", (dir.path / "data").string(), "--monkey", "5", "--seconds", "400",
                       "--report", report.string()}),
              0);
    const nlohmann::json result = readReport(report);
    ASSERT_TRUE(result.is_object());
    EXPECT_TRUE(result["errors"].empty()) << result["errors"].dump(2);
}

// The build's content server folder, read through a file address (the default): level 101 is fetched with
// the shared archive its targets come from, waited for, played; the next start plays it again from the
// device with its tile in area 11, and fetches nothing.
TEST(EndToEnd, ADownloadedLevelIsFetchedWaitedForAndPlayedThenPlaysFromTheDevice) {
    e2e::TempDir dir("download");
    const fs::path data = dir.path / "data";
    fs::create_directories(data);
    {
        // The ten built-in areas done with three stars each.
        auto store = engine::PreferenceStore::open(data / "prefs.sqlite");
        // Area 0 gets UNLOCKED_PROGRSS_0 = 10 and stars_0_0 to stars_0_9 = 3, which makes 100 star
        // entries over the ten areas. The enclosing block ends before the game is started, so the
        // local store handle is gone by then.
        for (int a = 0; a < 10; ++a) {
            store->setInt("UNLOCKED_PROGRSS_" + std::to_string(a), 10);
            for (int l = 0; l < 10; ++l) store->setInt("stars_" + std::to_string(a) + "_" + std::to_string(l), 3);
        }
    }
    const fs::path first = dir.path / "first.json", second = dir.path / "second.json";
    ASSERT_EQ(e2e::runGame({"--headless", "--seed", "5", "--data-dir", data.string(), "--autoplay", "101-101", "--seconds",
                       "1200", "--report", first.string()}),
              0);
    const nlohmann::json fetched = readReport(first);
    ASSERT_EQ(fetched["levels"].size(), 1u) << fetched.dump(2);
    EXPECT_EQ(fetched["levels"][0]["number"].get<int>(), 101);
    // Areas count from zero with ten levels each: (101 - 1) / 10 = 10, the eleventh area.
    EXPECT_EQ(fetched["levels"][0]["area"].get<int>(), 10);
    EXPECT_TRUE(fetched["levels"][0]["completed"].get<bool>());
    EXPECT_GE(fetched["levels"][0]["stars"].get<int>(), 2);
    EXPECT_TRUE(fetched["errors"].empty()) << fetched["errors"].dump(2);
    const auto stored = fetched["dlc"]["storedLevels"].get<std::vector<int>>();
    // front() on an empty vector is undefined, so the test has to stop here if nothing was stored.
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored.front(), 101);
    EXPECT_TRUE(fs::exists(data / "DLC" / "shared.gpkg"));

    // The same data directory is passed again, so what the first run stored is there when this one
    // starts.
    ASSERT_EQ(e2e::runGame({"--headless", "--seed", "5", "--data-dir", data.string(), "--autoplay", "101-101", "--seconds",
                       "1200", "--report", second.string()}),
              0);
    const nlohmann::json replayed = readReport(second);
    ASSERT_EQ(replayed["levels"].size(), 1u) << replayed.dump(2);
    EXPECT_EQ(replayed["levels"][0]["number"].get<int>(), 101);
    EXPECT_TRUE(replayed["levels"][0]["completed"].get<bool>());
    EXPECT_TRUE(replayed["errors"].empty()) << replayed["errors"].dump(2);
}
