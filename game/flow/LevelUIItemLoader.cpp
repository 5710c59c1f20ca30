/*
 * Fills one level tile from the catalogue and the saved stars, and wires its tap. Load decides
 * whether the tile is playable and sets lock, play and star pictures from that, so it must run
 * again when progress changes. LoadAsDummy hides the tile until a later Load shows it.
 */
#include "game/flow/LevelUIItemLoader.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/flow/LevelLoader.h"

namespace {

void setActive(const engine::Ref<engine::GameObject>& g, bool active) {
    if (g) g->setActive(active);
}

}  // namespace

void LevelUIItemLoader::reflect(engine::Reflector& r) {
    r.reference("mainObject", mainObject);
    r.reference("mainButton", mainButton);
    r.reference("lockImage", lockImage);
    r.reference("playImage", playImage);
    r.reference("starModule", starModule);
    r.list("stars", stars);
    r.reference("levelName", levelName);
}

void LevelUIItemLoader::Load(int areaIndex, int levelIndex) {
    setActive(mainObject, true);
    LevelLoader* loader = LevelLoader::instance();
    if (!loader || areaIndex < 0 || areaIndex >= static_cast<int>(loader->areaDefinitions.size())) return;
    const AreaDefinition& area = loader->areaDefinitions[static_cast<size_t>(areaIndex)];
    const LevelDefinition* d = LevelLoader::FetchAppropriateDefinition(areaIndex, levelIndex);
    // With 5 levels completed, indices 0 to 5 are playable, 5 being the next to beat.
    playable_ = loader->allLevelsUnlocked || area.completedCount() >= levelIndex;
    if (auto* t = levelName.get())
        t->text = (loader->testMode && d) ? d->title : LevelLoader::GetLevelName(areaIndex, levelIndex);
    if (auto* b = mainButton.get()) b->interactable = playable_;
    const int s = (levelIndex >= 0 && levelIndex < static_cast<int>(area.stars.size()))
                      ? area.stars[static_cast<size_t>(levelIndex)].value()
                      : 0;
    setActive(lockImage, !playable_);
    setActive(starModule, playable_);
    setActive(playImage, playable_ && s <= 0);
    // Two stars light elements 0 and 1. A locked tile skips this because its starModule is hidden.
    if (playable_)
        for (size_t i = 0; i < stars.size(); ++i) setActive(stars[i], static_cast<int>(i) < s);
    if (auto* b = mainButton.get()) {
        // Without this, a tile loaded twice would answer one tap with two starts.
        b->onClick.removeAllListeners();
        b->onClick.addListener([areaIndex, levelIndex] {
            if (LevelLoader* l = LevelLoader::instance()) l->LoadResourceAndLevel(areaIndex, levelIndex);
        });
    }
}

void LevelUIItemLoader::LoadAsDummy() { setActive(mainObject, false); }
