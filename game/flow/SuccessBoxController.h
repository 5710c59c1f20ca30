#pragma once
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Animator;
class Button;
class Image;
class Text;
}  // namespace engine

// The success window: page one counts the match up and shows the times, page two pops the stars in.
class SuccessBoxController : public engine::Component {
public:
    const char* typeName() const override { return "SuccessBoxController"; }

    engine::Ref<engine::Button> nextWindowButton;
    engine::Ref<engine::Button> nextLevelButton;
    std::vector<engine::Ref<engine::GameObject>> group1;
    std::vector<engine::Ref<engine::GameObject>> group2;
    std::vector<engine::Ref<engine::Animator>> stars;
    engine::Ref<engine::Image> progressImage;
    engine::Ref<engine::Text> progressText;
    engine::Ref<engine::Text> yourTimeText;
    engine::Ref<engine::Text> wolrdTimeText;
    engine::Ref<engine::Text> finalMathText;

    void Show(std::function<void()> onNextLevel);
    void Step();
    void Next();
    bool call(std::string_view method) override;

    // Page texts, exposed for tests and the bot.
    static std::string matchText(float fraction);
    static std::string finalMatchText(float fraction);

protected:
    void awake() override;
    void onDisable() override;

private:
    engine::Routine countUp(float f);
    std::function<void()> onNextLevel_;
};
