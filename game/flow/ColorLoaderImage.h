#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "game/cake/Theme.h"

namespace engine {
class Image;
}

// An image that takes its colour from the running level's theme and fades to each new theme.
class ColorLoaderImage : public engine::Component {
public:
    const char* typeName() const override { return "ColorLoaderImage"; }

    int colorID = 0;
    float firstFadeTime = -1.0f;

protected:
    void start() override;
    void onEnable() override;
    void onDestroy() override;

private:
    void OnNewLoad(Theme theme);
    engine::Routine fade();
    static engine::Color paletteColor(Theme theme, int id, const engine::Color& fallback);

    IThemeScript* startThemeKeep = nullptr;
    engine::Ref<engine::Component> startThemeOwner_;  // guards startThemeKeep
    engine::Ref<engine::Image> img;
    engine::RoutineHandle transitionRoutine;
    engine::Color finalColor{1.0f};
    int subscription_ = -1;
};
