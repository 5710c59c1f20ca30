/*
 * Keeps one splash holder alive across scene loads and runs its waiting routine, which then opens
 * the game scene by index. The first instance starts the routine; a later one removes itself
 * before doing so.
 */
#include "game/flow/GameStartControl.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/PageSplash.h"
#include "game/ads/AdController.h"

namespace {
engine::Ref<GameStartControl> first;
}

GameStartControl* GameStartControl::instance() { return first.get(); }

void GameStartControl::reflect(engine::Reflector& r) { r.value("waitSecondsForGameScene", waitSecondsForGameScene); }

void GameStartControl::awake() {
    if (first.get() && first.get() != this) {
        duplicate_ = true;
        world()->destroy(this);
        return;
    }
    first = this;
    timer = 0;
    startRoutine(hold());
    world()->dontDestroyOnLoad(gameObject());
}

void GameStartControl::onDestroy() {
    if (!duplicate_ && first.get() == this) first = nullptr;
}

engine::Routine GameStartControl::hold() {
    while (true) {
        // In the browser the splash's picture was up before the game's first frame: its 3 s count from then.
        timer = std::max(timer + engine::Time::deltaTime(), engine::pageSplashSeconds());
        if (Quenmark::Ad::AdController::IsSDK_Ready() || timer > waitSecondsForGameScene) {
            const float t = timer;
            timer = 0;
            // Tops the splash up to splashDuration: with the SDK ready at 1.2 s it waits 1.8 s
            // more, while a hold that ended at 5.02 s waits just 0.1 s. The copy in t is needed
            // because timer is already back at 0.
            co_await engine::seconds(t > splashDuration ? 0.1f : std::fabs(t - splashDuration));
            world()->loadScene(gameSceneIndex);
            stopAllRoutines();
            co_return;
        }
        co_await engine::nextFrame();
    }
}
