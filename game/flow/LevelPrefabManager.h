#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/assets/Template.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "game/cake/Theme.h"
#include "game/flow/LevelDefinition.h"

class InLevelCanvasManager;

// One running level: instantiates the level's template under the common level template, draws its theme,
// does the completion bookkeeping and handles next, restart and back to levels.
class LevelPrefabManager : public engine::Component {
public:
    const char* typeName() const override { return "LevelPrefabManager"; }

    static LevelPrefabManager* currentLevel();
    static engine::Event<Theme>& newPrefabLoading();
    // Static, so it outlives the level: OnReset sets it before the old level goes, and the new one
    // can read it.
    static bool isItRestart;

    Theme theme = Theme::BLUE;
    // While true, OnNext, OnReset and OnLevels do nothing.
    bool suspendedExternally = false;
    // Counts this run's stars, until a successful OnComplete raises it to a better saved result.
    int stars = 0;
    int cumulitiveLevelNo = 0;

    int areaI() const { return areaI_; }
    int levelI() const { return levelI_; }
    const LevelDefinition& levelDefinition() const { return levelDefinition_; }
    // The level's own place in the catalogue, which in an endless slot can differ from areaI and
    // levelI.
    int sequence_areaIndex() const { return levelDefinition_.sequence_AI; }
    int sequence_levelIndex() const { return levelDefinition_.sequence_LI; }
    InLevelCanvasManager* canvMan() const;
    engine::GameObject* levelInstance() const { return levelInstance_.get(); }

    void LoadAs(int areaIndex, int levelIndex, const LevelDefinition& definition,
                const std::shared_ptr<engine::Template>& levelTemplate, std::function<void()> endCallback);
    void UnLoad();
    void OnComplete(bool success, const std::string& infoText, std::function<void()> onMinimize);
    void AddStar();
    void ReportEarlyCompletion(int reportedStars);
    // Moves on to the next level once every window (the interstitial, then the rating question) has
    // closed, so that the next level begins in view and shows its title.
    void OnNext();
    void OnReset();
    void OnLevels();

    bool call(std::string_view method) override;

protected:
    void onDestroy() override;

private:
    void LevelRandomizer();
    bool windowsUp() const;
    void StartNextLevel(int areaIndex, int levelIndex);
    engine::Routine NextWhenWindowsClosed(int areaIndex, int levelIndex);

    int areaI_ = 0;
    int levelI_ = 0;
    LevelDefinition levelDefinition_;
    std::function<void()> onEnd;
    engine::Ref<engine::GameObject> levelInstance_;
    bool movingOn_ = false;
};
