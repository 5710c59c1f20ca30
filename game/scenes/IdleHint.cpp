/*
 * Builds the idle hint, a hand and a caption card, and gives both to the IdleChecker, which is
 * left to show them. The card carries a small component that chooses its words whenever the card
 * is switched on, so whoever shows it needs to know nothing about the phase.
 */
#include "game/scenes/IdleHint.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiArt.h"
#include "game/cake/PhaseManager.h"
#include "game/flow/IdleChecker.h"
#include "game/scenes/UiKit.h"

using engine::Vec2;
using ui::Place;

namespace {

// Picks the caption each time the hint shows.
class HintCaption : public engine::Component {
public:
    const char* typeName() const override { return "HintCaption"; }
    engine::Ref<engine::Text> label;

protected:
    void onEnable() override {
        // The label is assigned after the component is added, so an enable before that finds none
        // and leaves.
        engine::Text* t = label.get();
        if (!t) return;
        // The instance is tested first, so phase() is not asked when there is no phase manager.
        // Without one, or once all phases are over, the drag text is used. A phase change while
        // the card is showing does not alter the words until the next enable.
        const bool dropping = PhaseManager::instance.get() && !PhaseManager::allPhaseOver &&
                              PhaseManager::phase() == GamePhase::DropPatty;
        t->text = dropping ? "Tap to drop the layer!" : "Drag on the cake!";
    }
};

}  // namespace

void buildIdleHint(engine::GameObject* canvas, IdleChecker* idle) {
    engine::GameObject* hand = ui::image(canvas, "IdleHand", Place::centred(0.5f, 0.5f, Vec2(40.0f, -60.0f), Vec2(120.0f)),
                                         engine::UiArt::hand(), ui::colors::white)
                                   ->gameObject();
    // Under the hand and right of middle: the resting bag sits low on the left at the same height.
    engine::GameObject* pill = ui::image(canvas, "IdleText", Place::centred(0.5f, 0.5f, Vec2(75.0f, -170.0f), Vec2(360.0f, 68.0f)),
                                         engine::UiArt::pillButton(), engine::Color(1.0f, 0.976f, 0.937f, 0.94f))
                                   ->gameObject();
    auto* caption = pill->addComponent<HintCaption>();
    caption->label = ui::label(pill, "Caption", Place::fill(10.0f), "Drag on the cake!", 34.0f, ui::colors::berry,
                               engine::TextAnchor::MiddleCenter, true);
    idle->gameidle = hand;
    idle->text = pill;
    hand->setActive(false);
    pill->setActive(false);
}
