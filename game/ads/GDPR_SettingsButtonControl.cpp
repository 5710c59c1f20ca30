/*
 * Hides the settings button at the start and brings it back once the consent question is settled,
 * provided a stored answer exists. start hands over to a routine that polls once a frame, reads
 * the status a single time and then binds the button to reopen the consent window on its settings.
 */
#include "game/ads/GDPR_SettingsButtonControl.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Button.h"
#include "game/ads/AdController.h"
#include "game/ads/GDPRController.h"

namespace Quenmark::Ad {

void GDPR_SettingsButtonControl::reflect(engine::Reflector& r) { r.reference("gdprButtonInSettings", gdprButtonInSettings); }

void GDPR_SettingsButtonControl::start() {
    if (engine::Button* button = gdprButtonInSettings.get()) button->gameObject()->setActive(false);
    startRoutine(WaitForConsent());
}

engine::Routine GDPR_SettingsButtonControl::WaitForConsent() {
    while (!AdController::gdpr_done()) co_await engine::nextFrame();
    GDPRController* window = GDPRController::instance();
    engine::Button* button = gdprButtonInSettings.get();
    if (!AdController::instance() || !window || !button || !window->ShowAnnoyance) co_return;
    const int status = window->ShowAnnoyance->value();
    if (status != 0 && status != 1) co_return;  // the player never saw the window
    button->gameObject()->setActive(true);
    button->onClick.removeAllListeners();
    // The window is looked up at each press rather than captured, so a press after the controller
    // has gone does nothing.
    button->onClick.addListener([] {
        if (GDPRController* gdpr = GDPRController::instance()) gdpr->StartGDPRFromSettings();
    });
}

}  // namespace Quenmark::Ad
