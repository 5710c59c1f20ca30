#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "e2e/RunGame.h"

// The tool is sub-stepped between frames, so the bot's cream on level 1 scores the same at 15 frames a
// second as at 60 (without it, 15 frames a second fell from three stars to one).
TEST(EndToEnd, LevelOneScoresTheSameAtFifteenAndSixtyFramesASecond) {
    e2e::TempDir dir("framerate");
    double match[2] = {0.0, 0.0};
    const char* frameTimes[2] = {"0.0166667", "0.0666667"};
    for (int i = 0; i < 2; ++i) {
        const std::string name = std::to_string(i);
        const std::filesystem::path report = dir.path / (name + ".json");
        ASSERT_EQ(e2e::runGame({"--headless", "--seed", "7", "--data-dir", (dir.path / name).string(), "--autoplay",
                                "1-1", "--fixed-dt", frameTimes[i], "--seconds", "600", "--report", report.string()}),
                  0);
        std::ifstream in(report);
        const nlohmann::json played = nlohmann::json::parse(in, nullptr, false);
        ASSERT_TRUE(played.is_object());
        ASSERT_EQ(played["levels"].size(), 1u) << played.dump(2);
        EXPECT_EQ(played["levels"][0]["stars"].get<int>(), 3) << "at " << frameTimes[i] << " s a frame";
        match[i] = played["levels"][0]["match"].get<double>();
    }
    EXPECT_NEAR(match[1], match[0], 0.02);
}
