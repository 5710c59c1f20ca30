/*
 * Declares a reusable tile: the references name its parts, and Load or LoadAsDummy sets what they
 * show, as often as needed.
 */
#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

// One level tile: lock, play or stars, and a tap that starts its level.
class LevelUIItemLoader : public engine::Component {
public:
    const char* typeName() const override { return "LevelUIItemLoader"; }
    void reflect(engine::Reflector& r) override;

    engine::Ref<engine::GameObject> mainObject;
    engine::Ref<engine::Button> mainButton;
    engine::Ref<engine::GameObject> lockImage;
    engine::Ref<engine::GameObject> playImage;
    engine::Ref<engine::GameObject> starModule;
    std::vector<engine::Ref<engine::GameObject>> stars;
    engine::Ref<engine::Text> levelName;

    void Load(int areaIndex, int levelIndex);
    void LoadAsDummy();
    bool playable() const { return playable_; }

private:
    // Decided by the latest Load that found its area; LoadAsDummy leaves it unchanged.
    bool playable_ = false;
};
