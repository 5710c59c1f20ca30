/*
 * Assembles the download widgets from a few small helpers: node places a rectangle under a parent,
 * image and label dress it, and bar stacks two images into a progress bar. BuildDlcScreens grows
 * one canvas with them under the view's object, then stores the widgets the view works with in its
 * references. Button actions are attached later, in DlcUIView::InitView, which skips a button that
 * is not set, so the build has to come first.
 */
#include "game/dlc/DlcScreens.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/ModalWindow.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiArt.h"
#include "game/dlc/DlcUIView.h"

namespace Quenmark::DLC {

namespace {

using engine::Color;
using engine::GameObject;
using engine::Vec2;

constexpr int UI_LAYER = 5;
constexpr int DLC_CANVAS_ORDER = 90;  // above the game's own screens

// The game's palette.
const Color cream{1.0f, 0.976f, 0.937f, 1.0f};
const Color rose{0.937f, 0.412f, 0.596f, 1.0f};
const Color berry{0.588f, 0.086f, 0.447f, 1.0f};
const Color cocoa{0.365f, 0.227f, 0.196f, 1.0f};
const Color shade{0.16f, 0.06f, 0.12f, 0.55f};
const Color white{1.0f, 1.0f, 1.0f, 1.0f};
const Color trough{0.93f, 0.86f, 0.89f, 1.0f};

// With both anchors at one point, size is the widget's own size, as centred uses it. With the
// anchors apart, size is added to the span between them, so filling passes zero to match its
// parent.
GameObject* node(GameObject* parent, const std::string& name, Vec2 anchorMin, Vec2 anchorMax, Vec2 position,
                 Vec2 size) {
    GameObject* g = parent->world()->createObject(name, parent->transform());
    g->setLayer(UI_LAYER);
    auto* rt = g->addComponent<engine::RectTransform>();
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    return g;
}

GameObject* centred(GameObject* parent, const std::string& name, Vec2 position, Vec2 size) {
    return node(parent, name, Vec2(0.5f), Vec2(0.5f), position, size);
}

GameObject* filling(GameObject* parent, const std::string& name) {
    return node(parent, name, Vec2(0.0f), Vec2(1.0f), Vec2(0.0f), Vec2(0.0f));
}

engine::Image* image(GameObject* g, std::shared_ptr<engine::Sprite> sprite, Color color, bool catchesPointer) {
    auto* img = g->addComponent<engine::Image>();
    img->sprite = std::move(sprite);
    // Reads the image's own pointer, since the parameter has just been moved from and is empty. A
    // sprite with a border is sliced so that its corners keep their shape at different sizes.
    if (img->sprite && img->sprite->hasBorder()) img->type = engine::ImageType::Sliced;
    img->color = color;
    img->raycastTarget = catchesPointer;
    return img;
}

engine::Text* label(GameObject* g, const std::string& text, float fontSize, Color color, bool bold) {
    auto* t = g->addComponent<engine::Text>();
    t->text = text;
    t->fontSize = fontSize;
    t->color = color;
    t->alignment = engine::TextAnchor::MiddleCenter;
    t->bold = bold;
    // The text lets the pointer through, so a press on a caption reaches the button's image
    // beneath it.
    t->raycastTarget = false;
    return t;
}

// A bar: the trough, and inside it a horizontally filled image that the view drives.
engine::Image* bar(GameObject* parent, const std::string& name, Vec2 position, Vec2 size, Color color) {
    GameObject* frame = centred(parent, name, position, size);
    image(frame, engine::UiArt::progressBarFrame(), trough, false);
    // Stretched over the frame but 8 units smaller both ways, so a rim of the trough stays
    // visible: a 440 by 36 bar gets a fill of 432 by 28.
    GameObject* fill = node(frame, "Fill", Vec2(0.0f), Vec2(1.0f), Vec2(0.0f), Vec2(-8.0f));
    engine::Image* img = image(fill, engine::UiArt::progressBarFill(), color, false);
    // Has to follow image(), which sets Sliced for a sprite with a border and would overwrite
    // this.
    img->type = engine::ImageType::Filled;
    img->fillMethod = engine::FillMethod::Horizontal;
    img->fillAmount = 0.0f;
    return img;
}

}  // namespace

void BuildDlcScreens(DlcUIView& view) {
    GameObject* owner = view.gameObject();
    GameObject* root = owner->world()->createObject("DlcCanvas", owner->transform());
    root->setLayer(UI_LAYER);
    root->addComponent<engine::Canvas>()->sortOrder = DLC_CANVAS_ORDER;

    // Full-screen shade that keeps the pointer off the game while the player waits.
    GameObject* blocker = filling(root, "DlcBlocker");
    image(blocker, nullptr, shade, true);
    blocker->addComponent<engine::ModalWindow>();

    GameObject* card = centred(root, "DlcProgress", Vec2(0.0f, 40.0f), Vec2(440.0f, 340.0f));
    image(card, engine::UiArt::roundedPanel(), cream, true);
    engine::Text* title =
        label(centred(card, "Title", Vec2(0.0f, 115.0f), Vec2(400.0f, 60.0f)), DlcUIView::kProgressTitle, 34.0f, berry, true);
    engine::Text* percent = label(centred(card, "Percent", Vec2(0.0f, 10.0f), Vec2(400.0f, 90.0f)), "0%", 64.0f, rose, true);
    // Takes the percentage's place on the card; the view shows one of the two at a time.
    engine::Text* error = label(centred(card, "ConnectionError", Vec2(0.0f, 10.0f), Vec2(400.0f, 130.0f)), "", 26.0f,
                                cocoa, false);
    GameObject* back = centred(card, "DlcBack", Vec2(0.0f, -118.0f), Vec2(200.0f, 64.0f));
    image(back, engine::UiArt::pillButton(), berry, true);
    label(filling(back, "Label"), "Back", 28.0f, white, true);
    auto* backButton = back->addComponent<engine::Button>();

    GameObject* debug = node(root, "DlcDebug", Vec2(0.0f, 1.0f), Vec2(1.0f, 1.0f), Vec2(0.0f, -110.0f),
                             Vec2(-40.0f, 180.0f));
    // Unlike the card, this panel does not catch the pointer.
    image(debug, engine::UiArt::roundedPanel(), cream, false);
    engine::Text* status = label(centred(debug, "Status", Vec2(0.0f, 50.0f), Vec2(460.0f, 50.0f)), "", 26.0f, cocoa, false);
    engine::Image* taskBar = bar(debug, "TaskBar", Vec2(0.0f, -5.0f), Vec2(440.0f, 36.0f), rose);
    engine::Image* overallBar = bar(debug, "OverallBar", Vec2(0.0f, -55.0f), Vec2(440.0f, 36.0f), berry);

    // A child of the canvas and not of the card, so it can also appear in debug mode, when the
    // card is hidden. The card reaches down to 40 - 170 = -130 and the button up to -190 + 42 =
    // -148, which keeps them 18 units apart.
    GameObject* restart = centred(root, "DlcRestart", Vec2(0.0f, -190.0f), Vec2(260.0f, 84.0f));
    image(restart, engine::UiArt::pillButton(), rose, true);
    label(filling(restart, "Label"), "Try again", 32.0f, white, true);
    auto* restartButton = restart->addComponent<engine::Button>();
    // InitView hides the panels but not this button, so it has to start hidden here.
    restart->setActive(false);

    view.blockerPanel = blocker;
    view.progressUI = card;
    view.debugUI = debug;
    view.percentCompleteTxt = percent;
    view.connectionErrorTxt = error;
    view.titleTxt = title;
    view.statusTxtDebug = status;
    view.thisTaskProgImgDebug = taskBar;
    view.overallProgImgDebug = overallBar;
    view.restartForTimeout = restartButton;
    view.backButton = backButton;
    // Hidden until shown; InitView hides them again in any case.
    blocker->setActive(false);
    card->setActive(false);
    debug->setActive(false);
}

}  // namespace Quenmark::DLC
