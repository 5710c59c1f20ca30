#pragma once
#include "engine/core/Component.h"

// Holds the splash until the ad SDK is ready (at least 3 s, at most the wait plus 0.1 s), then opens the
// game scene.
class GameStartControl : public engine::Component {
public:
    const char* typeName() const override { return "GameStartControl"; }
    void reflect(engine::Reflector& r) override;

    static GameStartControl* instance();
    static constexpr float splashDuration = 3.0f;
    static constexpr int gameSceneIndex = 1;

    float waitSecondsForGameScene = 5.0f;
    float timer = 0.0f;

protected:
    void awake() override;
    void onDestroy() override;

private:
    engine::Routine hold();
    bool duplicate_ = false;
};
