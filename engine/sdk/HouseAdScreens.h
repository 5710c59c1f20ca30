#pragma once
#include <functional>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "engine/sdk/AdMediation.h"

namespace engine {
class Text;
}

namespace engine::sdk {

// What the house ads look like: a full-screen card with a countdown and a close button, and the banner
// strip. Built with the engine's UI under the stand-in's scene object, on first use.
class HouseAdScreens {
public:
    // The close button's object name, for scripted taps.
    static constexpr const char* kCloseButtonName = "HouseAdClose";

    void openCard(GameObject* parent, const std::string& headline, bool rewarded);
    // Seconds left before the close button shows; 0 shows it.
    void setCountdown(int secondsLeft);
    void closeCard();

    void showBanner(GameObject* parent, BannerPosition position, const Color& background);
    void hideBanner();

    std::function<void()> onClosePressed;

private:
    void buildCard(GameObject* parent);
    void buildBanner(GameObject* parent);

    Ref<GameObject> card_, closeButton_, countdownBadge_, banner_, bannerStrip_;
    Ref<Text> headline_, countdown_, rewardNote_;
    bool rewarded_ = false;
};

}  // namespace engine::sdk
