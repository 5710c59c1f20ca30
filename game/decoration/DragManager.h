#pragma once
#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"

// One pointer press being tracked from where it went down.
class Drag {
public:
    Drag(engine::Vec2 startPosition, float minPix);

    // The offset from the start, or zero while it is shorter than minPixel.
    engine::Vec2 GetDragAmount(engine::Vec2 currentPosition);
    engine::Vec2 travelVec() const { return lastPos - startPos; }

    engine::Vec2 startPos;
    engine::Vec2 lastPos;
    float startTime;
    float minPixel;
};

// Reports every frame how far the primary pointer has been dragged since it went down.
class DragManager : public engine::Component {
public:
    static constexpr float defWidth = 900.0f;
    static inline engine::Ref<DragManager> instance;

    const char* typeName() const override { return "DragManager"; }
    void reflect(engine::Reflector& r) override;

    float defPixCount = 15.0f;
    engine::Event<engine::Vec2> OnDrag;
    float minimalPixelCount = 0.0f;
    std::optional<Drag> currentDrag;

protected:
    void start() override;
    void update() override;
};
