#pragma once
#include <memory>
#include <vector>

#include "engine/assets/Material.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/math/Math.h"
#include "game/cake/GamePhase.h"
#include "game/cake/Theme.h"

class PhaseController;

// The running level's phase sequence: starts the first phase when the level object is created, moves
// on when told to, and turns the icing match into stars.
class PhaseManager : public engine::Component, public IThemeScript {
public:
    static constexpr const char* PAINT_LAYER_NAME = "PaintLayer";
    static constexpr const char* PAINT_LAYER2_NAME = "PaintLayer2";

    const char* typeName() const override { return "PhaseManager"; }
    void reflect(engine::Reflector& r) override;

    Theme levelTheme = Theme::BLUE;
    std::shared_ptr<engine::Material> sampleMat;  // every cream material is a copy with its colour replaced
    engine::Vec3 baseRotationSpeed{0.0f, 135.0f, 0.0f};  // degrees per second
    float gridDivisionUnit = 0.15f;
    std::vector<engine::Ref<PhaseController>> gamePhaseSequence;
    float allPhaseStartTime = -1.0f;
    float allPhaseEndTime = -1.0f;
    std::vector<engine::Ref<engine::Transform>> meshRoots;

    // The running level; overwritten by each new level.
    static inline engine::Ref<PhaseManager> instance;
    static inline int currentPhaseIndex = -1;
    static inline float unitLength = 0.15f;
    static inline bool allPhaseOver = false;
    static inline engine::Event<> onPhaseEdges;

    // Null when no level runs.
    static PhaseController* CurrentPhaseController();
    static GamePhase phase();
    static int gamePhaseCounts();
    static bool IsAtLastPhase();
    static int paintLayer();
    static int paintLayer2();
    static unsigned paintLayerMask();
    static unsigned paintLayerMask2();
    // The match the star markers and the result show: the current layer's while it is piped or
    // smoothed; between layers (a drop) and once the level is over, the cake's so far (GetCakeMatch).
    static float GetStarProgress();
    static int GetProgressStarCount();
    static int StarsFor(float match);
    // The mean of the final matches of the layers worked on so far (all of them once the level is over),
    // weighted by their vertices. Layers the player piped count; a pre-iced layer counts only when no
    // layer was piped. 0 before any layer.
    static float GetCakeMatch();

    void MoveToNextPhase();
    // Whole seconds from the first phase's start to the last one's end; 0 with an error line before.
    int GetAllPhaseTotalTime() const;
    // Level preparation: the vertex grids, the phase list and the icing targets.
    void EditorInit();

    Theme GetTheme() const override { return levelTheme; }
    void SetTheme(Theme theme) override { levelTheme = theme; }

protected:
    void awake() override;
};
