/*
 * Publishes the ColorKeeper that woke last and looks up palettes in it.
 */
#include "game/flow/ColorKeeper.h"

#include "engine/core/Ref.h"

namespace {
engine::Ref<ColorKeeper> current;
}

ColorKeeper* ColorKeeper::instance() { return current.get(); }

void ColorKeeper::awake() { current = this; }

void ColorKeeper::onDestroy() {
    // A keeper destroyed after its successor woke must not clear the successor.
    if (current.get() == this) current = nullptr;
}

const ColorTheme* ColorKeeper::GetTheme(Theme theme) {
    const ColorKeeper* keeper = instance();
    if (!keeper) return nullptr;
    for (const ColorTheme& t : keeper->themes)
        if (t.theme == theme) return &t;
    return nullptr;
}
