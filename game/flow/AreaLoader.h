/*
 * Declares the grid component that shows one area's levels and tells listeners when it is
 * refreshed.
 */
#pragma once
#include <memory>
#include <vector>

#include "engine/assets/Template.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"

namespace engine {
class Text;
}
class LevelUIItemLoader;

// Fills the level grid for one area with pooled tiles, three to a row.
class AreaLoader : public engine::Component {
public:
    const char* typeName() const override { return "AreaLoader"; }

    engine::Ref<engine::Text> areaTitle;
    std::shared_ptr<engine::Template> levelUIPrefab;
    engine::Ref<engine::Transform> contentPanel;
    // Raised at the start of Refresh, before the tiles load their levels.
    engine::Event<> onRefresh;
    bool centreObjectIfNecessaryFor3ItemColumn = true;
    std::vector<engine::Ref<LevelUIItemLoader>> levelitems;

    void Load(int areaIndex);
    // The flag must match the tiles Load created, since it makes the second-to-last one a
    // placeholder.
    void Refresh(bool hasExtra);
    int areaIndex() const { return areaIndex_; }

private:
    int areaIndex_ = 0;
};
