/*
 * Places the active children again on each late update, so one that is shown, hidden or added
 * falls into line without a call. Inactive children and those without a rect transform take no
 * cell and leave no gap.
 */
#include "game/scenes/TileGrid.h"

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

void TileGrid::lateUpdate() {
    const float width = columns * cell.x + (columns - 1) * spacing.x;
    int index = 0;
    for (engine::Transform* child : transform()->children()) {
        engine::GameObject* g = child->gameObject();
        if (!g->activeSelf()) continue;
        auto* rt = g->getComponent<engine::RectTransform>();
        if (!rt) continue;
        // Needs at least one column, as both operations divide by it.
        const int col = index % columns, row = index / columns;
        rt->anchorMin = rt->anchorMax = engine::Vec2(0.5f, 1.0f);
        rt->pivot = engine::Vec2(0.5f, 1.0f);
        rt->sizeDelta = cell;
        // With the default sizes a full row is 486 wide, so the column centres are -168, 0 and
        // 168, and each row lies 168 below the last.
        rt->anchoredPosition = engine::Vec2(-width * 0.5f + cell.x * 0.5f + col * (cell.x + spacing.x),
                                            -row * (cell.y + spacing.y));
        ++index;
    }
}
