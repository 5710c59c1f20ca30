#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"

namespace engine {
class Image;
class RectTransform;
class Text;
}  // namespace engine

// Shows a new player the two moves the game is made of, each until they have made it once: on level 1
// a hand drags across the cake until the first strand is laid, and at the first drop a hand taps until
// the layer is dropped. Once made, a move is never shown again ("GUIDE_DRAG_DONE", "GUIDE_TAP_DONE").
class FirstTimeGuide : public engine::Component {
public:
    const char* typeName() const override { return "FirstTimeGuide"; }

    engine::Ref<engine::Image> hand;   // placed where the drag passes the middle and the tap lands
    engine::Ref<engine::Text> caption;
    float dragHalfWidth = 110.0f;  // canvas units either side of the hand's place
    float period = 1.6f;           // seconds per drag or double tap

    enum class Move { None, Drag, Tap };
    // Both moves count as never made: in the store and in memory.
    static void ForgetMoves();
    // What the guide shows this frame.
    Move showing() const { return showing_; }

protected:
    void start() override;
    void update() override;

private:
    Move wanted();
    void show(Move move);

    Move showing_ = Move::None;
    engine::Vec2 home_{0.0f};
    float clock_ = 0.0f;
    bool dropWindowWasOpen_ = false;
};
