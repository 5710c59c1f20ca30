#pragma once
#include <memory>
#include <string>

#include "engine/core/Event.h"
#include "engine/math/Math.h"

namespace engine::sdk {

// Whether the data-protection consent rules apply to the player, as the mediation SDK reports it.
enum class ConsentDialogState { Unknown = 0, Applies = 1, DoesNotApply = 2 };

struct SdkConfiguration {
    ConsentDialogState consentDialogState = ConsentDialogState::Unknown;
};

enum class BannerPosition { TopLeft = 0, TopCenter = 1, TopRight = 2, Centered = 3, BottomLeft = 4, BottomCenter = 5, BottomRight = 6 };

struct AdReward {
    std::string label;
    int amount = 0;
};

// Error codes the mediation SDK reports with its failure events.
namespace AdError {
constexpr int NoFill = 204;
constexpr int NoNetwork = -1009;
constexpr int DisplayFailed = -23;
constexpr int NotReady = -24;
}  // namespace AdError

// The ad-mediation SDK: initialisation with a key and consent, interstitials, rewarded videos, a
// banner and remote variables. Every event is raised on the main thread, never inside the call that
// caused it. The game reaches it through shared().
class AdMediation {
public:
    virtual ~AdMediation() = default;

    virtual void setSdkKey(const std::string& key) = 0;
    // Raises onInitialized once, some time later.
    virtual void initialize() = 0;
    virtual bool isInitialized() const = 0;
    virtual void showMediationDebugger() = 0;
    virtual void setHasUserConsent(bool consent) = 0;

    virtual void loadInterstitial(const std::string& adUnitId) = 0;
    virtual bool isInterstitialReady(const std::string& adUnitId) const = 0;
    virtual void showInterstitial(const std::string& adUnitId) = 0;

    virtual void loadRewardedAd(const std::string& adUnitId) = 0;
    virtual bool isRewardedAdReady(const std::string& adUnitId) const = 0;
    virtual void showRewardedAd(const std::string& adUnitId) = 0;

    // The banner stays hidden until shown.
    virtual void createBanner(const std::string& adUnitId, BannerPosition position) = 0;
    virtual void setBannerBackgroundColor(const std::string& adUnitId, const Color& color) = 0;
    virtual void showBanner(const std::string& adUnitId) = 0;
    virtual void hideBanner(const std::string& adUnitId) = 0;

    // Answers at once with the server-set text, or defaultValue when the server set none.
    virtual std::string getRemoteVariable(const std::string& name, const std::string& defaultValue) const = 0;

    Event<const SdkConfiguration&> onInitialized;

    Event<const std::string&> onInterstitialLoaded;
    Event<const std::string&, int> onInterstitialLoadFailed;
    Event<const std::string&> onInterstitialDisplayed;
    Event<const std::string&, int> onInterstitialDisplayFailed;
    Event<const std::string&> onInterstitialHidden;

    Event<const std::string&> onRewardedAdLoaded;
    Event<const std::string&, int> onRewardedAdLoadFailed;
    Event<const std::string&, int> onRewardedAdDisplayFailed;
    Event<const std::string&> onRewardedAdHidden;
    Event<const std::string&, const AdReward&> onRewardedAdReceivedReward;

    // The SDK of this run: the house stand-in made from Platform::config() unless one was installed.
    static AdMediation& shared();
    // Replaces the shared SDK; null goes back to a fresh stand-in at the next shared().
    static void install(std::unique_ptr<AdMediation> sdk);
};

}  // namespace engine::sdk
