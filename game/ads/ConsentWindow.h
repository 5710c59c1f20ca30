#pragma once
#include <string>

namespace engine {
class Transform;
}

namespace Quenmark::Ad {

class GDPRController;
class GDPR_SettingsButtonControl;

// The consent screens built in code: the window with its four panels, shared buttons and toggles, and
// the re-consent button, under one canvas. Build it under the ad controller's object so that it lives
// across scene changes; the window and the re-consent button start hidden.
class ConsentWindow {
public:
    static constexpr const char* kPrivacyPolicyUrl = "https://www.quenmark.com/privacy";

    static GDPRController* build(engine::Transform* parent, const std::string& privacyPolicyUrl = kPrivacyPolicyUrl);
    // The settings-menu entry: a "Privacy settings" button, hidden until the question is settled.
    static GDPR_SettingsButtonControl* buildSettingsEntry(engine::Transform* parent);
};

}  // namespace Quenmark::Ad
