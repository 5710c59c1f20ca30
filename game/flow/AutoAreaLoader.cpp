/*
 * Moves through the areas by changing areaIndex and redrawing. Each step goes through
 * RefreshLoader, which fills the grid and then updates both browse buttons for the neighbouring
 * areas; start and RestartLoader take the index from LevelLoader instead.
 */
#include "game/flow/AutoAreaLoader.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/store/PreferenceStore.h"
#include "engine/ui/Button.h"
#include "game/flow/AreaLoader.h"
#include "game/flow/LevelLoader.h"

namespace {

// Old listeners are removed first, so binding the same button again does not run its action twice.
void bind(const engine::Ref<engine::Button>& button, std::function<void()> action) {
    if (auto* b = button.get()) {
        b->onClick.removeAllListeners();
        b->onClick.addListener(std::move(action));
    }
}

// Hidden past the ends; shown but locked when the neighbour area is still closed.
void showBrowse(const engine::Ref<engine::Button>& button, int area) {
    engine::Button* b = button.get();
    if (!b) return;
    const LevelLoader* loader = LevelLoader::instance();
    const int count = loader ? static_cast<int>(loader->areaDefinitions.size()) : 0;
    const bool exists = area >= 0 && area < count;
    b->gameObject()->setActive(exists);
    // The loader cannot be null here: without one the count is 0 and no area exists.
    if (exists) b->interactable = loader->IsAreaUnlocked(area);
}

}  // namespace

void AutoAreaLoader::start() {
    bind(resetButton, [this] { Reset(); });
    bind(prevAreaButton, [this] { OnPrev(); });
    bind(nextAReaButton, [this] { OnNext(); });
    areaIndex = LevelLoader::Last_ai();
    RefreshLoader();
}

void AutoAreaLoader::RefreshLoader() {
    if (auto* grid = loaderRef.get()) grid->Load(areaIndex);
    showBrowse(prevAreaButton, areaIndex - 1);
    showBrowse(nextAReaButton, areaIndex + 1);
}

void AutoAreaLoader::RestartLoader() {
    areaIndex = LevelLoader::Last_ai();
    RefreshLoader();
}

void AutoAreaLoader::OnPrev() {
    // There is no range check here; the limit is the hidden button. At area 0 the previous area
    // would be -1, so showBrowse hides it.
    --areaIndex;
    RefreshLoader();
}

void AutoAreaLoader::OnNext() {
    ++areaIndex;
    RefreshLoader();
}

void AutoAreaLoader::Reset() {
    // The store must be erased before loadProgress reads it again, and both must happen before the
    // reloaded scene asks for progress.
    engine::PreferenceStore::shared().deleteAll();
    // The loader outlives the reload; it must forget the erased progress, not keep it in memory.
    if (LevelLoader* loader = LevelLoader::instance()) loader->loadProgress();
    world()->loadScene(world()->activeScene());
}
