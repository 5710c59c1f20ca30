#pragma once
#include <memory>

#include "engine/assets/Template.h"
#include "engine/core/GameObject.h"

class AreaLoader;
class AutoAreaLoader;
namespace engine {
class Button;
class Text;
}

// The level-selection screen: area title and browse buttons, the tile grid, the play button, the total
// stars, a message line, and the more-levels question.
struct LevelSelectScreen {
    engine::GameObject* root = nullptr;
    AutoAreaLoader* browser = nullptr;
    AreaLoader* grid = nullptr;
    engine::GameObject* playButton = nullptr;
    engine::Button* settingsButton = nullptr;

    static LevelSelectScreen build(engine::GameObject* canvas, int lastAreaIndex);
    // The tile every grid cell is made from.
    static std::shared_ptr<engine::Template> makeTileTemplate(engine::World& world);
};
