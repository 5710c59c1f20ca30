#pragma once
#include <memory>

#include "game/ads/AdController.h"
#include "game/foundation/TessarinHardData.h"

namespace Quenmark::Ad {

// Paces interstitials: each move to the next level offers one, shown when the player is past the
// First_Ad level, Ad_Frequency seconds have passed since the last one, and no restart is under way.
class TimedAd {
public:
    // One per application, made by InitSys when the ad controller starts.
    static std::unique_ptr<TimedAd> instance;

    // Game time of the last interstitial request or completion.
    float lastTime = 0;
    // Interstitial requests completed on this device, shown or not.
    Tessarin::HardData<int> adShowCount{"INTERSTITIAL_AD_SHOW_COUNT", 0};

    static void InitSys();
    // onComplete may be empty; it is not called when this offer only creates the instance.
    static void AdIteration(OnCompleteAdFuc onComplete);

private:
    static void AdCore(OnCompleteAdFuc onComplete);
};

}  // namespace Quenmark::Ad
