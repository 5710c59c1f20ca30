/*
 * Colours an image from the palette of the current theme and fades to a new colour when the theme
 * changes. start finds the first theme and subscribes to later ones; OnNewLoad sets finalColor and
 * starts fade, which moves the image towards it. finalColor is also what onEnable applies
 * directly.
 */
#include "game/flow/ColorLoaderImage.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Image.h"
#include "game/flow/ColorKeeper.h"
#include "game/flow/LevelPrefabManager.h"

engine::Color ColorLoaderImage::paletteColor(Theme theme, int id, const engine::Color& fallback) {
    const ColorTheme* palette = ColorKeeper::GetTheme(theme);
    if (!palette || id < 0 || id >= static_cast<int>(palette->colors.size())) return fallback;
    return palette->colors[static_cast<size_t>(id)];
}

void ColorLoaderImage::start() {
    Theme theme = Theme::BLUE;
    // A theme source is used only together with its owner; otherwise the first component in the
    // current level that implements IThemeScript is taken and remembered.
    if (startThemeKeep && startThemeOwner_) {
        theme = startThemeKeep->GetTheme();
    } else if (LevelPrefabManager* level = LevelPrefabManager::currentLevel()) {
        for (auto* c : level->gameObject()->getComponentsInChildren<engine::Component>()) {
            if (auto* t = dynamic_cast<IThemeScript*>(c)) {
                startThemeKeep = t;
                startThemeOwner_ = c;
                theme = t->GetTheme();
                break;
            }
        }
    }
    img = gameObject()->getComponent<engine::Image>();
    subscription_ = LevelPrefabManager::newPrefabLoading().subscribe([this](Theme t) { OnNewLoad(t); });
    if (auto* image = img.get()) {
        engine::Color c = paletteColor(theme, colorID, image->color);
        // Starting from the theme colour at zero alpha makes the first fade a pure fade-in, with
        // no shift of hue.
        c.a = 0;
        image->color = c;
    }
    OnNewLoad(theme);
}

void ColorLoaderImage::onEnable() {
    stopAllRoutines();
    // Applies a theme that arrived while the object was inactive, without a fade.
    if (auto* image = img.get()) image->color = finalColor;
}

void ColorLoaderImage::onDestroy() { LevelPrefabManager::newPrefabLoading().unsubscribe(subscription_); }

void ColorLoaderImage::OnNewLoad(Theme theme) {
    engine::Image* image = img.get();
    if (!image) return;
    finalColor = paletteColor(theme, colorID, image->color);
    // finalColor is set before this check, so a hidden image still learns its new colour.
    if (!gameObject()->activeInHierarchy() || !enabled()) return;
    // Two fades running together would both write the colour.
    if (transitionRoutine.running()) stopRoutine(transitionRoutine);
    transitionRoutine = startRoutine(fade());
}

engine::Routine ColorLoaderImage::fade() {
    const float start = engine::Time::time();
    const engine::Color from = img ? img->color : finalColor;
    while (true) {
        // Fetched again each frame, because the image may disappear while the routine waits.
        engine::Image* image = img.get();
        if (!image) co_return;
        const float elapsed = engine::Time::time() - start;
        // With firstFadeTime 0.5, the mix at 0.2 seconds is 0.4. A time of zero or less skips the
        // division and sets the final colour at once.
        if (firstFadeTime > 0 && elapsed <= firstFadeTime) {
            image->color = glm::mix(from, finalColor, std::clamp(elapsed / firstFadeTime, 0.0f, 1.0f));
            co_await engine::nextFrame();
        } else {
            image->color = finalColor;
            co_return;
        }
    }
}
