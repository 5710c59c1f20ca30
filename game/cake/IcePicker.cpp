/*
 * Turns a tap on a colour button into a static channel index, and fits the row to each phase as it
 * starts. The phase-start event stores the icing phase, shows as many buttons as it has materials,
 * tints them and selects the first; currentMat later looks the index up in that same phase. The
 * subscription lasts from enable to disable, so a phase that starts while the picker is disabled
 * goes unnoticed.
 */
#include "game/cake/IcePicker.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiArt.h"
#include "game/cake/ColourAid.h"
#include "game/cake/PhaseController.h"
#include "game/cake/PhaseController_Icing.h"

void IcePicker::reflect(engine::Reflector& r) {
    r.reference("moduleObject", moduleObject);
    r.list("buttons", buttons);
    r.list("buttonImages", buttonImages);
    r.list("patternImages", patternImages);
    r.reference("marker", marker);
}

std::shared_ptr<engine::Material> IcePicker::currentMat() {
    IcePicker* picker = instance.get();
    if (!picker || !picker->icingPhase) return nullptr;
    const auto& mats = picker->icingPhase->mats;
    // The index is static and may outlast the phase it was chosen in, so it is checked against
    // this phase's materials.
    if (currentChannelIndex < 0 || currentChannelIndex >= static_cast<int>(mats.size())) return nullptr;
    return mats[currentChannelIndex];
}

void IcePicker::awake() {
    instance = this;
    for (size_t i = 0; i < buttons.size(); ++i) {
        if (!buttons[i]) continue;
        buttons[i]->onClick.removeAllListeners();
        buttons[i]->onClick.addListener([this, i] { MakeChoice(static_cast<int>(i)); });
    }
}

void IcePicker::onEnable() {
    subscription_ = PhaseController::onPhaseStart_StaticEvent.subscribe([this](PhaseController* p) { onPhaseStart(p); });
}

void IcePicker::onDisable() {
    PhaseController::onPhaseStart_StaticEvent.unsubscribe(subscription_);
    subscription_ = -1;
}

void IcePicker::onDestroy() {
    if (instance.get() == this) instance = nullptr;
}

void IcePicker::onPhaseStart(PhaseController* phase) {
    auto* icing = dynamic_cast<PhaseController_Icing*>(phase);
    // Null for any other kind of phase, which makes currentMat return null as well.
    icingPhase = icing;
    if (moduleObject) moduleObject->setActive(icing && icing->cols.size() > 1);
    if (!icing) return;
    for (size_t i = 0; i < buttons.size(); ++i) {
        if (!buttons[i]) continue;
        const bool shown = i < icing->mats.size();
        buttons[i]->gameObject()->setActive(shown);
        if (shown && i < buttonImages.size() && buttonImages[i]) buttonImages[i]->color = icing->mats[i]->color();
    }
    // Called even when the setting has not changed, because the mark colours come from the new
    // phase's materials; icingPhase must be set by now.
    showPatterns(colourAid::enabled());
    MakeChoice(0);
}

// The setting can change while the row shows (the settings window), so it is followed every frame.
void IcePicker::update() {
    if (colourAid::enabled() != patternsShown_) showPatterns(!patternsShown_);
}

void IcePicker::showPatterns(bool on) {
    patternsShown_ = on;
    for (size_t i = 0; i < patternImages.size(); ++i) {
        engine::Image* image = patternImages[i].get();
        if (!image) continue;
        image->gameObject()->setActive(on);
        image->sprite = engine::UiArt::pattern(static_cast<int>(i));
        if (icingPhase && i < icingPhase->mats.size()) image->color = colourAid::markColour(icingPhase->mats[i]->color());
    }
}

void IcePicker::MakeChoice(int i) {
    // Stored before the checks, so the choice counts even with no marker or button to show it.
    currentChannelIndex = i;
    if (!marker || i < 0 || i >= static_cast<int>(buttons.size()) || !buttons[i]) return;
    marker->setParent(buttons[i]->transform(), false);
    marker->setLocalPosition(engine::Vec3(0.0f));
    if (auto* rect = marker->gameObject()->getComponent<engine::RectTransform>()) rect->anchoredPosition = engine::Vec2(0.0f);
}
