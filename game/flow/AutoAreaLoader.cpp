#include "game/flow/AutoAreaLoader.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/store/PreferenceStore.h"
#include "engine/store/StoreWriteGroup.h"
#include "engine/ui/Button.h"
#include "game/cake/HapticSoundSource.h"
#include "game/cake/RotationSpeedManager.h"
#include "game/flow/AreaLoader.h"
#include "game/flow/FirstTimeGuide.h"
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

// Reset erases the player's game: levels and stars, endless play, the first-time guides, the answer to
// the area question and the settings, in the store and in memory alike, so nothing held from before
// comes back. What belongs to the device stays, in both: the downloaded levels, the consent answers, the
// A/B values (fixed once per device), the interstitial count, the once-per-installation reports and the
// rating question.
void AutoAreaLoader::Reset() {
    engine::StoreWriteGroup oneChange;
    if (LevelLoader* loader = LevelLoader::instance()) loader->EraseProgress();
    FirstTimeGuide::ForgetMoves();
    hapticSoundSource::ForgetSwitches();
    RotationSpeedManager::ForgetSpeed();
    engine::PreferenceStore::shared().deleteKey("WANTS_MORE_LEVEL");  // its component comes back with the scene
    oneChange.commit();
    world()->loadScene(world()->activeScene());
}
