#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/sdk/AdMediation.h"
#include "engine/sdk/HouseAdScreens.h"
#include "engine/sdk/SdkConfig.h"
#include "engine/sdk/SdkPump.h"

namespace engine::sdk {

// The mediation stand-in: it initialises after a delay of real time, fills ads from the game's own
// house ads with the configured latency, fill and failure rates (drawn from engine::Random, so seeded
// runs repeat), draws them as full-screen cards and raises the events in the orders real networks use.
class HouseAdMediation final : public AdMediation {
public:
    // Seconds before an ad on screen can be closed.
    static constexpr float kCloseAfterSeconds = 3.0f;

    explicit HouseAdMediation(SdkConfig config);
    ~HouseAdMediation() override;

    void setSdkKey(const std::string& key) override;
    void initialize() override;
    bool isInitialized() const override { return initialized_; }
    void showMediationDebugger() override;
    void setHasUserConsent(bool consent) override;

    void loadInterstitial(const std::string& adUnitId) override;
    bool isInterstitialReady(const std::string& adUnitId) const override;
    void showInterstitial(const std::string& adUnitId) override;

    void loadRewardedAd(const std::string& adUnitId) override;
    bool isRewardedAdReady(const std::string& adUnitId) const override;
    void showRewardedAd(const std::string& adUnitId) override;

    void createBanner(const std::string& adUnitId, BannerPosition position) override;
    void setBannerBackgroundColor(const std::string& adUnitId, const Color& color) override;
    void showBanner(const std::string& adUnitId) override;
    void hideBanner(const std::string& adUnitId) override;

    std::string getRemoteVariable(const std::string& name, const std::string& defaultValue) const override;

    // What the stand-in was told, for tests and the ad test panel.
    const SdkConfig& config() const { return config_; }
    std::optional<bool> hasUserConsent() const { return consent_; }
    int bannerShowRequests() const { return bannerShowRequests_; }
    int bannerHideRequests() const { return bannerHideRequests_; }
    bool bannerVisible() const { return bannerVisible_; }
    int loadRequests() const { return loadRequests_; }
    bool adOnScreen() const { return onScreen_.has_value(); }
    // The close button, as the player presses it; false when no ad is open or its button is not shown yet.
    bool closeAd();

private:
    enum class Format { Interstitial, Rewarded };
    enum class UnitState { Idle, Loading, Ready };
    struct Unit {
        UnitState state = UnitState::Idle;
        float readyAt = 0;
    };
    // How the events of one show come out: the usual order, or one of the orders some networks use.
    enum class Order { Usual, LateDisplay, NoDisplay, LateReward, NoReward };
    struct OnScreen {
        Format format;
        std::string adUnitId;
        Order order;
        float openedAt;  // unscaled game time
        bool rewardSent = false;
    };

    void tick();
    void finishLoads(Format format, std::map<std::string, Unit>& units);
    void updateOnScreen();
    void load(Format format, const std::string& adUnitId);
    void show(Format format, const std::string& adUnitId);
    void post(std::function<void()> event);
    void deliver();
    bool ensurePump();

    SdkConfig config_;
    PumpObject pump_{"AdMediationSdk"};
    HouseAdScreens screens_;
    std::string sdkKey_;
    bool initializing_ = false, initialized_ = false;
    float initAt_ = 0;
    std::optional<bool> consent_;
    std::map<std::string, Unit> interstitials_, rewarded_;
    std::optional<OnScreen> onScreen_;
    std::vector<std::function<void()>> pending_;
    struct Banner {
        std::string adUnitId;
        BannerPosition position = BannerPosition::BottomCenter;
        Color color{1.0f};
    };
    std::optional<Banner> banner_;
    bool bannerVisible_ = false;
    int bannerShowRequests_ = 0, bannerHideRequests_ = 0, loadRequests_ = 0;
    int nextText_ = 0;
};

}  // namespace engine::sdk
