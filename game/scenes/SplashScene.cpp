/*
 * Builds the splash in a single pass: a camera with a pink gradient, the event system, a canvas
 * holding a cake and two labels, then one object for each of the ad, analytics, game start and
 * warm-up components. The function itself waits for nothing; work that takes more than one frame
 * is left to the components it adds.
 */
#include "engine/core/World.h"
#include "engine/platform/PageSplash.h"
#include "engine/render/Camera.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiArt.h"
#include "engine/ui/UiTween.h"
#include "game/ads/AdController.h"
#include "game/ads/ConsentWindow.h"
#include "game/ads/GDPRController.h"
#include "game/analytics/AnalyticsController.h"
#include "game/flow/GameStartControl.h"
#include "game/scenes/Scenes.h"
#include "game/scenes/SplashWarmUp.h"
#include "game/scenes/UiKit.h"

using engine::Vec2;

void buildSplashScene(engine::World& world) {
    auto* camera = world.createObject("Splash Camera")->addComponent<engine::Camera>();
    camera->gameObject()->setTag("MainCamera");
    camera->backgroundGradient = true;
    camera->gradientTop = engine::Color(1.0f, 0.93f, 0.95f, 1.0f);
    camera->gradientBottom = engine::Color(0.96f, 0.74f, 0.84f, 1.0f);
    world.createObject("EventSystem")->addComponent<engine::EventSystem>();

    engine::GameObject* canvas = ui::canvas(world, "SplashCanvas", 0);
    // A little cake drawn from the UI art: plate, two tiers, a cherry.
    engine::GameObject* cake = ui::node(canvas, "CakeBadge", ui::Place::at(0.5f, 0.5f, Vec2(0, 120), Vec2(260, 240)));
    // Each piece is pinned by its bottom middle, so the y offsets are bottom edges within the 240
    // tall badge: plate 10 to 44, lower tier 34 to 124, upper tier 116 to 186, cherry 182 to 222.
    // The pieces overlap by a few units so that no gap shows; change one height and the offsets
    // above it have to follow.
    ui::image(cake, "Plate", ui::Place::at(0.5f, 0.0f, Vec2(0, 10), Vec2(250, 34)), engine::UiArt::pillButton(),
              ui::colors::white);
    ui::image(cake, "Bottom", ui::Place::at(0.5f, 0.0f, Vec2(0, 34), Vec2(210, 90)), engine::UiArt::roundedPanel(),
              ui::colors::rose);
    ui::image(cake, "Top", ui::Place::at(0.5f, 0.0f, Vec2(0, 116), Vec2(150, 70)), engine::UiArt::roundedPanel(),
              ui::colors::cream);
    ui::image(cake, "Cherry", ui::Place::at(0.5f, 0.0f, Vec2(0, 182), Vec2(40, 40)), engine::UiArt::circle(),
              engine::Color(0.85f, 0.1f, 0.25f, 1.0f));
    // The page that showed the splash's picture first popped the cake already.
    if (engine::pageSplashSeconds() <= 0.0f) cake->addComponent<engine::UiTween>()->pop(0.5f, 1.12f);

    ui::label(canvas, "Title", ui::Place::at(0.5f, 0.5f, Vec2(0, -60), Vec2(520, 110)), "Frosting", 96.0f,
              ui::colors::berry, engine::TextAnchor::MiddleCenter, true);
    ui::label(canvas, "Subtitle", ui::Place::at(0.5f, 0.5f, Vec2(0, -130), Vec2(520, 50)), "pipe, smooth, stack, smile",
              28.0f, ui::colors::cocoa, engine::TextAnchor::MiddleCenter);

    // The consent window hangs under the ad controller, which outlives the splash.
    engine::GameObject* ads = world.createObject("AdController");
    // The ad object has to exist first, because the window is built under its transform and then
    // handed back to the controller.
    auto* adController = ads->addComponent<Quenmark::Ad::AdController>();
    adController->GDPR_Script = Quenmark::Ad::ConsentWindow::build(ads->transform());
    world.createObject("AnalyticsController")->addComponent<Quenmark::Analytics::AnalyticsController>();
    world.createObject("GameStartControl")->addComponent<GameStartControl>();
    world.createObject("SplashWarmUp")->addComponent<SplashWarmUp>();
}
