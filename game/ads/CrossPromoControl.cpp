#include "game/ads/CrossPromoControl.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/sdk/CrossPromotion.h"
#include "engine/ui/ModalWindow.h"
#include "game/ads/AdController.h"

namespace Quenmark::Ad {

namespace {
constexpr int kGameSceneIndex = 1;
}

void CrossPromoControl::awake() { engine::sdk::CrossPromotion::shared().initialize(); }

void CrossPromoControl::start() { startRoutine(Promote()); }

bool CrossPromoControl::ready() const {
    const bool calm = !(levelInPlay && levelInPlay()) && !engine::ModalWindow::anyOpen(*world()) &&
                      (!playerHasWon || playerHasWon());
    return AdController::IsSDK_Ready() && world()->activeScene() == kGameSceneIndex && AdController::gdpr_done() && calm;
}

engine::Routine CrossPromoControl::Promote() {
    // Looked at again after the pause: a level started in it would have the tile over its cake.
    do {
        while (!ready()) co_await engine::nextFrame();
        co_await engine::seconds(0.1f);
    } while (!ready());
    engine::Log::info("<color='magenta'>now we will call promo method</color>");
    engine::sdk::CrossPromotion& promotion = engine::sdk::CrossPromotion::shared();
    promotion.showMRec(xPercent, yPercent, wPercent, hPercent, rDegrees);
    AdController::ShowBanner();
    // A touch hides the tile (the idle hint sees to that); a level started without one, by a tap on a
    // name or a key, must not open under it either.
    while (promotion.isShowing() && !(levelInPlay && levelInPlay())) co_await engine::nextFrame();
    if (promotion.isShowing()) promotion.hideMRec();
}

}  // namespace Quenmark::Ad
