#pragma once
#include "engine/core/Component.h"
#include "engine/math/Math.h"

// Lays its active children out in rows of `columns` cells, top to bottom, centred horizontally.
class TileGrid : public engine::Component {
public:
    const char* typeName() const override { return "TileGrid"; }
    int columns = 3;
    engine::Vec2 cell{150.0f, 150.0f};
    engine::Vec2 spacing{18.0f, 18.0f};

protected:
    void lateUpdate() override;
};
