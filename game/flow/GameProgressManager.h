#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/cake/Theme.h"

namespace engine {
class Animator;
class Button;
class Image;
class ParticleBurst;
class Text;
}  // namespace engine
class PopLine;

// The in-level head-up display and referee between phases: progress bar, instruction line, star markers,
// the continue button, and the celebration before the success window.
class GameProgressManager : public engine::Component {
public:
    const char* typeName() const override { return "GameProgressManager"; }

    static GameProgressManager* instance();

    engine::Ref<engine::Image> progressSlider;
    engine::Ref<engine::Text> progressRelatedText;
    engine::Ref<engine::Animator> progressRelatedTextAnim;
    engine::Ref<engine::Animator> star1, star2, star3;
    engine::Ref<engine::GameObject> uiDisableOnWinItem;
    engine::Ref<engine::Button> phaseContinueButton;
    engine::Ref<engine::ParticleBurst> confettiSystem1, confettiSystem2;
    // "Great!" and "Perfect!" as the match first reaches a star in this level.
    engine::Ref<PopLine> praiseLine;
    bool phaseAdvancementPrompted = false;

    static std::string ProgressText();
    int StarCount() const { return _starCount; }
    // The most stars the markers have shown in this level.
    int BestStarCount() const { return bestStarCount_; }
    static const char* PraiseFor(int stars);
    void PromptPhaseAdvancement(const std::string& text);
    void OnAllComplete();
    void OnPhaseContinueButton();

protected:
    void awake() override;
    void update() override;
    void onDestroy() override;

private:
    void SetStarCount(int v);
    void DemandPhaseAdvance();
    void OnPhaseEdge();
    void OnNewPrefabLoad(Theme theme);
    void showContinue(bool visible);
    // The top bar steps aside for the success window and comes back when the window is tucked away.
    void showTopBar(bool visible);

    int _starCount = 0;
    int bestStarCount_ = 0;
    int prefabLoadingSub_ = -1;
    int phaseEdgeSub_ = -1;
    int continueListener_ = -1;
};
