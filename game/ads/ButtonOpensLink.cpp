/*
 * Makes the button beside it open a link: start replaces the button's listeners with one that
 * reads URLtoOpen at each click, so later changes count, or logs a warning if there is no button.
 */
#include "game/ads/ButtonOpensLink.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/platform/UrlOpener.h"
#include "engine/ui/Button.h"

namespace Quenmark::Ad {

void ButtonOpensLink::reflect(engine::Reflector& r) { r.value("URLtoOpen", URLtoOpen); }

void ButtonOpensLink::start() {
    auto* button = gameObject()->getComponent<engine::Button>();
    if (!button) {
        engine::Log::warning("ButtonOpensLink on " + name() + " has no button");
        return;
    }
    button->onClick.removeAllListeners();
    button->onClick.addListener([this] { engine::UrlOpener::open(URLtoOpen); });
}

}  // namespace Quenmark::Ad
