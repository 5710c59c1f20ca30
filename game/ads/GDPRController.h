#pragma once
#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "game/foundation/CorvaneHardData.h"

namespace engine {
class Button;
class Text;
class Toggle;
class GameObject;
}  // namespace engine

namespace Quenmark::Ad {

// The consent window: four panels (welcome, information, settings, warning) sharing two buttons whose
// labels change per panel, two toggles, and the re-consent button shown to players who declined. Its
// answer goes out through OnGDPR_UI_Completion.
class GDPRController : public engine::Component {
public:
    enum class PanelState { WELCOME = 0, INFO = 1, SETTINGS = 2, WARNING = 3 };

    const char* typeName() const override { return "GDPRController"; }
    void reflect(engine::Reflector& r) override;

    static GDPRController* instance();

    engine::Ref<engine::Button> TopButton, BottomButton;
    engine::Ref<engine::Text> TopButtonText, BottomButtonText;
    engine::Ref<engine::Toggle> AnalToggle, AdToggle;
    engine::Ref<engine::GameObject> WelcomePanel, InfoPanel, SettingsPanel, WarningPanel;
    engine::Ref<engine::GameObject> GDPRPanel;
    engine::Ref<engine::GameObject> Annoyingbutton;

    PanelState currentPanel = PanelState::WELCOME;
    // The answer: true when the player consented.
    engine::Event<bool> OnGDPR_UI_Completion;

    // "ANALYTICS_ENABLED", "AD_ENABLED" and "CONSENT_STATUS" (-1 never answered, 1 consented, 0 declined).
    std::optional<Corvane::HardData<bool>> ShowAnal, ShowAd;
    std::optional<Corvane::HardData<int>> ShowAnnoyance;

    void StartGDPRFromWelcome();
    void StartGDPRFromSettings();
    void ToggleGDPRWindow(bool on);
    void ToggleAnnoyingWindow(bool on);

protected:
    void awake() override;
    void onDestroy() override;

private:
    void GoToGame();
    void Matbori();
    void GoToGameAnyway(bool consented);
    void AdToggleCallback(bool on);
    void AnalToggleCallback(bool on);
    void WelcomeOpen();
    void InfoOpen();
    void SettingsOpen();
    void WarningOpen();
    void CloseAllPanels();
    void OpenPanel(PanelState panel, const char* topLabel, const char* bottomLabel, engine::GameObject* shown);
    bool BothTogglesOn() const;
};

}  // namespace Quenmark::Ad
