#include "game/flow/InLevelCanvasManager.h"

#include "engine/core/GameObject.h"
#include "engine/platform/UrlOpener.h"
#include "engine/sdk/Platform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/flow/LevelLoader.h"
#include "game/flow/LevelPrefabManager.h"
#include "game/flow/SuccessBoxController.h"

namespace {

void setActive(engine::GameObject* g, bool active) {
    if (g) g->setActive(active);
}

// Buttons are bound in code: drop what code bound before, then add the one listener.
void bind(const engine::Ref<engine::Button>& button, std::function<void()> action) {
    if (auto* b = button.get()) {
        b->onClick.removeAllListeners();
        b->onClick.addListener(std::move(action));
    }
}

}  // namespace

void InLevelCanvasManager::LevelStart(LevelPrefabManager* levelObj) {
    levelObject = levelObj;
    setActive(failureObj.get(), false);
    if (auto* s = successController.get()) setActive(s->gameObject(), false);
    setActive(miniModInitialPart.get(), false);
    setActive(miniModLaterPart.get(), false);
    if (auto* t = levelNameText.get()) t->text = LevelLoader::GetLevelName(levelObj->areaI(), levelObj->levelI());
    engine::Ref<LevelPrefabManager> level(levelObj);
    bind(miniModNextButton, [level] { if (level) level->OnNext(); });
    bind(miniModMinimizeButton, [this] { OnMini(); });
    bind(restartButton, [level] { if (level) level->OnReset(); });
    bind(restartButtonExt, [level] { if (level) level->OnReset(); });
    bind(levelsButton, [level] { if (level) level->OnLevels(); });
    bind(levelsButtonExt, [level] { if (level) level->OnLevels(); });
    SetStars(0);
    const bool testMode = LevelLoader::instance() && LevelLoader::instance()->testMode;
    if (auto* b = levelsButtonExt.get()) setActive(b->gameObject(), testMode);
}

void InLevelCanvasManager::SetStars(int n) {
    for (size_t i = 0; i < stars.size(); ++i) setActive(stars[i].get(), static_cast<int>(i) < n);
}

void InLevelCanvasManager::LoadFail() { setActive(failureObj.get(), true); }

void InLevelCanvasManager::LoadSucces(const std::string&, std::function<void()> onMiniAction) {
    onMiniAction_ = std::move(onMiniAction);
    setActive(miniModLaterPart.get(), false);
    engine::Ref<LevelPrefabManager> level = levelObject;
    if (auto* s = successController.get()) s->Show([level] { if (level) level->OnNext(); });
}

void InLevelCanvasManager::OnMini() {
    if (auto* s = successController.get()) setActive(s->gameObject(), false);
    setActive(miniModInitialPart.get(), false);
    setActive(miniModLaterPart.get(), true);
    if (onMiniAction_) onMiniAction_();
}

void InLevelCanvasManager::LoadRatingWindow() {
    setActive(ratingwindow.get(), true);
    engine::Ref<engine::GameObject> window = ratingwindow;
    bind(skipRating, [window] { if (window) window->setActive(false); });
    bind(giveRating, [window] {
        // The store page of this application: the same identifier the attribution SDK reports.
        const std::string& appId = engine::sdk::Platform::config().appId;
        engine::UrlOpener::open("market://details?id=" + appId + "&reviewId=0");
        if (window) window->setActive(false);
    });
}
