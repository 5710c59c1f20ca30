/*
 * Builds the in-level interface and hands its widgets to the components that drive them.
 * LevelHud::build puts the two managers on the root first, then fills their fields while it makes
 * the top bar, continue button, pop-in lines and confetti. The result windows come last so that
 * they lie over the rest. Windows and pop-in lines are switched off once they are wired, and
 * showing them is left to other code. The pointers returned refer to objects in the world and own
 * nothing.
 */
#include "game/scenes/LevelHud.h"

#include "engine/anim/Animator.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/ParticleBurst.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiArt.h"
#include "game/flow/ColorLoaderImage.h"
#include "game/flow/GameProgressManager.h"
#include "game/flow/InLevelCanvasManager.h"
#include "game/flow/PopLine.h"
#include "game/flow/SuccessBoxController.h"
#include "game/scenes/UiAnimations.h"
#include "game/scenes/UiKit.h"

using engine::Vec2;
using ui::Place;

namespace {

// Unscaled time keeps the animation running at normal speed when the game's clock is slowed or
// stopped.
engine::Animator* animate(engine::GameObject* g, std::shared_ptr<engine::AnimatorController> controller) {
    auto* a = g->addComponent<engine::Animator>();
    a->controller = std::move(controller);
    a->useUnscaledTime = true;
    return a;
}

// The burst sits 40 above the bottom edge, at the fraction x of the width. The callers use 70
// degrees at 0.1 and 110 at 0.9, mirror images about 90, so the two bursts are symmetrical. It is
// no raycast target, so buttons under it still get their touches.
engine::ParticleBurst* confetti(engine::GameObject* parent, const std::string& name, float x, float direction) {
    auto* burst = ui::node(parent, name, Place::at(x, 0.0f, Vec2(0.0f, 40.0f), Vec2(10.0f)))
                      ->addComponent<engine::ParticleBurst>();
    burst->directionDegrees = direction;
    burst->spreadDegrees = 22.0f;
    burst->colors = {ui::colors::rose, ui::colors::gold, ui::colors::mint, engine::Color(0.55f, 0.7f, 1.0f, 1.0f),
                     ui::colors::white};
    burst->raycastTarget = false;
    return burst;
}

// A line on a soft card that pops in over the cake for a moment; it takes no touches.
PopLine* popLine(engine::GameObject* parent, const std::string& name, const Place& place, float size, float seconds) {
    engine::Image* card = ui::image(parent, name, place, engine::UiArt::roundedPanel(), engine::Color(1.0f, 0.98f, 0.96f, 0.85f));
    // Blocking is turned off on the group, which covers the card and its label together; otherwise
    // touches meant for the cake would stop at the card while it shows.
    auto* group = card->gameObject()->addComponent<engine::CanvasGroup>();
    group->blocksRaycasts = false;
    ui::label(card->gameObject(), "Text", Place::fill(8.0f), "", size, ui::colors::berry, engine::TextAnchor::MiddleCenter, true);
    auto* line = card->gameObject()->addComponent<PopLine>();
    line->holdSeconds = seconds;
    card->gameObject()->setActive(false);
    return line;
}

// A filled bar in a frame.
engine::Image* bar(engine::GameObject* parent, const std::string& name, const Place& place, engine::Color fill) {
    // The fill is a child of the frame, inset by 6 so the frame's edge shows around it. The
    // returned image is the fill: its fillAmount runs from 0 to 1, with 0.5 covering half the
    // width, and themed() on the result colours the fill but leaves the frame white.
    engine::Image* frame = ui::image(parent, name, place, engine::UiArt::progressBarFrame(), ui::colors::white);
    engine::Image* f = ui::image(frame->gameObject(), "Fill", Place::fill(6.0f), engine::UiArt::progressBarFill(), fill);
    f->type = engine::ImageType::Filled;
    f->fillMethod = engine::FillMethod::Horizontal;
    f->fillAmount = 0.0f;
    return f;
}

// An image that takes colour `colorID` of the running level's theme palette.
engine::Image* themed(engine::Image* image, int colorID) {
    // The colour given when the image was made shows until the loader changes it. The same image
    // is returned, so the call can be wrapped around the one that creates it, as the bars do.
    auto* loader = image->gameObject()->addComponent<ColorLoaderImage>();
    loader->colorID = colorID;
    loader->firstFadeTime = 0.35f;
    return image;
}

// A soft band of the theme's light colour behind a window's headline.
void headlineRibbon(engine::GameObject* card, float height, float offset, float sideInset = 18.0f) {
    // Callers add the ribbon before the headline text, so the text is drawn over it. The success
    // window passes a side inset of 76 because its minimise button reaches 18 + 56 = 74 in from
    // the right edge, which leaves a gap of 2.
    themed(ui::image(card, "Ribbon", Place::top(height, offset, sideInset), engine::UiArt::pillButton(), ui::colors::blush),
           ui::ThemePalette::LIGHT);
}

// Page 1 from the top: headline, match bar and the match counting up under it (the one match on the
// page, so the window has no separate final-match label); the two times side by side above the button.
// Page 2: the three star slots above the next-level button.
void buildSuccessWindow(engine::GameObject* parent, InLevelCanvasManager* canvas) {
    ui::Window w = ui::window(parent, "SuccessWindow", Vec2(500.0f, 580.0f), ui::colors::cream, true);
    // The controller sits on the window's root, while both pages fill the same card and so share
    // one area; group1 and group2 tell it which objects belong to which page. The first page
    // starts on and the second off.
    auto* box = w.root->addComponent<SuccessBoxController>();
    headlineRibbon(w.card, 84.0f, 22.0f, 76.0f);
    ui::label(w.card, "Headline", Place::top(80.0f, 24.0f, 76.0f), "Well Done!", 50.0f, ui::colors::berry,
              engine::TextAnchor::MiddleCenter, true);

    engine::GameObject* page1 = ui::node(w.card, "Page1", Place::fill());
    box->progressImage = themed(bar(page1, "MatchBar", Place::at(0.5f, 1.0f, Vec2(0.0f, -140.0f), Vec2(400.0f, 44.0f)),
                                    ui::colors::rose),
                                ui::ThemePalette::MAIN);
    box->progressText = ui::label(page1, "MatchLine", Place::at(0.5f, 1.0f, Vec2(0.0f, -200.0f), Vec2(420.0f, 80.0f)),
                                  "Match: 0%", 52.0f, ui::colors::berry, engine::TextAnchor::MiddleCenter, true);
    // The card is 500 wide: 20 + 220 from the left and the same from the right leave 20 between
    // the two times. The button below ends at 30 + 84 = 114, so texts starting at 132 clear it by
    // 18.
    box->yourTimeText = ui::label(page1, "YourTime", Place::at(0.0f, 0.0f, Vec2(20.0f, 132.0f), Vec2(220.0f, 100.0f)),
                                  "", 34.0f, ui::colors::cocoa, engine::TextAnchor::MiddleCenter);
    box->wolrdTimeText = ui::label(page1, "WorldTime", Place::at(1.0f, 0.0f, Vec2(-20.0f, 132.0f), Vec2(220.0f, 100.0f)),
                                   "", 34.0f, ui::colors::cocoa, engine::TextAnchor::MiddleCenter);
    box->nextWindowButton = ui::button(page1, "SuccessNext", Place::at(0.5f, 0.0f, Vec2(0.0f, 30.0f), Vec2(260.0f, 84.0f)),
                                       "Next", ui::colors::mint, 36.0f);
    box->group1.emplace_back(page1);

    engine::GameObject* page2 = ui::node(w.card, "Page2", Place::fill());
    for (int i = 0; i < 3; ++i) {
        // The three slots stand at x -140, 0 and 140, with the middle one raised to 60 and sized
        // 130, against 30 and 110 for its neighbours. Outline and star share the slot, so the star
        // lies exactly over its outline.
        const Place slot = Place::centred(0.5f, 0.5f, Vec2((i - 1) * 140.0f, i == 1 ? 60.0f : 30.0f), Vec2(i == 1 ? 130.0f : 110.0f));
        ui::image(page2, "Slot" + std::to_string(i), slot, engine::UiArt::starOutline(), engine::Color(0.85f, 0.75f, 0.8f, 1.0f));
        engine::Image* star = ui::image(page2, "Star" + std::to_string(i), slot, engine::UiArt::star(), ui::colors::white);
        box->stars.emplace_back(animate(star->gameObject(), uianim::starMarker()));
    }
    box->nextLevelButton = ui::button(page2, "NextLevelButton", Place::at(0.5f, 0.0f, Vec2(0.0f, 30.0f), Vec2(300.0f, 84.0f)),
                                      "Next Level", ui::colors::mint, 36.0f);
    // Tucks the window away to look at the cake: its own icon, not the way back to the levels.
    engine::Button* minimize = ui::iconButton(w.card, "Minimize", Place::at(1.0f, 1.0f, Vec2(-18.0f, -22.0f), Vec2(56.0f)),
                                              engine::UiArt::minimize(), ui::colors::rose);
    themed(minimize->gameObject()->getComponent<engine::Image>(), ui::ThemePalette::DARK);
    // The button hangs on the card and not on a page, so changing pages doesn't hide it. It goes
    // to the canvas manager, which also gets the minimised view.
    canvas->miniModMinimizeButton = minimize;
    box->group2.emplace_back(page2);
    page2->setActive(false);
    canvas->successController = box;
    w.root->setActive(false);
}

void buildSmallWindows(engine::GameObject* parent, InLevelCanvasManager* canvas) {
    ui::Window fail = ui::window(parent, "FailureWindow", Vec2(440.0f, 320.0f), ui::colors::cream, true);
    headlineRibbon(fail.card, 90.0f, 32.0f);
    ui::label(fail.card, "Headline", Place::top(100.0f, 30.0f, 24.0f), "Oops!", 54.0f, ui::colors::berry,
              engine::TextAnchor::MiddleCenter, true);
    canvas->restartButtonExt = ui::button(fail.card, "FailRestart", Place::at(0.5f, 0.0f, Vec2(0.0f, 40.0f), Vec2(260.0f, 84.0f)),
                                          "Try Again", ui::colors::mint, 34.0f);
    canvas->failureObj = fail.root;
    fail.root->setActive(false);

    // The minimised view: the stars and a next button above the turntable controls and the banner.
    engine::GameObject* mini = ui::node(parent, "MiniView", Place::bottom(340.0f));
    // Only the two parts are hidden below; their parent stays active, so switching a part on is
    // enough to show it.
    canvas->miniModInitialPart = ui::node(mini, "MiniInitial", Place::fill());
    engine::GameObject* later = ui::node(mini, "MiniLater", Place::fill());
    canvas->miniModNextButton = ui::button(later, "MiniNext", Place::at(0.5f, 0.0f, Vec2(0.0f, 196.0f), Vec2(300.0f, 84.0f)),
                                           "Next Level", ui::colors::mint, 36.0f);
    // Stars at x -62, 0 and 62 are 52 wide, which leaves 10 between them. They are stored left to
    // right as plain objects, without the animator that those in the success window have.
    for (int i = 0; i < 3; ++i)
        canvas->stars.emplace_back(ui::image(later, "MiniStar" + std::to_string(i),
                                             Place::at(0.5f, 0.0f, Vec2((i - 1) * 62.0f, 286.0f), Vec2(52.0f)),
                                             engine::UiArt::star(), ui::colors::white)
                                       ->gameObject());
    canvas->miniModLaterPart = later;
    canvas->miniModInitialPart->setActive(false);
    later->setActive(false);

    ui::Window rating = ui::window(parent, "RatingWindow", Vec2(460.0f, 380.0f), ui::colors::cream, true);
    headlineRibbon(rating.card, 140.0f, 20.0f);
    ui::label(rating.card, "Headline", Place::top(130.0f, 26.0f, 30.0f), "Enjoying Frosting?\n<size=28>A rating helps a lot!</size>",
              38.0f, ui::colors::berry, engine::TextAnchor::MiddleCenter, true);
    canvas->giveRating = ui::button(rating.card, "RateButton", Place::at(0.5f, 0.0f, Vec2(0.0f, 116.0f), Vec2(280.0f, 80.0f)),
                                    "Rate It", ui::colors::gold, 34.0f);
    canvas->skipRating = ui::button(rating.card, "SkipRating", Place::at(0.5f, 0.0f, Vec2(0.0f, 28.0f), Vec2(200.0f, 70.0f)),
                                    "Later", ui::colors::rose, 28.0f);
    canvas->ratingwindow = rating.root;
    rating.root->setActive(false);
}

}  // namespace

LevelHud LevelHud::build(engine::GameObject* canvasObject) {
    LevelHud h;
    h.root = ui::node(canvasObject, "LevelHud", Place::fill());
    // Both managers are added before the widgets, since the code below and the two window builders
    // write straight into their fields.
    h.canvas = h.root->addComponent<InLevelCanvasManager>();
    h.progress = h.root->addComponent<GameProgressManager>();

    engine::GameObject* top = ui::node(h.root, "TopBar", Place::top(200.0f, 16.0f));
    h.canvas->levelsButton = ui::iconButton(top, "LevelsButton", Place::at(0.0f, 1.0f, Vec2(18.0f, 0.0f), Vec2(70.0f)),
                                            engine::UiArt::arrowLeft(), ui::colors::rose);
    h.canvas->restartButton = ui::iconButton(top, "RestartButton", Place::at(1.0f, 1.0f, Vec2(-18.0f, 0.0f), Vec2(70.0f)),
                                             nullptr, ui::colors::rose);
    for (engine::Button* b : {h.canvas->levelsButton.get(), h.canvas->restartButton.get()})
        themed(b->gameObject()->getComponent<engine::Image>(), ui::ThemePalette::MAIN);
    // The restart button was made with no icon image, so its circular arrow is a character in a
    // label that fills the button.
    ui::label(h.canvas->restartButton->gameObject(), "Sign", Place::fill(), "\u21BB", 44.0f, ui::colors::white,
              engine::TextAnchor::MiddleCenter, true);
    h.canvas->levelNameText = ui::label(top, "LevelName", Place::at(0.5f, 1.0f, Vec2(0.0f, 0.0f), Vec2(300.0f, 60.0f)),
                                        "Level 1", 40.0f, ui::colors::berry, engine::TextAnchor::MiddleCenter, true);
    h.progress->progressSlider = themed(bar(top, "ProgressBar", Place::at(0.5f, 1.0f, Vec2(0.0f, -78.0f), Vec2(360.0f, 36.0f)),
                                            ui::colors::rose),
                                        ui::ThemePalette::MAIN);
    // Star markers above the bar where the match thresholds fall.
    const float thresholds[] = {0.4f, 0.65f, 0.9f};
    engine::Ref<engine::Animator>* markers[] = {&h.progress->star1, &h.progress->star2, &h.progress->star3};
    for (int i = 0; i < 3; ++i) {
        // The bar is 360 wide and centred, so its left end is at -180. A match of 0.4 lands at
        // -180 + 144 = -36, 0.65 at 54 and 0.9 at 144. If the bar's width changes, both numbers
        // here must change with it.
        const Place slot = Place::at(0.5f, 1.0f, Vec2(-180.0f + 360.0f * thresholds[i], -64.0f), Vec2(44.0f));
        ui::image(top, "MarkerSlot" + std::to_string(i), slot, engine::UiArt::starOutline(), engine::Color(1, 1, 1, 0.9f));
        engine::Image* star = ui::image(top, "Marker" + std::to_string(i), slot, engine::UiArt::star(), ui::colors::white);
        *markers[i] = animate(star->gameObject(), uianim::starMarker());
    }
    // Left of the design preview in the top right corner.
    engine::Text* instruction = ui::label(top, "Instruction", Place::at(0.5f, 1.0f, Vec2(-95.0f, -120.0f), Vec2(330.0f, 50.0f)),
                                          "", 34.0f, ui::colors::berry, engine::TextAnchor::MiddleCenter, true);
    h.progress->progressRelatedText = instruction;
    h.progress->progressRelatedTextAnim = animate(instruction->gameObject(), uianim::shake());
    // Switching this off removes the level name, bar, markers, instruction and both buttons at
    // once, because they are children of the top bar. The continue button, controls and pop-in
    // lines hang on the root and are not affected.
    h.progress->uiDisableOnWinItem = top;

    // Under the instruction line, top left, above the cake: the finger works 120 px below the tool, so
    // anything lower on the screen sits where the finger goes while piping.
    h.progress->phaseContinueButton = ui::button(h.root, "ContinueButton",
                                                 Place::at(0.0f, 1.0f, Vec2(24.0f, -190.0f), Vec2(230.0f, 66.0f)),
                                                 "Continue", ui::colors::mint, 30.0f);
    h.progress->phaseContinueButton->gameObject()->setActive(false);
    // Left empty here; the game scene passes it to Stage::attachControls together with the root.
    h.controlsRow = ui::node(h.root, "Controls", Place::bottom(220.0f, 0.0f));

    // Just under the design preview (the top right camera view, down to 0.70 of the screen), never on it.
    h.progress->praiseLine = popLine(h.root, "Praise", Place::centred(0.5f, 0.70f, Vec2(0.0f, -60.0f), Vec2(300.0f, 90.0f)), 56.0f, 0.9f);
    h.canvas->levelTitleLine = popLine(h.root, "LevelTitle", Place::at(0.5f, 0.5f, Vec2(0.0f, 60.0f), Vec2(500.0f, 90.0f)), 44.0f, 1.8f);

    h.progress->confettiSystem1 = confetti(h.root, "ConfettiLeft", 0.1f, 70.0f);
    h.progress->confettiSystem2 = confetti(h.root, "ConfettiRight", 0.9f, 110.0f);
    // Made last so that the windows lie over the bar, pop-in lines and confetti. Both builders
    // take the root as parent, so hiding the root hides the windows too.
    buildSuccessWindow(h.root, h.canvas);
    buildSmallWindows(h.root, h.canvas);
    return h;
}
