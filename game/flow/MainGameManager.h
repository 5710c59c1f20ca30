#pragma once
#include <memory>
#include <vector>

#include "engine/assets/Template.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/flow/LevelDefinition.h"
#include "game/flow/QuickSettings.h"
#include "game/foundation/TessarinHardData.h"

class AutoAreaLoader;
class InLevelCanvasManager;
class LevelPrefabManager;

// Owns the two halves of the game screen (level selection and the in-level objects), starts and ends
// levels, and shows the banner once the ad SDK and the consent question are settled.
class MainGameManager : public engine::Component {
public:
    const char* typeName() const override { return "MainGameManager"; }

    static MainGameManager* instance();
    static const QuickSettings& settings();
    static float firstBootTime();
    static Tessarin::HardData<bool>& ratingShown();

    engine::Ref<InLevelCanvasManager> levelCanvas;
    engine::Ref<engine::GameObject> loaderObjects;
    std::vector<engine::Ref<engine::GameObject>> levelObjects;
    engine::Ref<AutoAreaLoader> areaLoader;
    std::shared_ptr<QuickSettings> settingsRef;
    engine::Ref<engine::GameObject> singularPlayButton;
    engine::Ref<engine::GameObject> multiplePlayArray;
    // Kept on when the command line asks for the log.
    static bool keepLogOn;

    LevelPrefabManager* runningLevelManager() const;

    bool StartLevel(int areaIndex, int levelIndex, const LevelDefinition& definition,
                    const std::shared_ptr<engine::Template>& levelTemplate);
    void EndLevel();

protected:
    void awake() override;
    void start() override;
    void onDestroy() override;

private:
    engine::Routine bannerRoutine();
};
