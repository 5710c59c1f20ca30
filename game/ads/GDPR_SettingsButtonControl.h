#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Button;
}

namespace Quenmark::Ad {

// The consent window's entry in the settings menu: shown once the consent question is settled, and only
// to players who have answered the window before.
class GDPR_SettingsButtonControl : public engine::Component {
public:
    const char* typeName() const override { return "GDPR_SettingsButtonControl"; }
    void reflect(engine::Reflector& r) override;

    engine::Ref<engine::Button> gdprButtonInSettings;

protected:
    void start() override;

private:
    engine::Routine WaitForConsent();
};

}  // namespace Quenmark::Ad
