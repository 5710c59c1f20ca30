/*
 * Builds a Look from a picture and its interface elements, and answers lookups by name or position
 * by scanning them in list order.
 */
#include "tools/players/Eyes.h"

#include "engine/ui/Rect.h"

Look Eyes::see(const engine::Texture& picture, std::vector<engine::UiElement> ui, float time) const {
    Look look;
    look.time = time;
    look.frame.width = picture.width();
    look.frame.height = picture.height();
    look.frame.pixels = picture.pixels();
    look.ui = std::move(ui);
    // Calling an empty std::function throws, so without a filter the pixels stay as drawn.
    if (filter_) filter_(look.frame);
    return look;
}

// The pointer leads into ui, so it dangles once this look or its list goes away.
const engine::UiElement* Look::find(std::string_view name) const {
    for (const engine::UiElement& e : ui)
        if (e.name == name) return &e;
    return nullptr;
}

const engine::UiElement* Look::tappable(std::string_view name) const {
    // Passes over a namesake that takes no taps, where find would stop.
    for (const engine::UiElement& e : ui)
        if (e.name == name && e.tappable) return &e;
    return nullptr;
}

std::string Look::text(std::string_view name) const {
    const engine::UiElement* e = find(name);
    return e ? e->text : std::string();
}

bool Look::onControl(engine::Vec2 at, float margin) const {
    for (const engine::UiElement& e : ui) {
        if (!e.tappable && !e.banner) continue;
        // Grown on each side: margin 8 makes a width of 100 into 116.
        const engine::Rect r{e.rect.x - margin, e.rect.y - margin, e.rect.width + 2 * margin, e.rect.height + 2 * margin};
        if (r.contains(at)) return true;
    }
    return false;
}
