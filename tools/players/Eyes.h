#pragma once
#include <functional>
#include <vector>

#include "tools/players/Look.h"

// Turns what the renderer drew into a look. Every picture passes through the filter first, so a player
// can be made to see as someone with another eyesight does.
class Eyes {
public:
    using Filter = std::function<void(Frame&)>;
    void setFilter(Filter filter) { filter_ = std::move(filter); }

    Look see(const engine::Texture& picture, std::vector<engine::UiElement> ui, float time) const;

private:
    Filter filter_;
};
