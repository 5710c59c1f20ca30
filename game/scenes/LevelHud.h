#pragma once
#include "engine/core/GameObject.h"

class GameProgressManager;
class InLevelCanvasManager;
namespace engine {
class Button;
class Image;
class Text;
}

// The in-level interface: level name, progress bar with star markers, instruction line, continue
// button, restart and levels buttons, confetti, and the result windows over it.
struct LevelHud {
    engine::GameObject* root = nullptr;
    GameProgressManager* progress = nullptr;
    InLevelCanvasManager* canvas = nullptr;
    engine::GameObject* controlsRow = nullptr;  // where the colour picker and speed buttons go

    static LevelHud build(engine::GameObject* canvas);
};
