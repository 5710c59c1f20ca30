#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "engine/sdk/AdMediation.h"

namespace Quenmark::Ad {

class GDPRController;

// Completion of a show request: true when the ad ran to its end.
using OnCompleteAdFuc = std::function<void(bool success)>;

// What the run's report says about ads.
struct AdReport {
    bool sdkReady = false;
    bool consentShown = false;        // the consent screens were opened at start-up in this run
    bool bannerShown = false;         // the banner was shown at some time in this run
    int interstitialsShown = 0;       // interstitials displayed in this run
};

// The game's only gateway to the ad-mediation SDK. Starts it, settles the consent question when it is
// ready, prepares and reloads the ad formats, and copies the A/B values from its remote variables.
// One per application; its object lives across scene changes.
class AdController : public engine::Component {
public:
    const char* typeName() const override { return "AdController"; }
    void reflect(engine::Reflector& r) override;

    static AdController* instance();

    // Account values, from the SDK settings.
    std::string sdkKey, interstitialAdUnitId, rewardedAdUnitId, bannerAdUnitId;

    engine::Color bannerColor{1.0f};
    bool useInterstitial = true;
    bool useRewardedVideoAd = false;
    bool useBanner = true;
    engine::sdk::BannerPosition bannerPosition = engine::sdk::BannerPosition::BottomCenter;
    bool testModeShowMediationDebugger = false;
    bool ForceLocationEU_Test = false;
    engine::Ref<GDPRController> GDPR_Script;

    // The callback runs once per call, unless a later call of the same format replaces it first.
    static void ShowInterstitialAd(OnCompleteAdFuc onComplete);
    static void ShowRewardedVideoAd(OnCompleteAdFuc onComplete);
    static void ShowBanner();
    static void HideBanner();

    static bool IsSDK_Ready();
    static bool IsBanerAdShowing();
    // An interstitial was asked for and has not answered yet: it is on screen (or just closing).
    static bool IsInterstitialShowing();
    static bool gdpr_done();

    // The answer of the consent screens.
    static void CompleteConsentTask(bool consentGiven);

    static AdReport reportState();

    void LoadInterstitial();
    void LoadRewardedAd();

    // Some networks report the display (or the reward) just after the close: a close without it waits
    // this long, in real seconds, before the caller hears false.
    static constexpr float kLateEventSeconds = 1.0f;

protected:
    void awake() override;
    void onDisable() override;
    void onDestroy() override;

private:
    void StartAdSystem();
    void OnSdkInitialized(const engine::sdk::SdkConfiguration& configuration);
    void SubscribeInterstitialHandlers();
    void SubscribeRewardedHandlers();
    void AssignAbValues();
    void CancelDelayedLoads();
    engine::Routine LoadLater(bool rewarded);
    engine::Routine AnswerLate(bool rewarded, int request);
    static void Finish(OnCompleteAdFuc& pending, bool success);

    OnCompleteAdFuc intersitialDel, rewardedDel;
    int interstitialRequest_ = 0, rewardedRequest_ = 0;  // which show call the pending callback answers
    std::vector<engine::RoutineHandle> delayedLoads_;
    engine::sdk::AdMediation* sdk_ = nullptr;
    std::vector<std::function<void()>> sdkUnsubscribers_;
    engine::Ref<GDPRController> consentSubscribedTo_;
    int consentSubscription_ = -1;
};

}  // namespace Quenmark::Ad
