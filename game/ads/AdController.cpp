/*
 * Drives the ad SDK through one registered controller. Its awake starts the SDK, whose initialized
 * event then subscribes and loads the enabled formats, settles consent and assigns the A/B values.
 * The static show and hide methods look up that controller and the ready flag, and turn a request
 * down when either is missing. An accepted show call leaves its callback in a pending slot, which
 * the SDK's events answer through Finish. The flags and the stored consent flag live at file
 * level, while pending callbacks, request numbers and retry routines belong to the controller.
 */
#include "game/ads/AdController.h"

#include <charconv>
#include <memory>
#include <optional>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/sdk/Platform.h"
#include "game/ads/ABManager.h"
#include "game/ads/GDPRController.h"
#include "game/ads/TimedAd.h"
#include "game/foundation/TessarinHardData.h"

namespace Quenmark::Ad {

using engine::sdk::AdMediation;
using engine::sdk::ConsentDialogState;

namespace {

engine::Ref<AdController> current;

// Kept outside the controller because static methods read it even when no controller exists.
// StartAdSystem resets the ready, banner and consent flags and the report; the shown and dismissed
// pairs are reset by each show call instead.
struct Flags {
    bool isSDKready = false;
    bool isShowingBanner = false;
    bool gdprDone = false;
    bool hasShownInterstitial = false, hasDismissedIntersitial = false;
    bool hasShownVideoAd = false, hasDismissedVideoAd = false;
    AdReport report;
};
Flags flags;

std::unique_ptr<Tessarin::HardData<bool>> consentTaskDoneFlag;

// Creates the flag on demand, so CompleteConsentTask also works before StartAdSystem has run.
Tessarin::HardData<bool>& consentFlag() {
    if (!consentTaskDoneFlag) consentTaskDoneFlag = std::make_unique<Tessarin::HardData<bool>>("CONSENT_TASK_DONE_FLAG", false);
    return *consentTaskDoneFlag;
}

// A decimal 32-bit integer with optional sign and surrounding spaces; 0 for anything else.
int parseRemoteNumber(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return 0;
    const auto last = text.find_last_not_of(" \t\r\n");
    std::string_view digits(text.data() + first, last - first + 1);
    // std::from_chars accepts a minus sign but no plus, so a plus is dropped first: " +12 " is
    // trimmed to "+12", then read as "12".
    if (digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty() || digits.front() == '+') return 0;
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars stops at the first character that does not fit, so "12a" would pass as 12 without
    // the end test. A number beyond the int range sets error and also gives 0.
    if (error != std::errc() || end != digits.data() + digits.size()) return 0;
    return value;
}

void logEvent(const char* name) { engine::Log::info(std::string(name) + " at " + std::to_string(engine::Time::time())); }

}  // namespace

AdController* AdController::instance() { return current.get(); }

void AdController::reflect(engine::Reflector& r) {
    r.value("bannerColor", bannerColor);
    r.value("useInterstitial", useInterstitial);
    r.value("useRewardedVideoAd", useRewardedVideoAd);
    r.value("useBanner", useBanner);
    using engine::sdk::BannerPosition;
    r.enumeration("bannerPosition", bannerPosition,
                  {BannerPosition::TopLeft, BannerPosition::TopCenter, BannerPosition::TopRight, BannerPosition::Centered,
                   BannerPosition::BottomLeft, BannerPosition::BottomCenter, BannerPosition::BottomRight});
    r.value("testModeShowMediationDebugger", testModeShowMediationDebugger);
    r.value("ForceLocationEU_Test", ForceLocationEU_Test);
    r.reference("GDPR_Script", GDPR_Script);
}

void AdController::awake() {
    // A second controller, for instance from a scene that is loaded again, removes its whole
    // object and returns before StartAdSystem, so the first one keeps its subscriptions and its
    // flags.
    if (current.get()) {
        world()->destroyImmediate(gameObject());
        return;
    }
    current = this;
    StartAdSystem();
    world()->dontDestroyOnLoad(gameObject());
}

void AdController::StartAdSystem() {
    const engine::sdk::SdkConfig& config = engine::sdk::Platform::config();
    sdkKey = config.sdkKey;
    interstitialAdUnitId = config.interstitialAdUnitId;
    rewardedAdUnitId = config.rewardedAdUnitId;
    bannerAdUnitId = config.bannerAdUnitId;

    flags.gdprDone = false;
    if (GDPRController* gdpr = GDPR_Script.get()) {
        // Remembers which object was subscribed to, so that onDisable unsubscribes from that one
        // even if GDPR_Script has been changed since.
        consentSubscribedTo_ = gdpr;
        consentSubscription_ = gdpr->OnGDPR_UI_Completion.subscribe([](bool consent) { CompleteConsentTask(consent); });
    }
    consentTaskDoneFlag = std::make_unique<Tessarin::HardData<bool>>("CONSENT_TASK_DONE_FLAG", false);
    flags.isShowingBanner = false;
    flags.isSDKready = false;
    flags.report = {};
    TimedAd::InitSys();

    sdk_ = &AdMediation::shared();
    sdk_->setSdkKey(sdkKey);
    sdk_->initialize();
    if (testModeShowMediationDebugger) sdk_->showMediationDebugger();
    const int id = sdk_->onInitialized.subscribe([this](const engine::sdk::SdkConfiguration& c) { OnSdkInitialized(c); });
    // The unsubscriber captures a copy of the pointer and the id, and so does not depend on the
    // controller's fields.
    AdMediation* sdk = sdk_;
    sdkUnsubscribers_.push_back([sdk, id] { sdk->onInitialized.unsubscribe(id); });
}

void AdController::onDisable() {
    if (GDPRController* gdpr = consentSubscribedTo_.get()) gdpr->OnGDPR_UI_Completion.unsubscribe(consentSubscription_);
    consentSubscribedTo_ = nullptr;
}

// The SDK outlives this controller; its events must not call into a destroyed one.
void AdController::onDestroy() {
    // If shared() now returns a different object, the captured pointers belong to an earlier one,
    // so the unsubscribers are dropped without being run.
    if (sdk_ && sdk_ == &AdMediation::shared())
        for (auto& unsubscribe : sdkUnsubscribers_) unsubscribe();
    sdkUnsubscribers_.clear();
    // Only the registered controller clears the reference; the destruction of a duplicate must
    // leave the live one in place.
    if (current.get() == this) current = nullptr;
}

void AdController::OnSdkInitialized(const engine::sdk::SdkConfiguration& configuration) {
    if (useInterstitial) {
        // Handlers are subscribed before the load, so that the result of this first load is heard
        // and a failure is retried.
        SubscribeInterstitialHandlers();
        LoadInterstitial();
    }
    if (useRewardedVideoAd) {
        SubscribeRewardedHandlers();
        LoadRewardedAd();
    }
    if (useBanner) {
        sdk_->createBanner(bannerAdUnitId, bannerPosition);
        sdk_->setBannerBackgroundColor(bannerAdUnitId, bannerColor);
    }
    flags.isSDKready = true;
    flags.report.sdkReady = true;

    // Stays false unless the consent screens open. In that case gdprDone is left for
    // CompleteConsentTask to set when the player answers.
    bool waitForScreens = false;
    Tessarin::HardData<bool>& settled = consentFlag();
    if (!settled.value()) {
        const ConsentDialogState state = configuration.consentDialogState;
        if (state == ConsentDialogState::Applies || ForceLocationEU_Test) {
            if (GDPRController* gdpr = GDPR_Script.get()) {
                gdpr->StartGDPRFromWelcome();
                flags.report.consentShown = true;
                waitForScreens = true;
            } else {
                // With no consent script there is nobody to ask, so the question is stored as
                // settled and is not raised at later starts.
                settled.setValue(true);
            }
        } else {
            // Undetermined: asked again at the next start.
            settled.setValue(state == ConsentDialogState::DoesNotApply);
        }
    }
    // gdprDone says that nothing is left to wait for in this run, not that consent is settled: an
    // undetermined state stores false above and still sets it here.
    if (!waitForScreens) flags.gdprDone = true;
    AssignAbValues();
}

void AdController::AssignAbValues() {
    for (auto& [type, setting] : ABManager::allSettings()) {
        const std::string text = sdk_->getRemoteVariable(setting.GetID(), "");
        engine::Log::info("<color='magenta'>variable name: " + setting.GetID() + " and variable value: " + text +
                          "</color>");
        // Text that is empty or not a number parses to 0, which counts as an assignment and fixes
        // the setting at 0. A text of "-1" leaves it unassigned.
        setting.Assign_IfUnassigned(parseRemoteNumber(text));
    }
}

void AdController::Finish(OnCompleteAdFuc& pending, bool success) {
    // Cleared before the call, so that a callback that asks for the next ad keeps its new request.
    OnCompleteAdFuc callback = std::move(pending);
    pending = nullptr;
    // An empty slot is ignored, so several events for one ad answer the caller once.
    if (callback) callback(success);
}

// Success needs both the displayed and the hidden event, in either order. Each handler sets its
// own flag and answers true if the other flag is already set. Displayed then hidden answers at the
// close; hidden then displayed answers at the display, provided it comes before AnswerLate gives
// up.
void AdController::SubscribeInterstitialHandlers() {
    AdMediation* sdk = sdk_;
    const int loaded = sdk->onInterstitialLoaded.subscribe([](const std::string&) {});
    const int loadFailed = sdk->onInterstitialLoadFailed.subscribe([this](const std::string&, int error) {
        // The handle is kept so that the next load can cancel this retry and two loads do not
        // overlap.
        delayedLoads_.push_back(startRoutine(LoadLater(false)));
    });
    const int displayed = sdk->onInterstitialDisplayed.subscribe([this](const std::string&) {
        flags.hasShownInterstitial = true;
        ++flags.report.interstitialsShown;
        if (flags.hasDismissedIntersitial) Finish(intersitialDel, true);
        logEvent("InterstitialDisplayedEvent");
    });
    const int displayFailed = sdk->onInterstitialDisplayFailed.subscribe([this](const std::string&, int error) {
        // The next ad is requested before the caller is answered, so loading is already under way
        // when the callback runs.
        LoadInterstitial();
        Finish(intersitialDel, false);
        logEvent("InterstitialFailedToDisplayEvent");
    });
    const int hidden = sdk->onInterstitialHidden.subscribe([this](const std::string&) {
        LoadInterstitial();
        flags.hasDismissedIntersitial = true;
        // If the display has not been reported yet, AnswerLate gets the current request number and
        // answers false later, unless the displayed event empties the slot first.
        if (flags.hasShownInterstitial) Finish(intersitialDel, true);
        else if (intersitialDel) startRoutine(AnswerLate(false, interstitialRequest_));
        logEvent("InterstitialHiddenEvent");
    });
    // The ids are locals, so they are copied into the unsubscriber, which runs long after this
    // method has returned.
    sdkUnsubscribers_.push_back([=] {
        sdk->onInterstitialLoaded.unsubscribe(loaded);
        sdk->onInterstitialLoadFailed.unsubscribe(loadFailed);
        sdk->onInterstitialDisplayed.unsubscribe(displayed);
        sdk->onInterstitialDisplayFailed.unsubscribe(displayFailed);
        sdk->onInterstitialHidden.unsubscribe(hidden);
    });
}

// Same scheme as for interstitials, with the reward event in the place of the displayed one: an ad
// that is closed without a reward ends in false even though it was on screen.
void AdController::SubscribeRewardedHandlers() {
    AdMediation* sdk = sdk_;
    const int loaded = sdk->onRewardedAdLoaded.subscribe([](const std::string&) {});
    const int loadFailed = sdk->onRewardedAdLoadFailed.subscribe([this](const std::string&, int error) {
        delayedLoads_.push_back(startRoutine(LoadLater(true)));
    });
    const int reward = sdk->onRewardedAdReceivedReward.subscribe([this](const std::string&, const engine::sdk::AdReward&) {
        flags.hasShownVideoAd = true;
        if (flags.hasDismissedVideoAd) Finish(rewardedDel, true);
    });
    const int displayFailed = sdk->onRewardedAdDisplayFailed.subscribe([this](const std::string&, int error) {
        LoadRewardedAd();
        Finish(rewardedDel, false);
    });
    const int hidden = sdk->onRewardedAdHidden.subscribe([this](const std::string&) {
        LoadRewardedAd();
        flags.hasDismissedVideoAd = true;
        if (flags.hasShownVideoAd) Finish(rewardedDel, true);
        else if (rewardedDel) startRoutine(AnswerLate(true, rewardedRequest_));
    });
    sdkUnsubscribers_.push_back([=] {
        sdk->onRewardedAdLoaded.unsubscribe(loaded);
        sdk->onRewardedAdLoadFailed.unsubscribe(loadFailed);
        sdk->onRewardedAdReceivedReward.unsubscribe(reward);
        sdk->onRewardedAdDisplayFailed.unsubscribe(displayFailed);
        sdk->onRewardedAdHidden.unsubscribe(hidden);
    });
}

engine::Routine AdController::LoadLater(bool rewarded) {
    co_await engine::seconds(3.0f);
    // Keep the load as the last step: it goes through CancelDelayedLoads, whose list can still
    // hold this routine's own handle.
    if (rewarded) LoadRewardedAd();
    else LoadInterstitial();
}

// Closed without the display or the reward: false, unless it arrives late or a newer request took over.
engine::Routine AdController::AnswerLate(bool rewarded, int request) {
    co_await engine::realSeconds(kLateEventSeconds);
    // The number ties the wait to one show call. If request 4 closes and a new show call raises
    // the counter to 5 within the wait, the routine for 4 finds no match and leaves the new
    // callback alone. If the late event has already answered, the slot is empty and Finish does
    // nothing.
    if (rewarded && request == rewardedRequest_) Finish(rewardedDel, false);
    if (!rewarded && request == interstitialRequest_) Finish(intersitialDel, false);
}

void AdController::CancelDelayedLoads() {
    // Handles of finished routines stay in the list until the next load, hence the running() test.
    for (const engine::RoutineHandle& handle : delayedLoads_)
        if (handle.running()) stopRoutine(handle);
    delayedLoads_.clear();
}

void AdController::LoadInterstitial() {
    CancelDelayedLoads();
    if (sdk_) sdk_->loadInterstitial(interstitialAdUnitId);
}

void AdController::LoadRewardedAd() {
    CancelDelayedLoads();
    if (sdk_) sdk_->loadRewardedAd(rewardedAdUnitId);
}

void AdController::ShowInterstitialAd(OnCompleteAdFuc onComplete) {
    // Cleared before the ad is shown, so that events of the previous ad do not count for this one.
    flags.hasDismissedIntersitial = false;
    flags.hasShownInterstitial = false;
    AdController* controller = current.get();
    AdMediation& sdk = AdMediation::shared();
    if (controller && flags.isSDKready && sdk.isInterstitialReady(controller->interstitialAdUnitId)) {
        sdk.showInterstitial(controller->interstitialAdUnitId);
        // Never empty while the ad is out, so that IsInterstitialShowing can tell.
        controller->intersitialDel = onComplete ? std::move(onComplete) : OnCompleteAdFuc([](bool) {});
        ++controller->interstitialRequest_;
        return;
    }
    // A callback still pending from an earlier call is dropped unanswered, and only the new caller
    // hears false.
    if (controller) controller->intersitialDel = nullptr;
    if (onComplete) onComplete(false);
}

void AdController::ShowRewardedVideoAd(OnCompleteAdFuc onComplete) {
    flags.hasDismissedVideoAd = false;
    flags.hasShownVideoAd = false;
    AdController* controller = current.get();
    AdMediation& sdk = AdMediation::shared();
    if (controller && flags.isSDKready && sdk.isRewardedAdReady(controller->rewardedAdUnitId)) {
        sdk.showRewardedAd(controller->rewardedAdUnitId);
        // An empty callback may be stored as it is, because no query reads this slot as a sign
        // that an ad is showing.
        controller->rewardedDel = std::move(onComplete);
        ++controller->rewardedRequest_;
        return;
    }
    if (controller) controller->rewardedDel = nullptr;
    if (onComplete) onComplete(false);
}

void AdController::ShowBanner() {
    AdController* controller = current.get();
    // A call made before the SDK is ready is dropped, not remembered, so the caller has to ask
    // again once IsSDK_Ready() is true. The last test keeps a repeated call from reaching the SDK.
    if (!controller || !flags.isSDKready || flags.isShowingBanner) return;
    flags.isShowingBanner = true;
    flags.report.bannerShown = true;
    AdMediation::shared().showBanner(controller->bannerAdUnitId);
}

void AdController::HideBanner() {
    AdController* controller = current.get();
    if (!controller || !flags.isSDKready || !flags.isShowingBanner) return;
    // Only the current state is cleared; report.bannerShown stays true for the rest of the run.
    flags.isShowingBanner = false;
    AdMediation::shared().hideBanner(controller->bannerAdUnitId);
}

bool AdController::IsSDK_Ready() { return flags.isSDKready; }
bool AdController::IsBanerAdShowing() { return flags.isShowingBanner; }

bool AdController::IsInterstitialShowing() {
    const AdController* controller = current.get();
    return controller && controller->intersitialDel;
}
bool AdController::gdpr_done() { return flags.gdprDone; }

void AdController::CompleteConsentTask(bool consentGiven) {
    AdMediation::shared().setHasUserConsent(consentGiven);
    // Stores that the question was answered, not what the answer was: a refusal sets it to true as
    // well. The choice itself goes to the SDK in the line above.
    consentFlag().setValue(true);
    flags.gdprDone = true;
}

AdReport AdController::reportState() { return flags.report; }

}  // namespace Quenmark::Ad
