/*
 * Walks a player through the consent screens by pressing the window's two buttons, whose meaning
 * depends on the current panel, and checks the panel, the answers sent out and the stored values.
 * The path runs from welcome through info to settings and, if a toggle is off there, to a warning
 * before a refusal counts. The stored status outlives a run, and the reconsent button and the
 * settings menu entry depend on it.
 */
#include <string>
#include <vector>

#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/ads/AdsFixture.h"
#include "game/ads/GDPR_SettingsButtonControl.h"

using namespace engine;
using Quenmark::Ad::AdController;
using Quenmark::Ad::GDPRController;
using Panel = Quenmark::Ad::GDPRController::PanelState;

namespace {

// A player in the consent region at the welcome panel, with the answers the window gives.
class ConsentScreensTest : public AdsFixture {
protected:
    void SetUp() override {
        AdsFixture::SetUp();
        config.consentRegion = "eu";
    }
    void openAtWelcome() {
        startGame();
        // Subscribed before the first tick, so that no answer is missed.
        consent->OnGDPR_UI_Completion.subscribe([this](bool yes) { answers.push_back(yes); });
        ASSERT_TRUE(runUntil([this] { return consent->GDPRPanel->activeSelf(); }));
        ASSERT_EQ(consent->currentPanel, Panel::WELCOME);
    }
    // A failed ASSERT in a helper ends just the helper; the test that called it goes on.
    void top() { ASSERT_TRUE(consent->TopButton->press()); }
    void bottom() { ASSERT_TRUE(consent->BottomButton->press()); }
    // -1 stands for no stored answer, as 0 is a refusal and 1 is consent.
    int status() const { return PreferenceStore::shared().getInt("CONSENT_STATUS", -1); }
    bool reconsentShown() const { return consent->Annoyingbutton->activeSelf(); }
    std::string labels() const { return consent->TopButtonText->text + " | " + consent->BottomButtonText->text; }

    std::vector<bool> answers;
};

}  // namespace

// This button consents to everything: the stored 0 for ads neither brings up the warning nor
// changes the answer.
TEST_F(ConsentScreensTest, WelcomeTopButtonConsentsWithoutLookingAtTheToggles) {
    PreferenceStore::shared().setInt("AD_ENABLED", 0);
    openAtWelcome();
    EXPECT_EQ(labels(), "Awesome! I support that :) | Manage Data Settings");
    EXPECT_TRUE(consent->WelcomePanel->activeSelf());
    top();
    EXPECT_EQ(answers, std::vector<bool>{true});
    EXPECT_FALSE(consent->GDPRPanel->activeSelf());
    EXPECT_EQ(status(), 1);
    EXPECT_EQ(mediation->hasUserConsent(), true);
    EXPECT_FALSE(reconsentShown());
}

// The refusal takes four presses: bottom to info, bottom to settings, top with a toggle off to the
// warning, and bottom again. No answer goes out before the last.
TEST_F(ConsentScreensTest, DecliningThroughTheWarningShowsTheReconsentButtonNowAndAtTheNextStart) {
    openAtWelcome();
    bottom();
    EXPECT_EQ(consent->currentPanel, Panel::INFO);
    EXPECT_EQ(labels(), "Awesome! I support that :) | Next");
    bottom();
    EXPECT_EQ(consent->currentPanel, Panel::SETTINGS);
    EXPECT_EQ(labels(), "Accept | Back");
    consent->AnalToggle->setIsOn(false);
    // The fallback of 1 lets the check tell a stored 0 from a missing key.
    EXPECT_EQ(PreferenceStore::shared().getInt("ANALYTICS_ENABLED", 1), 0) << "stored at once";
    top();
    EXPECT_EQ(consent->currentPanel, Panel::WARNING);
    EXPECT_EQ(labels(), "Let me fix my settings | I understand");
    EXPECT_TRUE(answers.empty());
    bottom();
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_EQ(mediation->hasUserConsent(), false);
    EXPECT_EQ(status(), 0);
    EXPECT_TRUE(reconsentShown());
    EXPECT_TRUE(AdController::gdpr_done());

    restartGame();
    startGame();
    EXPECT_TRUE(reconsentShown()) << "shown at once, before the SDK is ready";
    ASSERT_TRUE(runUntil([] { return AdController::IsSDK_Ready(); }));
    EXPECT_FALSE(consent->GDPRPanel->activeSelf()) << "settled on the device";
}

TEST_F(ConsentScreensTest, FixingTheSettingsFromTheWarningShowsTheStoredToggles) {
    openAtWelcome();
    bottom();
    bottom();
    consent->AdToggle->setIsOn(false);
    top();
    ASSERT_EQ(consent->currentPanel, Panel::WARNING);
    consent->AdToggle->setIsOnWithoutNotify(true);  // whatever the switch shows, the stored value wins
    top();
    EXPECT_EQ(consent->currentPanel, Panel::SETTINGS);
    EXPECT_TRUE(consent->SettingsPanel->activeSelf());
    EXPECT_FALSE(consent->WarningPanel->activeSelf());
    // Nothing was stored for this switch, and without a value it counts as on.
    EXPECT_TRUE(consent->AnalToggle->isOn());
    EXPECT_FALSE(consent->AdToggle->isOn());
    bottom();
    EXPECT_EQ(consent->currentPanel, Panel::INFO) << "Back";
}

// Begins as a device whose player refused earlier. The reconsent button skips welcome and info,
// and with both toggles on the top button consents straight from settings, without the warning.
TEST_F(ConsentScreensTest, ReconsentThroughTheSettingsPanelWithBothTogglesOn) {
    PreferenceStore::shared().setInt("CONSENT_STATUS", 0);
    PreferenceStore::shared().setInt("CONSENT_TASK_DONE_FLAG", 1);
    PreferenceStore::shared().setInt("AD_ENABLED", 0);
    startGame();
    consent->OnGDPR_UI_Completion.subscribe([this](bool yes) { answers.push_back(yes); });
    // No tick has run yet: the button depends on the stored refusal and not on the SDK.
    ASSERT_TRUE(reconsentShown());
    ASSERT_TRUE(consent->Annoyingbutton->getComponent<Button>()->press());
    EXPECT_EQ(consent->currentPanel, Panel::SETTINGS);
    EXPECT_FALSE(reconsentShown());
    EXPECT_FALSE(consent->AdToggle->isOn());
    consent->AdToggle->setIsOn(true);
    top();
    EXPECT_EQ(answers, std::vector<bool>{true});
    EXPECT_EQ(status(), 1);
    EXPECT_FALSE(reconsentShown());
}

TEST_F(ConsentScreensTest, SettingsMenuEntryShowsOnlyToPlayersWhoAnsweredTheWindow) {
    struct Case {
        const char* region;
        int storedStatus;  // -1: never answered
        bool shown;
    };
    const Case cases[] = {{"other", -1, false}, {"other", 0, true}, {"other", 1, true}};
    for (const Case& c : cases) {
        config.consentRegion = c.region;
        // With -1 both keys stay unset. Outside the region the question then settles itself with
        // no status stored, and a player who wasn't asked gets no menu entry.
        if (c.storedStatus >= 0) {
            PreferenceStore::shared().setInt("CONSENT_STATUS", c.storedStatus);
            PreferenceStore::shared().setInt("CONSENT_TASK_DONE_FLAG", 1);
        }
        startGame();
        GameObject* menu = world->createObject("SettingsMenu");
        auto* entry = Quenmark::Ad::ConsentWindow::buildSettingsEntry(menu->transform());
        // The SDK has a start delay of 0.5 s, so after this one tick consent is still open even
        // where an answer is stored.
        tick();
        GameObject* button = entry->gdprButtonInSettings->gameObject();
        EXPECT_FALSE(button->activeSelf()) << "hidden until the question is settled";
        ASSERT_TRUE(runUntil([] { return AdController::gdpr_done(); }));
        // One more tick, so that the entry can notice that consent is done.
        tick();
        EXPECT_EQ(button->activeSelf(), c.shown) << c.storedStatus;
        if (c.shown) {
            ASSERT_TRUE(entry->gdprButtonInSettings->press());
            EXPECT_TRUE(consent->GDPRPanel->activeSelf());
            EXPECT_EQ(consent->currentPanel, Panel::SETTINGS);
        } else {
            EXPECT_FALSE(PreferenceStore::shared().hasKey("CONSENT_STATUS"));
            EXPECT_FALSE(consent->GDPRPanel->activeSelf());
        }
        restartGame();
        PreferenceStore::shared().deleteAll();
    }
}
