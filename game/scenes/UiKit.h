#pragma once
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/math/Math.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/TextLayout.h"

namespace engine {
class Button;
class Image;
class Text;
class Toggle;
class World;
}  // namespace engine

// Small builders for the game's screens: every screen is made of canvases, panels, labels and buttons.
namespace ui {

// The game's palette.
namespace colors {
inline const engine::Color berry{0.588f, 0.086f, 0.447f, 1.0f};  // #961672, the result windows' accent
inline const engine::Color rose{0.937f, 0.412f, 0.596f, 1.0f};
inline const engine::Color blush{1.0f, 0.894f, 0.925f, 1.0f};
inline const engine::Color cream{1.0f, 0.976f, 0.937f, 1.0f};
inline const engine::Color mint{0.369f, 0.784f, 0.655f, 1.0f};
inline const engine::Color gold{1.0f, 0.784f, 0.251f, 1.0f};
inline const engine::Color cocoa{0.365f, 0.227f, 0.196f, 1.0f};
inline const engine::Color white{1.0f, 1.0f, 1.0f, 1.0f};
inline const engine::Color shade{0.16f, 0.06f, 0.12f, 0.55f};
}  // namespace colors

// The order of the colours in each theme's palette (the palettes are set with the game scene).
namespace ThemePalette {
constexpr int MAIN = 0;   // buttons and bars
constexpr int LIGHT = 1;  // ribbons behind headlines
constexpr int DARK = 2;   // small accents
}  // namespace ThemePalette

// Where a node sits in its parent: anchors, pivot, position from the anchors, size beyond them.
struct Place {
    engine::Vec2 anchorMin{0.5f}, anchorMax{0.5f}, pivot{0.5f};
    engine::Vec2 position{0.0f}, size{100.0f};

    // A fixed-size box pinned by its own matching point to an anchor point of the parent (0..1 each way):
    // at(0, 1, ...) puts the box's top-left corner `position` away from the parent's top-left corner, so
    // a positive x and a negative y move it inward.
    static Place at(float ax, float ay, engine::Vec2 position, engine::Vec2 size);
    // A fixed-size box whose centre sits `position` away from an anchor point of the parent: for rows
    // and columns of equal boxes.
    static Place centred(float ax, float ay, engine::Vec2 position, engine::Vec2 size);
    // Filling the parent, inset on every side.
    static Place fill(float inset = 0.0f);
    // A band across the parent's width at the top or bottom, `height` tall, `sideInset` in from each side.
    static Place top(float height, float offset = 0.0f, float sideInset = 0.0f);
    static Place bottom(float height, float offset = 0.0f, float sideInset = 0.0f);
};

engine::GameObject* canvas(engine::World& world, const std::string& name, int sortOrder);
engine::GameObject* node(engine::GameObject* parent, const std::string& name, const Place& place);
engine::Image* image(engine::GameObject* parent, const std::string& name, const Place& place,
                     std::shared_ptr<engine::Sprite> sprite, engine::Color color, bool raycastTarget = false);
engine::Text* label(engine::GameObject* parent, const std::string& name, const Place& place, const std::string& text,
                    float fontSize, engine::Color color, engine::TextAnchor alignment = engine::TextAnchor::MiddleCenter,
                    bool bold = false);
// A candy pill button with a label; named so that scripts can tap it.
engine::Button* button(engine::GameObject* parent, const std::string& name, const Place& place,
                       const std::string& text, engine::Color color, float fontSize = 30.0f);
// The two answers of a question, side by side at the bottom of its card: `left` first.
struct Answers {
    engine::Button* left = nullptr;
    engine::Button* right = nullptr;
};
Answers answers(engine::GameObject* card, const std::string& leftName, const std::string& leftText, engine::Color leftColor,
                const std::string& rightName, const std::string& rightText, engine::Color rightColor);
// A round icon button; without an icon, put a label on it.
engine::Button* iconButton(engine::GameObject* parent, const std::string& name, const Place& place,
                           std::shared_ptr<engine::Sprite> icon, engine::Color color);
// A settings switch with a caption on its left.
engine::Toggle* toggle(engine::GameObject* parent, const std::string& name, const Place& place,
                       const std::string& caption);
// A rounded card, optionally over a dimmed full-screen shade that blocks the game below. Show or hide
// `root`; put the content on `card`.
struct Window {
    engine::GameObject* root = nullptr;
    engine::GameObject* card = nullptr;
};
Window window(engine::GameObject* parent, const std::string& name, engine::Vec2 size, engine::Color color,
              bool dimBehind);

}  // namespace ui
