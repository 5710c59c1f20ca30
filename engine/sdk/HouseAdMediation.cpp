/*
 * Imitates an ad network inside the game: requests to load, show or close change the state here,
 * and the outcome reaches listeners as queued events. The pump calls tick, which finishes
 * initialisation and loads, advances the ad on screen, and last delivers the queue. A unit goes
 * from Idle to Loading to Ready and back to Idle when shown, and a single slot holds the ad on
 * screen for both formats. Initialisation and loading run on real time, while the ad's countdown
 * runs on unscaled game time. Drawing is left to screens_, whose close button leads back to
 * closeAd.
 */
#include "engine/sdk/HouseAdMediation.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/sdk/ConsentRegion.h"
#include "engine/sdk/Platform.h"

namespace engine::sdk {

namespace {

// Rates at or beyond 0 and 1 are decided without drawing a number, so switching a feature fully
// off or on uses up nothing from the shared random sequence.
bool chance(float rate) {
    if (rate <= 0.0f) return false;
    if (rate >= 1.0f) return true;
    return Random::value() < rate;
}

std::string formatName(bool rewarded) { return rewarded ? "rewarded ad" : "interstitial"; }

}  // namespace

HouseAdMediation::HouseAdMediation(SdkConfig config) : config_(std::move(config)) {
    screens_.onClosePressed = [this] { closeAd(); };
}

HouseAdMediation::~HouseAdMediation() = default;

// False when the pump gives no object; callers that draw check this first, because the screens are
// built under that object.
bool HouseAdMediation::ensurePump() { return pump_.ensure([this] { tick(); }) != nullptr; }

// Queues an event instead of raising it, so a caller gets control back before its listeners run,
// and listeners are not entered from inside a load, show or close.
void HouseAdMediation::post(std::function<void()> event) {
    pending_.push_back(std::move(event));
    ensurePump();
}

// Events raised by handlers of these wait for the next frame.
void HouseAdMediation::deliver() {
    // Swapping the queue out first keeps this loop valid when a handler calls load or show, which
    // appends to pending_.
    std::vector<std::function<void()>> now;
    now.swap(pending_);
    for (auto& event : now) event();
}

void HouseAdMediation::setSdkKey(const std::string& key) { sdkKey_ = key; }

void HouseAdMediation::initialize() {
    // Repeated calls are ignored, so the initialised event is posted once.
    if (initializing_ || initialized_) return;
    if (sdkKey_.empty()) Log::warning("Ad SDK: initialising without an SDK key");
    initializing_ = true;
    initAt_ = Time::realtimeSinceStartup() + config_.initDelaySeconds;
    ensurePump();
}

void HouseAdMediation::showMediationDebugger() {
    Log::info("Ad SDK mediation debugger: house network; interstitial " + config_.interstitialAdUnitId +
              ", rewarded " + config_.rewardedAdUnitId + ", banner " + config_.bannerAdUnitId);
}

void HouseAdMediation::setHasUserConsent(bool consent) {
    consent_ = consent;
    Log::info(std::string("Ad SDK: has user consent = ") + (consent ? "true" : "false"));
}

void HouseAdMediation::tick() {
    if (initializing_ && Time::realtimeSinceStartup() >= initAt_) {
        // The flags change before the event is posted, so a handler already finds the SDK
        // initialised and the remote variables available.
        initializing_ = false;
        initialized_ = true;
        SdkConfiguration configuration;
        configuration.consentDialogState = consentDialogStateFor(config_.consentRegion);
        post([this, configuration] { onInitialized.invoke(configuration); });
    }
    finishLoads(Format::Interstitial, interstitials_);
    finishLoads(Format::Rewarded, rewarded_);
    updateOnScreen();
    // Delivery comes last so that events posted by the steps above go out in this same tick, in
    // the order they were posted.
    deliver();
}

// Settles the loads whose latency has passed. The failure rate is drawn first and the fill rate
// applies to what remains: with failure 0.1 and fill 0.9, about 10% end as NoNetwork, 9% as NoFill
// and 81% as Ready.
void HouseAdMediation::finishLoads(Format format, std::map<std::string, Unit>& units) {
    const bool rewarded = format == Format::Rewarded;
    const float failureRate = rewarded ? config_.rewardedFailureRate : config_.interstitialFailureRate;
    const float fillRate = rewarded ? config_.rewardedFillRate : config_.interstitialFillRate;
    const float now = Time::realtimeSinceStartup();
    for (auto& [adUnitId, unit] : units) {
        if (unit.state != UnitState::Loading || now < unit.readyAt) continue;
        const std::string id = adUnitId;
        int error = 0;
        if (chance(failureRate)) error = AdError::NoNetwork;
        else if (!chance(fillRate)) error = AdError::NoFill;
        // A failed unit returns to Idle, so it stays empty until the game asks for another load.
        unit.state = error == 0 ? UnitState::Ready : UnitState::Idle;
        if (error == 0)
            post([this, rewarded, id] { (rewarded ? onRewardedAdLoaded : onInterstitialLoaded).invoke(id); });
        else
            post([this, rewarded, id, error] {
                (rewarded ? onRewardedAdLoadFailed : onInterstitialLoadFailed).invoke(id, error);
            });
    }
}

// Starts a load, or answers from the current state. A call during loading joins the running load
// and gets no event of its own; a call on a ready unit repeats the loaded event without a new
// draw. loadRequests_ counts all of these calls.
void HouseAdMediation::load(Format format, const std::string& adUnitId) {
    if (!initialized_) {
        Log::warning("Ad SDK: " + formatName(format == Format::Rewarded) + " load before initialisation");
    }
    ++loadRequests_;
    Unit& unit = (format == Format::Rewarded ? rewarded_ : interstitials_)[adUnitId];
    if (unit.state == UnitState::Loading) return;
    if (unit.state == UnitState::Ready) {
        const bool rewarded = format == Format::Rewarded;
        post([this, rewarded, adUnitId] { (rewarded ? onRewardedAdLoaded : onInterstitialLoaded).invoke(adUnitId); });
        return;
    }
    const float latency = format == Format::Rewarded ? config_.rewardedLatencySeconds : config_.interstitialLatencySeconds;
    unit.state = UnitState::Loading;
    unit.readyAt = Time::realtimeSinceStartup() + latency;
    ensurePump();
}

void HouseAdMediation::loadInterstitial(const std::string& adUnitId) { load(Format::Interstitial, adUnitId); }
void HouseAdMediation::loadRewardedAd(const std::string& adUnitId) { load(Format::Rewarded, adUnitId); }

bool HouseAdMediation::isInterstitialReady(const std::string& adUnitId) const {
    auto it = interstitials_.find(adUnitId);
    return it != interstitials_.end() && it->second.state == UnitState::Ready;
}

bool HouseAdMediation::isRewardedAdReady(const std::string& adUnitId) const {
    auto it = rewarded_.find(adUnitId);
    return it != rewarded_.end() && it->second.state == UnitState::Ready;
}

// Shows a ready ad or posts a display failure. The unit must be Ready and no ad of either format
// may be open; an id that was never loaded gets a fresh Idle unit here and so fails as NotReady.
void HouseAdMediation::show(Format format, const std::string& adUnitId) {
    const bool rewarded = format == Format::Rewarded;
    auto failDisplay = [this, rewarded, adUnitId](int error) {
        post([this, rewarded, adUnitId, error] {
            (rewarded ? onRewardedAdDisplayFailed : onInterstitialDisplayFailed).invoke(adUnitId, error);
        });
    };
    Unit& unit = (rewarded ? rewarded_ : interstitials_)[adUnitId];
    if (onScreen_ || unit.state != UnitState::Ready) {
        failDisplay(AdError::NotReady);
        return;
    }
    // Cleared before the display-failure draw, so a failed display also uses up the fill and a new
    // load is needed.
    unit.state = UnitState::Idle;  // one fill is shown once
    if (chance(rewarded ? config_.rewardedDisplayFailureRate : config_.interstitialDisplayFailureRate)) {
        failDisplay(AdError::DisplayFailed);
        return;
    }
    // The order of events is fixed now and read again while the ad is open and when it closes. The
    // second rate is drawn only if the first missed: with both at 0.5, a quarter of shows stay
    // Usual.
    Order order = Order::Usual;
    if (rewarded) {
        if (chance(config_.rewardedLateRewardRate)) order = Order::LateReward;
        else if (chance(config_.rewardedNoRewardRate)) order = Order::NoReward;
    } else {
        if (chance(config_.interstitialLateDisplayRate)) order = Order::LateDisplay;
        else if (chance(config_.interstitialNoDisplayRate)) order = Order::NoDisplay;
        // For LateDisplay this event is posted by closeAd after the hidden event; for NoDisplay it
        // is not posted at all.
        if (order == Order::Usual) post([this, adUnitId] { onInterstitialDisplayed.invoke(adUnitId); });
    }
    onScreen_ = OnScreen{format, adUnitId, order, Time::unscaledTime()};
    const std::vector<std::string>& texts = config_.houseAdTexts;
    // The texts take turns: with two of them, successive ads use 0, 1, 0.
    const std::string text = texts.empty() ? std::string("Frosting") : texts[static_cast<size_t>(nextText_++) % texts.size()];
    if (ensurePump()) screens_.openCard(pump_.object(), text, rewarded);
}

void HouseAdMediation::showInterstitial(const std::string& adUnitId) { show(Format::Interstitial, adUnitId); }
void HouseAdMediation::showRewardedAd(const std::string& adUnitId) { show(Format::Rewarded, adUnitId); }

void HouseAdMediation::updateOnScreen() {
    if (!onScreen_) return;
    const float elapsed = Time::unscaledTime() - onScreen_->openedAt;
    const float left = kCloseAfterSeconds - elapsed;
    // Rounded up so that the number reaches 0 just when closing is allowed: 2.5 seconds left shows
    // 3, and 0.1 shows 1.
    screens_.setCountdown(left > 0 ? static_cast<int>(std::ceil(left)) : 0);
    if (left > 0) return;
    // In the usual order the reward comes when the countdown ends, even if the card stays open.
    // rewardSent stops later ticks and closeAd from granting it again.
    if (onScreen_->format == Format::Rewarded && onScreen_->order == Order::Usual && !onScreen_->rewardSent) {
        onScreen_->rewardSent = true;
        const std::string id = onScreen_->adUnitId;
        post([this, id] { onRewardedAdReceivedReward.invoke(id, AdReward{"coins", 1}); });
    }
    // With no player to press the button, the ad closes itself, after the reward above has been
    // queued.
    if (!Platform::interactive()) closeAd();
}

bool HouseAdMediation::closeAd() {
    if (!onScreen_ || Time::unscaledTime() - onScreen_->openedAt < kCloseAfterSeconds) return false;
    // Copied because the reset destroys the record, while its id and order are still needed for
    // the events.
    const OnScreen closed = *onScreen_;
    onScreen_.reset();
    screens_.closeCard();
    const std::string id = closed.adUnitId;
    if (closed.format == Format::Interstitial) {
        post([this, id] { onInterstitialHidden.invoke(id); });
        if (closed.order == Order::LateDisplay) post([this, id] { onInterstitialDisplayed.invoke(id); });
    } else {
        // The button can be pressed after the time is up but before a tick has sent the reward; it
        // is then queued here, ahead of the hidden event.
        if (closed.order == Order::Usual && !closed.rewardSent)
            post([this, id] { onRewardedAdReceivedReward.invoke(id, AdReward{"coins", 1}); });
        post([this, id] { onRewardedAdHidden.invoke(id); });
        if (closed.order == Order::LateReward)
            post([this, id] { onRewardedAdReceivedReward.invoke(id, AdReward{"coins", 1}); });
    }
    return true;
}

// Just records the banner, replacing any earlier one. Nothing is drawn until showBanner, so a
// colour set in between is stored and used then.
void HouseAdMediation::createBanner(const std::string& adUnitId, BannerPosition position) {
    banner_ = Banner{adUnitId, position, Color(1.0f)};
    bannerVisible_ = false;
}

void HouseAdMediation::setBannerBackgroundColor(const std::string& adUnitId, const Color& color) {
    if (!banner_ || banner_->adUnitId != adUnitId) {
        Log::warning("Ad SDK: no banner " + adUnitId + " to colour");
        return;
    }
    banner_->color = color;
    if (bannerVisible_ && ensurePump()) screens_.showBanner(pump_.object(), banner_->position, banner_->color);
}

void HouseAdMediation::showBanner(const std::string& adUnitId) {
    // Counted before the id is checked, so requests for an unknown banner count too; hideBanner
    // does the same.
    ++bannerShowRequests_;
    if (!banner_ || banner_->adUnitId != adUnitId) {
        Log::warning("Ad SDK: no banner " + adUnitId + " to show");
        return;
    }
    bannerVisible_ = true;
    if (ensurePump()) screens_.showBanner(pump_.object(), banner_->position, banner_->color);
}

void HouseAdMediation::hideBanner(const std::string& adUnitId) {
    ++bannerHideRequests_;
    if (!banner_ || banner_->adUnitId != adUnitId) return;
    bannerVisible_ = false;
    screens_.hideBanner();
}

std::string HouseAdMediation::getRemoteVariable(const std::string& name, const std::string& defaultValue) const {
    if (!initialized_) return defaultValue;  // the variables come with the initialisation
    auto it = config_.remoteVariables.find(name);
    return it == config_.remoteVariables.end() ? defaultValue : it->second;
}

}  // namespace engine::sdk
