/*
 * Decides at each offer whether an interstitial is due and counts the finished requests. A due
 * offer goes from AdIteration through AdCore to the ad controller; the result returns in a
 * callback that restarts the wait, raises the stored count and reports it before telling the
 * caller.
 */
#include "game/ads/TimedAd.h"

#include <limits>

#include "engine/core/Time.h"
#include "game/ads/ABManager.h"
#include "game/ads/TimedAdHooks.h"
#include "game/analytics/AnalyticsAssistant.h"

namespace Quenmark::Ad {

std::unique_ptr<TimedAd> TimedAd::instance;

void TimedAd::InitSys() {
    if (!instance) instance = std::make_unique<TimedAd>();
}

void TimedAd::AdIteration(OnCompleteAdFuc onComplete) {
    if (!instance) {
        instance = std::make_unique<TimedAd>();
        instance->lastTime = engine::Time::time();
        return;
    }
    const int firstAd = ABManager::GetValue(ABtype::First_Ad);
    const int frequency = ABManager::GetValue(ABtype::Ad_Frequency);
    const TimedAdHooks& game = TimedAdHooks::get();
    // Both limits are strict: with lastTime 100 and a frequency of 30, an offer at 130 is refused,
    // and with firstAd 3 the first level that qualifies is 4.
    const bool due = engine::Time::time() > instance->lastTime + static_cast<float>(frequency) &&
                     firstAd < game.GetLastLevelCumulativeNumber() && !game.isItRestart() &&
                     engine::Time::time() != game.firstBootTime();
    if (due) AdCore(std::move(onComplete));
    else if (onComplete) onComplete(false);
}

void TimedAd::AdCore(OnCompleteAdFuc onComplete) {
    // Stamped now and again at completion, so the next wait is measured from the end of the ad.
    instance->lastTime = engine::Time::time();
    TimedAdHooks::get().suspendIdleHand();
    AdController::ShowInterstitialAd([onComplete = std::move(onComplete)](bool success) {
        if (instance) {
            instance->lastTime = engine::Time::time();
            TimedAdHooks::get().resetIdleHint();
            const int shown = instance->adShowCount.value();  // a stored count may be anything
            // A negative count or the largest int starts again at 1, which keeps the addition from
            // overflowing.
            instance->adShowCount.setValue(shown >= 0 && shown < std::numeric_limits<int>::max() ? shown + 1 : 1);
            Analytics::AnalyticsAssistant::LogAdWatchOneTimeAttributionIfApplicable(instance->adShowCount.value());
        }
        if (onComplete) onComplete(success);
    });
}

}  // namespace Quenmark::Ad
