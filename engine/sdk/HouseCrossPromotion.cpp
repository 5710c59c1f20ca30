/*
 * Shows one promotional tile over the game and supplies the process-wide CrossPromotion object.
 * The first call of shared() creates the house version unless install() has already put another in
 * the slot. The first showMRec that gets a parent object from the pump builds the canvas, shade
 * and tile; later calls reuse them and only set the placement anew. hideMRec switches the canvas
 * off and keeps it for the next show.
 */
#include "engine/sdk/HouseCrossPromotion.h"

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/sdk/Platform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/ModalWindow.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiArt.h"

namespace engine::sdk {

namespace {
// A local static is constructed at first use, so shared() and install() work even when called
// while other globals are still being initialised.
std::unique_ptr<CrossPromotion>& slot() {
    static std::unique_ptr<CrossPromotion> sdk;
    return sdk;
}
}  // namespace

// The configured text is copied when the house version is created, so the configuration must be
// set before the first call; a later change does not reach the tile. After install(nullptr) the
// next call creates a fresh house version.
CrossPromotion& CrossPromotion::shared() {
    if (!slot()) slot() = std::make_unique<HouseCrossPromotion>(Platform::config().crossPromoText);
    return *slot();
}

// Destroys the previous object, so references obtained from shared() before this call must not be
// used afterwards.
void CrossPromotion::install(std::unique_ptr<CrossPromotion> sdk) { slot() = std::move(sdk); }

HouseCrossPromotion::HouseCrossPromotion(std::string text) : text_(std::move(text)) {}

void HouseCrossPromotion::initialize() { initialized_ = true; }

void HouseCrossPromotion::build(GameObject* parent) {
    World* world = parent->world();
    GameObject* root = world->createObject("CrossPromoCanvas", parent->transform());
    root->addComponent<Canvas>()->sortOrder = 800;
    // Up, the tile is the one window: a light shade under it takes the touch that hides it, so nothing
    // beneath (a level tile, the play button) is pressed by it.
    root->addComponent<ModalWindow>();
    canvas_ = root;

    GameObject* shade = world->createObject("CrossPromoShade", root->transform());
    shade->addComponent<RectTransform>()->stretch();
    shade->addComponent<Image>()->color = Color(0.2f, 0.08f, 0.14f, 0.35f);

    GameObject* tile = world->createObject(kTileName, root->transform());
    tile_ = tile->addComponent<RectTransform>();
    auto* panel = tile->addComponent<Image>();
    panel->sprite = UiArt::roundedPanel();
    panel->type = ImageType::Sliced;
    panel->color = Color(1.0f, 0.48f, 0.66f, 1.0f);
    panel->raycastTarget = false;  // a touch on the tile falls to the shade

    // Three dabs of cream: the tile takes no taps, so it shows no play button.
    const Color creams[] = {Color(1.0f), Color(0.37f, 0.78f, 0.66f, 1.0f), Color(1.0f, 0.78f, 0.25f, 1.0f)};
    for (int i = 0; i < 3; ++i) {
        GameObject* dab = world->createObject("Cream", tile->transform());
        auto* dabRect = dab->addComponent<RectTransform>();
        dabRect->setAnchors({0.5f, 0.64f}, {0.5f, 0.64f});
        dabRect->anchoredPosition = {(static_cast<float>(i) - 1.0f) * 56.0f, i == 1 ? 12.0f : 0.0f};
        dabRect->sizeDelta = {48.0f, 48.0f};
        auto* icon = dab->addComponent<Image>();
        icon->sprite = UiArt::circle();
        icon->color = creams[i];
        icon->raycastTarget = false;
    }

    GameObject* words = world->createObject("Label", tile->transform());
    auto* wordsRect = words->addComponent<RectTransform>();
    // Anchored to fractions of the tile, 8 to 92 percent across and 8 to 45 percent up, so the
    // text area follows whatever size showMRec gives the tile.
    wordsRect->setAnchors({0.08f, 0.08f}, {0.92f, 0.45f});
    wordsRect->sizeDelta = {0.0f, 0.0f};
    auto* label = words->addComponent<Text>();
    label->text = text_;
    label->fontSize = 24.0f;
    label->bold = true;
    label->color = Color(1.0f);
    label->alignment = TextAnchor::MiddleCenter;
}

void HouseCrossPromotion::showMRec(float xPercent, float yPercent, float widthPercent, float heightPercent,
                                   float rotationDegrees) {
    // Counts requests, not tiles shown: the count rises even when there is no parent and the call
    // ends early. A call before initialisation is only warned about and still shows the tile.
    ++showRequests_;
    if (!initialized_) Log::warning("Cross promotion: showing the tile before initialisation");
    GameObject* parent = pump_.ensure({});
    if (!parent) return;
    if (!canvas_) build(parent);
    canvas_->setActive(true);
    // Percent from the top-left corner; the canvas measures from the bottom-left.
    const float left = xPercent / 100.0f, top = 1.0f - yPercent / 100.0f;
    // For x 10, y 20, width 30 and height 25, left is 0.1 and top is 0.8, so the anchors run from
    // {0.1, 0.55} to {0.4, 0.8}.
    tile_->setAnchors({left, top - heightPercent / 100.0f}, {left + widthPercent / 100.0f, top});
    // The centre pivot makes the rotation below turn the tile about its middle, and the zero
    // offset and size make it fill the anchored area exactly.
    tile_->pivot = {0.5f, 0.5f};
    tile_->anchoredPosition = {0.0f, 0.0f};
    tile_->sizeDelta = {0.0f, 0.0f};
    tile_->transform()->setLocalEulerAngles({0.0f, 0.0f, rotationDegrees});
    showing_ = true;
}

void HouseCrossPromotion::hideMRec() {
    if (canvas_) canvas_->setActive(false);
    showing_ = false;
}

}  // namespace engine::sdk
