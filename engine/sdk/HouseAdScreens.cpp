/*
 * Draws the house ads as two separate UI trees, a full-screen card and a banner strip. Each tree
 * is built the first time it is opened; after that, opening and closing only switch its root on
 * and off, so texts and colours must be set again at each opening. The card is driven from
 * outside: openCard starts it at a count of three, the owner passes falling values to
 * setCountdown, and at zero the close button takes the place of the number. A press on that button
 * only calls onClosePressed, and the card stays up until closeCard is called.
 */
#include "engine/sdk/HouseAdScreens.h"

#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/ModalWindow.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiArt.h"

namespace engine::sdk {

namespace {

const Color kCream{1.0f, 0.965f, 0.925f, 1.0f};
const Color kPink{1.0f, 0.48f, 0.66f, 1.0f};
const Color kCocoa{0.35f, 0.23f, 0.18f, 1.0f};

GameObject* child(GameObject* parent, const char* name) {
    return parent->world()->createObject(name, parent->transform());
}

// Both anchors are the same point, so size is the full width and height, and position is the
// offset from that point of the parent. With anchor {1, 1}, for example, a position of {-44, -44}
// lies inward from the top-right corner.
RectTransform* place(GameObject* o, Vec2 anchor, Vec2 position, Vec2 size) {
    auto* rect = o->addComponent<RectTransform>();
    rect->setAnchors(anchor, anchor);
    rect->anchoredPosition = position;
    rect->sizeDelta = size;
    return rect;
}

// A null sprite is allowed and leaves a plain coloured area of type Simple. Sliced is chosen for a
// sprite with a border, so that its corners keep their shape when the panel is stretched.
Image* image(GameObject* o, std::shared_ptr<Sprite> sprite, const Color& color) {
    auto* img = o->addComponent<Image>();
    img->sprite = std::move(sprite);
    img->type = img->sprite && img->sprite->hasBorder() ? ImageType::Sliced : ImageType::Simple;
    img->color = color;
    return img;
}

Text* label(GameObject* o, const std::string& text, float size, const Color& color, bool bold) {
    auto* t = o->addComponent<Text>();
    t->text = text;
    t->fontSize = size;
    t->color = color;
    t->bold = bold;
    t->alignment = TextAnchor::MiddleCenter;
    return t;
}

Canvas* canvas(GameObject* o, int sortOrder) {
    auto* c = o->addComponent<Canvas>();
    c->sortOrder = sortOrder;
    return c;
}

}  // namespace

// Runs once, from openCard, and keeps references to the parts that change later. Headline, note
// and number start empty because openCard fills them before the card is used.
void HouseAdScreens::buildCard(GameObject* parent) {
    GameObject* root = child(parent, "HouseAdCanvas");
    canvas(root, 1000);
    root->addComponent<ModalWindow>();
    card_ = root;

    // The dim layer catches every touch: nothing under an ad can be played.
    GameObject* dim = child(root, "Dim");
    dim->addComponent<RectTransform>()->stretch();
    image(dim, nullptr, Color(0.12f, 0.06f, 0.08f, 0.82f));

    GameObject* panel = child(root, "Card");
    place(panel, {0.5f, 0.5f}, {0.0f, 0.0f}, {440.0f, 600.0f});
    image(panel, UiArt::roundedPanel(), kCream);

    GameObject* badge = child(panel, "AdBadge");
    place(badge, {0.0f, 1.0f}, {48.0f, -34.0f}, {64.0f, 32.0f});
    image(badge, UiArt::pillButton(), Color(0.85f, 0.82f, 0.78f, 1.0f));
    label(child(badge, "Label"), "Ad", 18.0f, kCocoa, true)->gameObject()->addComponent<RectTransform>()->stretch();

    GameObject* title = child(panel, "Title");
    place(title, {0.5f, 1.0f}, {0.0f, -110.0f}, {380.0f, 70.0f});
    label(title, "Frosting", 56.0f, kPink, true);

    // Three dabs of cream in the game's colours: no stars, which would read as a claim about the player.
    const Color creams[] = {kPink, Color(0.37f, 0.78f, 0.66f, 1.0f), Color(1.0f, 0.78f, 0.25f, 1.0f)};
    for (int i = 0; i < 3; ++i) {
        GameObject* dab = child(panel, "Cream");
        // Gives x of -90, 0 and 90 for the three dabs; the middle one also sits 20 units higher,
        // at 70 instead of 50.
        const float x = (static_cast<float>(i) - 1.0f) * 90.0f;
        place(dab, {0.5f, 0.5f}, {x, i == 1 ? 70.0f : 50.0f}, {72.0f, 72.0f});
        image(dab, UiArt::circle(), creams[i]);
    }

    GameObject* headline = child(panel, "Headline");
    place(headline, {0.5f, 0.5f}, {0.0f, -70.0f}, {380.0f, 120.0f});
    headline_ = label(headline, "", 30.0f, kCocoa, true);

    GameObject* note = child(panel, "RewardNote");
    place(note, {0.5f, 0.0f}, {0.0f, 90.0f}, {380.0f, 50.0f});
    rewardNote_ = label(note, "", 24.0f, kCocoa, false);

    GameObject* countdown = child(panel, "Countdown");
    place(countdown, {1.0f, 1.0f}, {-44.0f, -44.0f}, {52.0f, 52.0f});
    image(countdown, UiArt::circle(), Color(0.85f, 0.82f, 0.78f, 1.0f));
    GameObject* number = child(countdown, "Number");
    number->addComponent<RectTransform>()->stretch();
    countdown_ = label(number, "", 26.0f, kCocoa, true);
    countdownBadge_ = countdown;

    GameObject* close = child(panel, kCloseButtonName);
    // Shares its corner position with the countdown badge, so setCountdown must keep just one of
    // the two active.
    place(close, {1.0f, 1.0f}, {-44.0f, -44.0f}, {56.0f, 56.0f});
    image(close, UiArt::circle(), kPink);
    auto* button = close->addComponent<Button>();
    // The callback is looked up at the moment of the press, so onClosePressed may be set or
    // replaced after the card is built, and an empty one makes the press do nothing. The listener
    // holds this, so the object must stay at its address for as long as the button can be pressed.
    button->onClick.addListener([this] {
        if (onClosePressed) onClosePressed();
    });
    GameObject* cross = child(close, "Label");
    cross->addComponent<RectTransform>()->stretch();
    label(cross, "X", 28.0f, Color(1.0f), true);
    closeButton_ = close;
}

// rewarded_ and the note must be set before setCountdown, which reads the flag and may overwrite
// the note. The starting 3 agrees with HouseAdMediation::kCloseAfterSeconds; change the two
// together.
void HouseAdScreens::openCard(GameObject* parent, const std::string& headline, bool rewarded) {
    if (!card_) buildCard(parent);
    rewarded_ = rewarded;
    headline_->text = headline;
    rewardNote_->text = rewarded ? "Watch to the end for your reward" : "";
    card_->setActive(true);
    setCountdown(3);
}

void HouseAdScreens::setCountdown(int secondsLeft) {
    if (!card_) return;
    countdown_->text = std::to_string(secondsLeft);
    countdownBadge_->setActive(secondsLeft > 0);
    closeButton_->setActive(secondsLeft <= 0);
    // Once this text is set, a later positive count does not bring the first note back; the next
    // openCard does.
    if (rewarded_ && secondsLeft <= 0) rewardNote_->text = "Reward earned!";
}

void HouseAdScreens::closeCard() {
    if (card_) card_->setActive(false);
}

// Leaves the strip without anchors or size, since showBanner sets them at every call. The sort
// order of 900 lies between the cross-promotion tile's 800 and the card's 1000.
void HouseAdScreens::buildBanner(GameObject* parent) {
    GameObject* root = child(parent, "HouseBannerCanvas");
    canvas(root, 900);
    GameObject* strip = child(root, "Banner");
    strip->addComponent<RectTransform>();
    image(strip, nullptr, Color(1.0f));
    GameObject* text = child(strip, "Label");
    text->addComponent<RectTransform>()->stretch();
    label(text, "Frosting - pipe, smooth and stack", 22.0f, kCocoa, true);
    banner_ = root;
    bannerStrip_ = strip;
}

void HouseAdScreens::showBanner(GameObject* parent, BannerPosition position, const Color& background) {
    if (!banner_) buildBanner(parent);
    banner_->setActive(true);
    GameObject* strip = bannerStrip_.get();
    strip->getComponent<Image>()->color = background;

    // Centred positions span the width; corner positions are a standard 320-unit banner in that corner.
    const int p = static_cast<int>(position);
    // Relies on the numeric order of BannerPosition: 0 to 2 are the top row, 3 is the centre, and
    // 4 onwards the bottom row, each row running left to right. A value of 6 gives y 0, column 2
    // and x 1, the bottom-right corner; 5 gives column 1 and so the full width.
    const float y = p <= 2 ? 1.0f : (p == 3 ? 0.5f : 0.0f);
    const int column = p <= 2 ? p : (p == 3 ? 1 : p - 4);
    const bool full = column == 1;
    auto* rect = strip->getComponent<RectTransform>();
    const float x = column * 0.5f;
    rect->setAnchors({full ? 0.0f : x, y}, {full ? 1.0f : x, y});
    // The pivot equals the anchor point, so the strip grows inward from its edge or corner instead
    // of hanging half outside the screen.
    rect->pivot = {x, y};
    rect->anchoredPosition = {0.0f, 0.0f};
    // With anchors spread from 0 to 1 the size is added to the parent's width, so 0 means exactly
    // full width; with joined anchors 320 is the width itself.
    rect->sizeDelta = {full ? 0.0f : 320.0f, 50.0f};
}

void HouseAdScreens::hideBanner() {
    if (banner_) banner_->setActive(false);
}

}  // namespace engine::sdk
