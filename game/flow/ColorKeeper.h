#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "game/cake/Theme.h"

// The palette of one theme; images pick their colour by index.
struct ColorTheme {
    Theme theme = Theme::BLUE;
    std::vector<engine::Color> colors;
};

// Holds the palettes of the four themes.
class ColorKeeper : public engine::Component {
public:
    const char* typeName() const override { return "ColorKeeper"; }
    static constexpr bool SHOULD_RANDOMIZE_THEME = true;

    std::vector<ColorTheme> themes;

    static ColorKeeper* instance();
    static const ColorTheme* GetTheme(Theme theme);  // null when no palette has it

protected:
    void awake() override;
    void onDestroy() override;
};
