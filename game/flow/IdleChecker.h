#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

// Shows a hand hint when the player has not touched the screen for a while during a level, and once at
// the very start for a new player.
class IdleChecker : public engine::Component {
public:
    const char* typeName() const override { return "IdleChecker"; }

    static IdleChecker* instance();

    float idletime = 60.0f;
    float tm = 0.0f;
    float swipefeedbacktime = 1.0f;
    engine::Ref<engine::GameObject> gameidle;
    engine::Ref<engine::GameObject> text;
    bool allowPeriodicHand = true;

    void resetEverything();
    void showhandnow();

protected:
    void start() override;
    void update() override;
    void onDestroy() override;

private:
    engine::Routine hint();
    void showHint(bool visible);
    bool guideShowing() const;
};
