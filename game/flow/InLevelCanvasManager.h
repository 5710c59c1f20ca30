#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Button;
class Text;
}  // namespace engine
class LevelPrefabManager;
class PopLine;
class SuccessBoxController;

// The in-level canvas: level name, the restart / levels / next buttons, star icons, and the failure,
// success, minimised and rating windows.
class InLevelCanvasManager : public engine::Component {
public:
    const char* typeName() const override { return "InLevelCanvasManager"; }

    engine::Ref<SuccessBoxController> successController;
    engine::Ref<engine::GameObject> failureObj;
    std::vector<engine::Ref<engine::GameObject>> stars;
    engine::Ref<engine::Button> restartButton, restartButtonExt;
    engine::Ref<engine::Button> levelsButton, levelsButtonExt;
    engine::Ref<engine::GameObject> ratingwindow;
    engine::Ref<engine::Button> giveRating, skipRating;
    engine::Ref<engine::Button> miniModMinimizeButton, miniModNextButton;
    engine::Ref<engine::GameObject> miniModInitialPart, miniModLaterPart;
    engine::Ref<engine::Text> levelNameText;
    // The level's own title ("Sweet Start"), shown for a moment as the level begins.
    engine::Ref<PopLine> levelTitleLine;

    void LevelStart(LevelPrefabManager* levelObj);
    void SetStars(int starCount);
    void LoadFail();
    void LoadSucces(const std::string& infoString, std::function<void()> onMiniAction);
    // Takes the failure, success and minimised views away: the player has moved on.
    void CloseResults();
    // Opens the rating window, or, while an interstitial is on screen, as soon as it has gone. While the
    // window is open the level waits: game time stands still and the window's shade takes every touch.
    void LoadRatingWindow();
    bool ratingWindowOpen() const;
    bool ratingWindowWaiting() const { return ratingWaiting_; }
    void OnMini();

protected:
    void update() override;
    void onDestroy() override;

private:
    void openRatingWindow();
    void closeRatingWindow();

    engine::Ref<LevelPrefabManager> levelObject;
    std::function<void()> onMiniAction_;
    bool ratingWaiting_ = false;
    bool holdingTime_ = false;
    float heldTimeScale_ = 1.0f;
};
