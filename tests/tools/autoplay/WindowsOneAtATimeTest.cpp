// Levels 1 to 7 of the built-in content played by the bot with an interstitial after every level from
// the fourth on: the ad, the rating question and the next level come one after another, never two
// windows at once, and each level begins in view with its title.
#include "engine/sdk/SdkFixture.h"

#include <string>

#include "engine/assets/Resources.h"
#include "engine/core/Input.h"
#include "engine/ui/ModalWindow.h"
#include "game/flow/InLevelCanvasManager.h"
#include "game/flow/LevelPrefabManager.h"
#include "game/flow/PopLine.h"
#include "game/scenes/GameComponents.h"
#include "game/scenes/Scenes.h"
#include "tools/autoplay/Autoplay.h"

namespace {

// Sets up the built-in resources and the ad settings for a full run. The base fixture supplies the
// world, the config and tick().
class WindowsOneAtATimeTest : public SdkFixture {
protected:
    void SetUp() override {
        SdkFixture::SetUp();
        registerGameComponents();
        engine::Input::reset();
        engine::Resources::clearCache();
        engine::Resources::setRoot(FROSTING_RESOURCES);
        // The config is filled in here because the test calls installSdks() after SetUp.
        config.consentRegion = "other";
        config.initDelaySeconds = 0.1f;
        config.remoteVariables = {{"first_ad", "3"}, {"ad_frequency", "0"}};
    }
    // The resource root and cache are static, so they are put back for tests that run later in the
    // same process.
    void TearDown() override {
        SdkFixture::TearDown();
        engine::Resources::clearCache();
        engine::Resources::setRoot("");
    }
};

TEST_F(WindowsOneAtATimeTest, AdsRatingAndTheNextLevelComeOneAtATime) {
    installSdks();
    registerScenes(*world, SceneSettings{});
    world->loadSceneNow(0);
    Autoplay bot(1, 7);
    bot.attach(*world);

    int mostWindows = 0, interstitials = 0, ratings = 0;
    // Last frame's state of each window. Comparing it with this frame's counts a window once when
    // it appears, however many frames it stays up.
    bool adWasUp = false, ratingWasUp = false;
    const LevelPrefabManager* level = nullptr;
    std::vector<std::string> startsUnderAWindow, startsWithoutTitle;
    // The bound of 43,200 frames stops a bot that gets stuck; the loop then ends and the assertion
    // on finished() fails instead of the test hanging.
    for (int frame = 0; frame < 60 * 60 * 12 && !bot.finished(); ++frame) {
        engine::Input::beginFrame();
        tick();
        const auto windows = world->findObjectsOfType<engine::ModalWindow>();
        // Counted on every frame, since two windows might overlap for a single frame only.
        mostWindows = std::max(mostWindows, static_cast<int>(windows.size()));
        const bool adUp = world->find("HouseAdCanvas") != nullptr;
        const bool ratingUp = world->find("RatingWindow") != nullptr;
        interstitials += adUp && !adWasUp ? 1 : 0;
        ratings += ratingUp && !ratingWasUp ? 1 : 0;
        adWasUp = adUp;
        ratingWasUp = ratingUp;

        const LevelPrefabManager* current = LevelPrefabManager::currentLevel();
        // Runs on the first frame a level is seen, which is the moment it must have no window over
        // it and its own title showing.
        if (current && current != level) {
            const std::string name = std::to_string(current->cumulitiveLevelNo);
            if (!windows.empty()) startsUnderAWindow.push_back(name);
            const PopLine* title = current->canvMan() ? current->canvMan()->levelTitleLine.get() : nullptr;
            if (!title || !title->showing() || title->text() != current->levelDefinition().title)
                startsWithoutTitle.push_back(name);
        }
        // Assigned on every frame, null included, so a level that follows a gap is checked even if
        // it lands at the address of the one before.
        level = current;
    }
    ASSERT_TRUE(bot.finished());
    EXPECT_EQ(bot.levelsCompleted(), 7);
    // Exactly one, not at most one: zero would mean that no window was ever seen and the test had
    // shown nothing.
    EXPECT_EQ(mostWindows, 1);
    EXPECT_GE(interstitials, 3) << "after levels 4, 5 and 6";
    EXPECT_EQ(ratings, 1);
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(startsUnderAWindow.empty()) << "level " << startsUnderAWindow.front();
    EXPECT_TRUE(startsWithoutTitle.empty()) << "level " << startsWithoutTitle.front();
}

}  // namespace
