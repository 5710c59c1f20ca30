/*
 * Attaches click listeners that switch a panel on or off, or open an address.
 */
#include "game/flow/SmallControls.h"

#include "engine/core/GameObject.h"
#include "engine/platform/UrlOpener.h"
#include "engine/ui/Button.h"

void EasyButtonMenuController::awake() {
    // The listeners hold their own copy of the reference and test it at each click.
    engine::Ref<engine::GameObject> panel = content;
    if (auto* b = mainButton.get()) b->onClick.addListener([panel] { if (panel) panel->setActive(true); });
    if (auto* b = cancelButton.get()) b->onClick.addListener([panel] { if (panel) panel->setActive(false); });
}

void ButtonLinkUp::Init() {
    engine::Button* b = button.get();
    if (!b) return;
    // Clearing first keeps a repeated Init from opening the address twice.
    b->onClick.removeAllListeners();
    const std::string address = link;
    b->onClick.addListener([address] { engine::UrlOpener::open(address); });
}

void ButtonLinkConnector::start() {
    for (ButtonLinkUp& l : linkups) l.Init();
}
