// Smoothing that a person can finish: a hand that strokes up and down the cake as the screen shows it, at
// Speed x1, reading nothing of the cream, ends every smoothing phase of levels 1 to 10 (one and two
// layers, piped and pre-iced cakes) in the time a person would give it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "e2e/RunGame.h"

TEST(EndToEnd, ASweepOfTheVisibleCreamEndsEverySmoothingPhase) {
    e2e::TempDir dir("hand");
    const std::filesystem::path report = dir.path / "report.json";
    ASSERT_EQ(e2e::runGame({"--headless", "--seed", "3", "--data-dir", (dir.path / "data").string(), "--autoplay",
                            "1-10", "--player", "hand", "--seconds", "1500", "--report", report.string()}),
              0);
    std::ifstream in(report);
    const nlohmann::json played = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(played.is_object());
    ASSERT_EQ(played["levels"].size(), 10u);
    for (const auto& level : played["levels"]) EXPECT_TRUE(level["completed"].get<bool>()) << level.dump();
    int smoothing = 0;
    for (const auto& phase : played["bot"]["phases"]) {
        if (phase["kind"] != "smoothing") continue;
        ++smoothing;
        EXPECT_LT(phase["seconds"].get<float>(), 30.0f) << "game seconds at Speed x1: " << phase.dump();
    }
    EXPECT_EQ(smoothing, 11);
}
