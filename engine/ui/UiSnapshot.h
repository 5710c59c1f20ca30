#pragma once
#include <string>
#include <vector>

#include "engine/ui/Rect.h"

namespace engine {

class World;

// What a player sees of the interface on one frame: every visible image and label that nothing drawn
// later covers, in draw order.
struct UiElement {
    std::string name;
    std::string path;      // object names from the root canvas down, joined by '/'
    Rect rect;             // pixels from the screen's bottom-left corner; for a label, the ink of its text
    bool tappable = false; // a control that takes a tap on its centre
    bool banner = false;   // part of the ad banner strip
    std::string text;      // a label's text, empty for images
    int parent = -1;       // index of the nearest image this element sits on, or -1
};

std::vector<UiElement> snapshotUi(const World& world, Vec2 screenSize);

}  // namespace engine
