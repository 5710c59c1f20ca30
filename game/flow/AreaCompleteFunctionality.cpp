/*
 * Shows or hides its own game object depending on whether the area is complete and the question
 * still open. The stored answer is read at start; while it is 0, Decide runs at once and again on
 * each grid refresh.
 */
#include "game/flow/AreaCompleteFunctionality.h"

#include "engine/core/GameObject.h"
#include "game/flow/AreaLoader.h"
#include "game/flow/LevelLoader.h"

void AreaCompleteFunctionality::start() {
    wantsMoreLevels = std::make_unique<Tessarin::HardData<int>>("WANTS_MORE_LEVEL", 0);
    if (wantsMoreLevels->value() != 0) {
        gameObject()->setActive(false);
        return;
    }
    // Covers a refresh raised before the subscription below exists.
    Decide();
    if (auto* grid = areaLoader.get()) refreshSub_ = grid->onRefresh.subscribe([this] { Decide(); });
}

void AreaCompleteFunctionality::onDestroy() {
    // The subscribed lambda holds a raw this, so it must not outlive the component.
    if (auto* grid = areaLoader.get()) grid->onRefresh.unsubscribe(refreshSub_);
}

void AreaCompleteFunctionality::Decide() {
    const LevelLoader* loader = LevelLoader::instance();
    bool complete = false;
    // Once answered, later refreshes of the grid in this run must not bring the question back.
    const bool answered = wantsMoreLevels && wantsMoreLevels->value() != 0;
    if (!answered && loader && areaIndex >= 0 && areaIndex < static_cast<int>(loader->areaDefinitions.size())) {
        const AreaDefinition& area = loader->areaDefinitions[static_cast<size_t>(areaIndex)];
        complete = area.completedCount() >= area.levelCount();
    }
    gameObject()->setActive(complete);
}

void AreaCompleteFunctionality::OnMainButtonClick() {
    if (auto* p = wantsPanel.get()) p->setActive(true);
}

void AreaCompleteFunctionality::OnNotificationResponse(bool accepted) {
    if (auto* p = wantsPanel.get()) p->setActive(false);
    gameObject()->setActive(false);
    // Both answers are non-zero, because 0 means not answered yet.
    if (wantsMoreLevels) wantsMoreLevels->setValue(accepted ? 1 : -1);
}
