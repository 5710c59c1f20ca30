/*
 * Builds the consent screens and the privacy entry for the settings in code, without a template.
 * Small helpers each add one kind of element, and the two build methods combine them into an
 * object tree and hand the parts to a controller component. The four text panels share one card,
 * with one title, one pair of buttons and one policy link. Panels, window and reopening button all
 * start inactive, so nothing is visible until other code activates it. Both methods read the world
 * from the parent, which must not be null.
 */
#include "game/ads/ConsentWindow.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/ModalWindow.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiArt.h"
#include "game/ads/ButtonOpensLink.h"
#include "game/ads/GDPRController.h"
#include "game/ads/GDPR_SettingsButtonControl.h"

namespace Quenmark::Ad {

namespace {

using engine::GameObject;
using engine::Vec2;

const engine::Color kCream{1.0f, 0.965f, 0.925f, 1.0f};
const engine::Color kPink{1.0f, 0.48f, 0.66f, 1.0f};
const engine::Color kBlush{1.0f, 0.86f, 0.9f, 1.0f};
const engine::Color kCocoa{0.35f, 0.23f, 0.18f, 1.0f};
const engine::Color kTrack{0.82f, 0.78f, 0.76f, 1.0f};

const char* kWelcomeText =
    "We use your data to show you ads that fit and to learn which cakes you enjoy most.\n\n"
    "That keeps Frosting free for everyone.";
const char* kInfoText =
    "Our ad partners may use an advertising id to choose the ads you see. Analytics tells us which levels "
    "are too hard or too easy.\n\nNothing you do here is sold, and you can change your choice at any time in "
    "the settings.";
const char* kSettingsText = "Choose what Frosting may use:";
const char* kWarningText =
    "Without your consent the ads you see will be less relevant, and we cannot learn how to make the game "
    "better for you.\n\nYou can change this later in the settings.";

GameObject* child(GameObject* parent, const char* name) { return parent->world()->createObject(name, parent->transform()); }

// Both anchors are the same point, so the element keeps the given size and sits at an offset from
// that point of its parent instead of stretching with it.
engine::RectTransform* place(GameObject* o, Vec2 anchor, Vec2 position, Vec2 size) {
    auto* rect = o->addComponent<engine::RectTransform>();
    rect->setAnchors(anchor, anchor);
    rect->anchoredPosition = position;
    rect->sizeDelta = size;
    return rect;
}

engine::Image* image(GameObject* o, std::shared_ptr<engine::Sprite> sprite, const engine::Color& color) {
    auto* img = o->addComponent<engine::Image>();
    img->sprite = std::move(sprite);
    // Reads the member, since the parameter has been moved from. A sprite with a border is drawn
    // sliced, so that its corners keep their shape at any size; a null sprite is allowed and gives
    // a plain coloured area.
    img->type = img->sprite && img->sprite->hasBorder() ? engine::ImageType::Sliced : engine::ImageType::Simple;
    img->color = color;
    return img;
}

engine::Text* label(GameObject* o, const std::string& text, float size, const engine::Color& color, bool bold,
                    engine::TextAnchor alignment = engine::TextAnchor::MiddleCenter) {
    auto* t = o->addComponent<engine::Text>();
    t->text = text;
    t->fontSize = size;
    t->color = color;
    t->bold = bold;
    t->alignment = alignment;
    return t;
}

engine::Text* fillLabel(GameObject* parent, const std::string& text, float size, const engine::Color& color, bool bold) {
    // The text gets an object of its own because the parent already carries an Image.
    GameObject* o = child(parent, "Label");
    o->addComponent<engine::RectTransform>()->stretch(8.0f);
    return label(o, text, size, color, bold);
}

engine::Button* pillButton(GameObject* parent, const char* name, Vec2 anchor, Vec2 position, Vec2 size,
                           const engine::Color& color) {
    GameObject* o = child(parent, name);
    place(o, anchor, position, size);
    image(o, engine::UiArt::pillButton(), color);
    return o->addComponent<engine::Button>();
}

GameObject* panel(GameObject* window, const char* name, const char* body) {
    GameObject* o = child(window, name);
    auto* rect = o->addComponent<engine::RectTransform>();
    rect->setAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
    // Leaves room on the card for the shared parts. On the card of 480 by 760 the panel is 480 -
    // 36 - 36 = 408 wide and 760 - 230 - 120 = 410 high. The upper button, centred 176 above the
    // bottom edge and 76 high, ends at 214, just below the panel.
    rect->setOffsets({36.0f, 230.0f}, {-36.0f, -120.0f});
    GameObject* text = child(o, "Body");
    auto* textRect = text->addComponent<engine::RectTransform>();
    textRect->setAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
    textRect->setOffsets({0.0f, 0.0f}, {0.0f, 0.0f});
    label(text, body, 25.0f, kCocoa, false, engine::TextAnchor::UpperLeft);
    // The panels cover the same area of the card, so each starts hidden and is shown by later
    // code.
    o->setActive(false);
    return o;
}

// A switch: a grey track, a pink fill that fades in while on, and a knob that slides across.
engine::Toggle* switchRow(GameObject* parent, const char* name, const char* caption, float y) {
    GameObject* row = child(parent, name);
    // Anchored to the top centre of the parent, so y is negative and counts downwards.
    place(row, {0.5f, 1.0f}, {0.0f, y}, {400.0f, 64.0f});
    GameObject* text = child(row, "Caption");
    auto* textRect = text->addComponent<engine::RectTransform>();
    textRect->setAnchors({0.0f, 0.0f}, {0.7f, 1.0f});
    textRect->setOffsets({0.0f, 0.0f}, {0.0f, 0.0f});
    label(text, caption, 28.0f, kCocoa, true, engine::TextAnchor::MiddleLeft);

    GameObject* track = child(row, "Switch");
    // The offset of -52 is half the width of 104, which puts the right end of the track on the
    // right edge of the row.
    place(track, {1.0f, 0.5f}, {-52.0f, 0.0f}, {104.0f, 52.0f});
    image(track, engine::UiArt::pillButton(), kTrack);
    auto* toggle = track->addComponent<engine::Toggle>();
    GameObject* fill = child(track, "On");
    fill->addComponent<engine::RectTransform>()->stretch();
    auto* fillImage = image(fill, engine::UiArt::pillButton(), kPink);
    // Fill and knob lie on the track, which carries the Toggle. They take no touches themselves,
    // so a tap on either reaches the track.
    fillImage->raycastTarget = false;
    GameObject* knob = child(track, "Knob");
    // Starts at the same place as knobOffPosition below; change both together. The track reaches
    // 52 from its centre and the knob has a radius of 22, so at 26 a gap of 52 - 26 - 22 = 4
    // remains at the end.
    auto* knobRect = place(knob, {0.5f, 0.5f}, {-26.0f, 0.0f}, {44.0f, 44.0f});
    image(knob, engine::UiArt::circle(), engine::Color(1.0f))->raycastTarget = false;
    toggle->graphic = fillImage;
    toggle->knob = knobRect;
    toggle->knobOffPosition = {-26.0f, 0.0f};
    toggle->knobOnPosition = {26.0f, 0.0f};
    return toggle;
}

}  // namespace

GDPRController* ConsentWindow::build(engine::Transform* parent, const std::string& privacyPolicyUrl) {
    engine::World* world = parent->gameObject()->world();
    // The tree is created and wired between this call and endConstruction. Add new parts and
    // references inside that span, so that the controller is complete when construction ends.
    world->beginConstruction();
    GameObject* root = world->createObject("GDPRCanvas", parent);
    root->addComponent<engine::Canvas>()->sortOrder = 950;  // above the banner, below an ad on screen

    GameObject* again = child(root, "Annoyingbutton");
    // Bottom left, between the banner strip and the game's own bottom controls.
    place(again, {0.0f, 0.0f}, {68.0f, 77.0f}, {120.0f, 40.0f});
    image(again, engine::UiArt::pillButton(), kBlush);
    again->addComponent<engine::Button>();
    fillLabel(again, "Privacy", 22.0f, kCocoa, true)->shrinkToFit = true;
    again->setActive(false);

    GameObject* window = child(root, "GDPRPanel");
    // Covers the whole canvas, so the dimming image below also lies behind the card and catches
    // touches beside it.
    window->addComponent<engine::RectTransform>()->stretch();
    image(window, nullptr, engine::Color(0.12f, 0.06f, 0.08f, 0.7f));  // keeps touches off the game
    window->addComponent<engine::ModalWindow>();
    GameObject* card = child(window, "Window");
    place(card, {0.5f, 0.5f}, {0.0f, 0.0f}, {480.0f, 760.0f});
    image(card, engine::UiArt::roundedPanel(), kCream);
    GameObject* title = child(card, "Title");
    place(title, {0.5f, 1.0f}, {0.0f, -64.0f}, {420.0f, 64.0f});
    label(title, "Your data, your choice", 31.0f, kPink, true);

    GameObject* welcome = panel(card, "WelcomePanel", kWelcomeText);
    GameObject* info = panel(card, "InfoPanel", kInfoText);
    GameObject* settings = panel(card, "SettingsPanel", kSettingsText);
    engine::Toggle* analytics = switchRow(settings, "Analytics", "Analytics", -110.0f);
    // The rows are 64 high and their centres 80 apart, which leaves a gap of 16 between the two
    // switches.
    engine::Toggle* ads = switchRow(settings, "Ads", "Personal ads", -190.0f);
    GameObject* warning = panel(card, "WarningPanel", kWarningText);

    engine::Button* top = pillButton(card, "TopButton", {0.5f, 0.0f}, {0.0f, 176.0f}, {400.0f, 76.0f}, kPink);
    // This text and the one of the lower button are kept and passed to the controller, because the
    // same two buttons serve all four panels and need captions that suit the current one.
    engine::Text* topText = fillLabel(top->gameObject(), "", 23.0f, engine::Color(1.0f), true);
    engine::Button* bottom = pillButton(card, "BottomButton", {0.5f, 0.0f}, {0.0f, 92.0f}, {400.0f, 64.0f}, kBlush);
    engine::Text* bottomText = fillLabel(bottom->gameObject(), "", 24.0f, kCocoa, true);

    GameObject* link = child(card, "PrivacyPolicy");
    place(link, {0.5f, 0.0f}, {0.0f, 34.0f}, {300.0f, 36.0f});
    // The object has no Image, so the text itself must accept touches for the Button on it to be
    // clicked.
    label(link, "Privacy policy", 20.0f, kPink, false)->raycastTarget = true;
    link->addComponent<engine::Button>();
    // ButtonOpensLink looks for a Button on its own object when it starts, so both have to stay on
    // link.
    link->addComponent<ButtonOpensLink>()->URLtoOpen = privacyPolicyUrl;
    window->setActive(false);

    // Sits on the root and not on the window, so that hiding the window leaves the controller's
    // own object active. It keeps plain references to the parts, so a part that is added above
    // must also be assigned here.
    auto* gdpr = root->addComponent<GDPRController>();
    gdpr->TopButton = top;
    gdpr->BottomButton = bottom;
    gdpr->TopButtonText = topText;
    gdpr->BottomButtonText = bottomText;
    gdpr->AnalToggle = analytics;
    gdpr->AdToggle = ads;
    gdpr->WelcomePanel = welcome;
    gdpr->InfoPanel = info;
    gdpr->SettingsPanel = settings;
    gdpr->WarningPanel = warning;
    gdpr->GDPRPanel = window;
    gdpr->Annoyingbutton = again;
    world->endConstruction();
    return gdpr;
}

GDPR_SettingsButtonControl* ConsentWindow::buildSettingsEntry(engine::Transform* parent) {
    engine::World* world = parent->gameObject()->world();
    world->beginConstruction();
    GameObject* holder = world->createObject("GDPRSettingsEntry", parent);
    // The holder fills its parent and only the button inside it is visible. The control sits on
    // the holder, so the button can be hidden without deactivating the component that manages it.
    holder->addComponent<engine::RectTransform>()->stretch();
    engine::Button* button = pillButton(holder, "GDPRSettingsButton", {0.5f, 0.5f}, {0.0f, 0.0f}, {320.0f, 64.0f}, kBlush);
    fillLabel(button->gameObject(), "Privacy settings", 24.0f, kCocoa, true);
    auto* control = holder->addComponent<GDPR_SettingsButtonControl>();
    // Set before endConstruction, for the same reason as the references in build.
    control->gdprButtonInSettings = button;
    world->endConstruction();
    return control;
}

}  // namespace Quenmark::Ad
