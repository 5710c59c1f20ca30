/*
 * Keeps the stored colour-aid switch in step with the shader global, and supplies the pattern
 * names and mark colours for drawing the same patterns outside the shaders.
 */
#include "game/cake/ColourAid.h"

#include <array>

#include "engine/core/World.h"

namespace colourAid {
namespace {

Tessarin::HardData<bool>& stored() {
    if (!_enabled) _enabled = std::make_unique<Tessarin::HardData<bool>>(KEY, false);
    return *_enabled;
}

}  // namespace

bool enabled() { return stored().value(); }

void setEnabled(bool on) {
    stored().setValue(on);
    // Must follow the store, because apply() reads the value back through enabled().
    apply();
}

void apply() {
    if (engine::World* world = engine::World::current()) world->setShaderGlobal(SHADER_GLOBAL, enabled() ? 1.0f : 0.0f);
}

std::string_view patternArt(int index) {
    static constexpr std::array<std::string_view, 4> names{"patternDots", "patternStripes", "patternZigzag", "patternStars"};
    // Indices past the end wrap round: 5 gives "patternStripes".
    return names[static_cast<size_t>(index) % names.size()];
}

engine::Color markColour(const engine::Color& cream) {
    // The same rule as the shader's, in display values: linear luma 0.18 is about 0.46 here.
    const float luma = 0.2126f * cream.r + 0.7152f * cream.g + 0.0722f * cream.b;
    const engine::Color mark = luma > 0.46f ? cream * 0.72f : engine::lerp(cream, engine::Color(1.0f), 0.7f);
    return {mark.r, mark.g, mark.b, 1.0f};
}

}  // namespace colourAid
