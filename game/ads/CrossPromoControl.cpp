#include "game/ads/CrossPromoControl.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/sdk/CrossPromotion.h"
#include "game/ads/AdController.h"

namespace Quenmark::Ad {

namespace {
constexpr int kGameSceneIndex = 1;
}

void CrossPromoControl::awake() { engine::sdk::CrossPromotion::shared().initialize(); }

void CrossPromoControl::start() { startRoutine(Promote()); }

engine::Routine CrossPromoControl::Promote() {
    while (!(AdController::IsSDK_Ready() && world()->activeScene() == kGameSceneIndex && AdController::gdpr_done()))
        co_await engine::nextFrame();
    co_await engine::seconds(0.1f);
    engine::Log::info("<color='magenta'>now we will call promo method</color>");
    engine::sdk::CrossPromotion::shared().showMRec(xPercent, yPercent, wPercent, hPercent, rDegrees);
    AdController::ShowBanner();
}

}  // namespace Quenmark::Ad
