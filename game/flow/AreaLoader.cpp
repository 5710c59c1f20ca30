/*
 * Rebuilds the level grid from pooled tiles. Load gives back the old tiles, creates new ones for
 * the area and passes on to Refresh, which raises onRefresh and then assigns a level to each tile.
 */
#include "game/flow/AreaLoader.h"

#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"
#include "game/flow/LevelLoader.h"
#include "game/flow/LevelUIItemLoader.h"
#include "game/foundation/Pool.h"

void AreaLoader::Load(int areaIndex) {
    areaIndex_ = areaIndex;
    if (auto* t = areaTitle.get()) t->text = fmt::format("Area {0}", areaIndex + 1);
    for (size_t i = levelitems.size(); i-- > 0;)
        if (auto* item = levelitems[i].get()) Tessarin::Pool::Destroy(item->gameObject(), false);
    levelitems.clear();

    LevelLoader* loader = LevelLoader::instance();
    // An unknown area leaves the grid empty under its new title, and onRefresh is not raised.
    if (!loader || areaIndex < 0 || areaIndex >= static_cast<int>(loader->areaDefinitions.size())) return;
    const int n = loader->areaDefinitions[static_cast<size_t>(areaIndex)].levelCount();
    // A single level left in the last row gets a placeholder before it, which moves it to the
    // middle column. With 7 levels there are 8 tiles: tile 6 is the dummy and tile 7 shows level
    // 6.
    const bool hasExtra = n % 3 == 1 && centreObjectIfNecessaryFor3ItemColumn;
    for (int i = 0; i < n + (hasExtra ? 1 : 0); ++i) {
        engine::GameObject* tile = Tessarin::Pool::Instantiate(levelUIPrefab, contentPanel.get());
        if (!tile) break;
        // A reused tile may still carry the order, scale and rotation of its last use.
        tile->transform()->setSiblingIndex(i);
        tile->transform()->setLocalScale(engine::Vec3(1.0f));
        tile->transform()->setLocalRotation(engine::Quat(1, 0, 0, 0));
        levelitems.emplace_back(tile->getComponent<LevelUIItemLoader>());
    }
    Refresh(hasExtra);
}

void AreaLoader::Refresh(bool hasExtra) {
    onRefresh.invoke();
    const int m = static_cast<int>(levelitems.size());
    for (int t = 0; t < m; ++t) {
        LevelUIItemLoader* item = levelitems[static_cast<size_t>(t)].get();
        if (!item) continue;
        if (!hasExtra || t <= m - 3)
            item->Load(areaIndex_, t);
        else if (t == m - 2)
            item->LoadAsDummy();
        else
            item->Load(areaIndex_, m - 2);
    }
}
