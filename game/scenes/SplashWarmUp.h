#pragma once
#include "engine/core/Component.h"

// Loads the UI art and the sounds the game scene needs while the splash is on show, one piece a frame,
// so that the scene after it builds without reading and decoding them.
class SplashWarmUp : public engine::Component {
public:
    const char* typeName() const override { return "SplashWarmUp"; }

protected:
    void start() override;

private:
    engine::Routine warmUp();
};
