#pragma once

namespace engine {

// Makes the UI component types known to templates by their type names, and teaches Resources to load
// sprites: "name.sprite.json" ({"texture": "path", "border": [left, bottom, right, top],
// "pixelsPerUnit": 2}) or a bare "name.png". Safe to call more than once.
void registerUiComponents();

}  // namespace engine
