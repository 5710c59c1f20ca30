#pragma once
#include <string>
#include <vector>

#include "engine/ui/UiSnapshot.h"

// {"screen": ..., "width": ..., "height": ..., "elements": [{name, path, x, y, width, height, tappable, ...}]}
std::string uiSnapshotJson(const std::string& screen, engine::Vec2 screenSize, const std::vector<engine::UiElement>& elements);
