/*
 * Builds the settings window and, as a separate window, the question asked before progress is
 * erased. The panel returned exposes the switches and the Erase button so that the game scene can
 * connect them: the colour aid is bound here, but sound and vibration are bound by the tool sound,
 * and erasing by a listener the scene adds. Both windows stay hidden until a button opens them.
 */
#include "game/scenes/SettingsPanel.h"

#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiArt.h"
#include "game/ads/ConsentWindow.h"
#include "game/cake/ColourAid.h"
#include "game/cake/HapticSoundSource.h"
#include "game/scenes/UiKit.h"

using engine::Vec2;
using ui::Place;

namespace {

// Keeps the switches showing the stored values whenever the window opens.
class SettingsSync : public engine::Component {
public:
    const char* typeName() const override { return "SettingsSync"; }
    engine::Ref<engine::Toggle> sound, haptics, aid;

protected:
    void onEnable() override {
        // The value is set without notifying, so showing a stored setting doesn't run the change
        // listeners and write it back. A switch that isn't assigned yet is skipped.
        if (auto* t = sound.get()) t->setIsOnWithoutNotify(hapticSoundSource::soundEnabled());
        if (auto* t = haptics.get()) t->setIsOnWithoutNotify(hapticSoundSource::hapticEnabled());
        if (auto* t = aid.get()) t->setIsOnWithoutNotify(colourAid::enabled());
    }
};

}  // namespace

SettingsPanel SettingsPanel::build(engine::GameObject* canvas) {
    SettingsPanel p;
    ui::Window w = ui::window(canvas, "SettingsWindow", Vec2(460.0f, 680.0f), ui::colors::cream, true);
    p.root = w.root;
    p.card = w.card;
    auto* sync = w.root->addComponent<SettingsSync>();
    ui::label(w.card, "Headline", Place::top(80.0f, 24.0f), "Settings", 50.0f, ui::colors::berry,
              engine::TextAnchor::MiddleCenter, true);
    engine::GameObject* rows = ui::node(w.card, "Rows", Place::fill(36.0f));
    // The tool sound binds the switches to the stored settings.
    p.sound = ui::toggle(rows, "SoundToggle", Place::top(70.0f, 80.0f), "Sound");
    p.haptics = ui::toggle(rows, "HapticsToggle", Place::top(70.0f, 160.0f), "Vibration");
    p.colourAid = ui::toggle(rows, "ColourAidToggle", Place::top(70.0f, 240.0f), "Colour aid");
    p.colourAid->onValueChanged.addListener([](bool on) { colourAid::setEnabled(on); });
    sync->sound = p.sound;
    sync->haptics = p.haptics;
    sync->aid = p.colourAid;

    engine::GameObject* privacy = ui::node(rows, "Privacy", Place::top(80.0f, 330.0f));
    Quenmark::Ad::ConsentWindow::buildSettingsEntry(privacy->transform());

    // Reset asks first: progress is precious.
    ui::Window confirm = ui::window(canvas, "ResetConfirm", Vec2(440.0f, 300.0f), ui::colors::cream, true);
    ui::label(confirm.card, "Question", Place::top(140.0f, 20.0f, 24.0f), "Erase all progress?\n<size=26>This can't be undone.</size>",
              38.0f, ui::colors::berry, engine::TextAnchor::MiddleCenter, true);
    // The listeners below outlive this function, so they capture the root pointer by value and not
    // the local window struct.
    engine::GameObject* confirmRoot = confirm.root;
    const ui::Answers choice = ui::answers(confirm.card, "ResetYes", "Erase", engine::Color(0.86f, 0.3f, 0.35f, 1.0f),
                                           "ResetNo", "Keep", ui::colors::mint);
    // Only handed out here: what erasing does is decided by whoever adds a listener to it.
    p.erase = choice.left;
    choice.right->onClick.addListener([confirmRoot] { confirmRoot->setActive(false); });
    confirmRoot->setActive(false);

    // Opens the question and erases nothing itself.
    ui::button(rows, "ResetButton", Place::bottom(70.0f, 90.0f), "Reset Progress", engine::Color(0.86f, 0.45f, 0.5f, 1.0f), 28.0f)
        ->onClick.addListener([confirmRoot] { confirmRoot->setActive(true); });
    engine::GameObject* root = w.root;
    ui::button(rows, "CloseSettings", Place::bottom(70.0f, 0.0f), "Done", ui::colors::mint, 30.0f)
        ->onClick.addListener([root] { root->setActive(false); });
    // Hidden last, after the switches are assigned, so that SettingsSync can fill them in the next
    // time the window opens.
    w.root->setActive(false);
    return p;
}
