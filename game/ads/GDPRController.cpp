/*
 * Runs the consent window as a small state machine: currentPanel decides what the two shared
 * buttons do, and a panel change goes through OpenPanel, which relabels them. awake creates the
 * three stored values, so it has to run before the settings panel is opened or an answer is given.
 * An answer leaves through GoToGameAnyway, which hides the window, raises the completion event and
 * then stores the status. The toggles store their values as they change, without waiting for an
 * answer.
 */
#include "game/ads/GDPRController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

namespace Quenmark::Ad {

namespace {

// Set in awake and cleared in onDestroy; a controller that awakes later takes the place of an
// earlier one.
engine::Ref<GDPRController> current;

void setActive(const engine::Ref<engine::GameObject>& object, bool on) {
    if (engine::GameObject* o = object.get()) o->setActive(on);
}

// A binding made in code replaces the ones code made before.
void bind(engine::Button* button, std::function<void()> action) {
    // The widget references may be unset, in which case there is nothing to bind.
    if (!button) return;
    button->onClick.removeAllListeners();
    button->onClick.addListener(std::move(action));
}

void bind(engine::Toggle* toggle, std::function<void(bool)> action) {
    if (!toggle) return;
    toggle->onValueChanged.removeAllListeners();
    toggle->onValueChanged.addListener(std::move(action));
}

}  // namespace

GDPRController* GDPRController::instance() { return current.get(); }

void GDPRController::reflect(engine::Reflector& r) {
    r.reference("TopButton", TopButton);
    r.reference("BottomButton", BottomButton);
    r.reference("TopButtonText", TopButtonText);
    r.reference("BottomButtonText", BottomButtonText);
    r.reference("AnalToggle", AnalToggle);
    r.reference("AdToggle", AdToggle);
    r.reference("WelcomePanel", WelcomePanel);
    r.reference("InfoPanel", InfoPanel);
    r.reference("SettingsPanel", SettingsPanel);
    r.reference("WarningPanel", WarningPanel);
    r.reference("GDPRPanel", GDPRPanel);
    r.reference("Annoyingbutton", Annoyingbutton);
}

void GDPRController::awake() {
    current = this;
    // The second arguments are the values for a player with nothing stored: both switches on, and
    // -1 for a question not yet answered.
    ShowAnal.emplace("ANALYTICS_ENABLED", true);
    ShowAd.emplace("AD_ENABLED", true);
    ShowAnnoyance.emplace("CONSENT_STATUS", -1);

    bind(TopButton.get(), [this] { GoToGame(); });
    bind(BottomButton.get(), [this] { Matbori(); });
    bind(AdToggle.get(), [this](bool on) { AdToggleCallback(on); });
    bind(AnalToggle.get(), [this](bool on) { AnalToggleCallback(on); });
    if (engine::GameObject* again = Annoyingbutton.get()) bind(again->getComponent<engine::Button>(), [this] { StartGDPRFromSettings(); });

    // Only a stored refusal changes what is visible here. With -1 or 1 both objects keep the state
    // they were built with.
    if (ShowAnnoyance->value() == 0) {
        ToggleGDPRWindow(false);
        ToggleAnnoyingWindow(true);
    }
}

void GDPRController::onDestroy() {
    // If a newer controller has already registered itself, its registration must survive the end
    // of this one.
    if (current.get() == this) current = nullptr;
}

void GDPRController::StartGDPRFromWelcome() {
    ToggleGDPRWindow(true);
    ToggleAnnoyingWindow(false);
    WelcomeOpen();
}

void GDPRController::StartGDPRFromSettings() {
    ToggleGDPRWindow(true);
    ToggleAnnoyingWindow(false);
    SettingsOpen();
}

void GDPRController::ToggleGDPRWindow(bool on) { setActive(GDPRPanel, on); }
void GDPRController::ToggleAnnoyingWindow(bool on) { setActive(Annoyingbutton, on); }

// The top button. Welcome and information accept without looking at the toggles, and the warning
// leads back to the settings.
void GDPRController::GoToGame() {
    switch (currentPanel) {
        case PanelState::WELCOME:
        case PanelState::INFO: GoToGameAnyway(true); break;
        case PanelState::SETTINGS:
            // Consent needs both switches on. With analytics on and ads off the warning opens
            // instead, and its bottom button is the one way to record a refusal.
            if (BothTogglesOn()) GoToGameAnyway(true);
            else WarningOpen();
            break;
        case PanelState::WARNING: SettingsOpen(); break;
    }
}

// The bottom button. Back from the settings leads to the information panel even when the window
// was opened straight on the settings.
void GDPRController::Matbori() {
    switch (currentPanel) {
        case PanelState::WELCOME: InfoOpen(); break;
        case PanelState::INFO: SettingsOpen(); break;
        case PanelState::SETTINGS: InfoOpen(); break;
        case PanelState::WARNING: GoToGameAnyway(false); break;
    }
}

// A missing toggle is replaced by its stored value, so the answer can be worked out without the
// widgets.
bool GDPRController::BothTogglesOn() const {
    const bool analytics = AnalToggle ? AnalToggle->isOn() : ShowAnal->value();
    const bool ads = AdToggle ? AdToggle->isOn() : ShowAd->value();
    return analytics && ads;
}

void GDPRController::GoToGameAnyway(bool consented) {
    ToggleGDPRWindow(false);
    // Raised before the status is stored, so a listener that reads the status during this call
    // still finds the previous one, -1 on a first answer.
    OnGDPR_UI_Completion.invoke(consented);
    ShowAnnoyance->setValue(consented ? 1 : 0);
    if (!consented) ToggleAnnoyingWindow(true);
}

void GDPRController::AdToggleCallback(bool on) { ShowAd->setValue(on); }
void GDPRController::AnalToggleCallback(bool on) { ShowAnal->setValue(on); }

void GDPRController::OpenPanel(PanelState panel, const char* topLabel, const char* bottomLabel,
                               engine::GameObject* shown) {
    // Set even if the panel object is missing, so that the buttons still act for the state whose
    // labels they show.
    currentPanel = panel;
    if (engine::Text* top = TopButtonText.get()) top->text = topLabel;
    if (engine::Text* bottom = BottomButtonText.get()) bottom->text = bottomLabel;
    // All four are closed first, whichever was open, so that no more than one panel is left
    // showing.
    CloseAllPanels();
    if (shown) shown->setActive(true);
}

void GDPRController::WelcomeOpen() {
    OpenPanel(PanelState::WELCOME, "Awesome! I support that :)", "Manage Data Settings", WelcomePanel.get());
}

void GDPRController::InfoOpen() { OpenPanel(PanelState::INFO, "Awesome! I support that :)", "Next", InfoPanel.get()); }

void GDPRController::SettingsOpen() {
    OpenPanel(PanelState::SETTINGS, "Accept", "Back", SettingsPanel.get());
    // The toggles are refreshed from the stored values at each opening. If setIsOn notifies, the
    // callback writes back the value just read.
    if (engine::Toggle* analytics = AnalToggle.get()) analytics->setIsOn(ShowAnal->value());
    if (engine::Toggle* ads = AdToggle.get()) ads->setIsOn(ShowAd->value());
}

void GDPRController::WarningOpen() {
    OpenPanel(PanelState::WARNING, "Let me fix my settings", "I understand", WarningPanel.get());
}

void GDPRController::CloseAllPanels() {
    setActive(WelcomePanel, false);
    setActive(InfoPanel, false);
    setActive(SettingsPanel, false);
    setActive(WarningPanel, false);
}

}  // namespace Quenmark::Ad
