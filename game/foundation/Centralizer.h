#pragma once
#include <functional>
#include <map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace Tessarin {

// Runs repeating and delayed actions for scene components from one per-frame loop. An action tied to a
// component dies with it; a repeating one pauses while its owner is disabled or inactive.
class Centralizer : public engine::Component {
public:
    using Action = std::function<void()>;

    const char* typeName() const override { return "Centralizer"; }

    static int Add_Update(engine::Component* owner, Action act, float timeGap, float initialGap);
    static bool Remove_Update(int key);
    static void Add_DelayedMonoAct(engine::Component* owner, Action act, float delay, bool useRealTime);
    static void Add_DelayedAct(Action act, float delay, bool useRealTime);

    static Centralizer* instance();

protected:
    void awake() override;
    void update() override;

private:
    struct UpdateableAction {
        engine::Ref<engine::Component> mono;
        Action act;
        float timeGap = 0;
        float lastTime = 0;
    };
    struct DelayedAct {
        Action act;
        float time = 0;
        bool useRealTime = false;
        bool needsMono = false;
        engine::Ref<engine::Component> monoRef;
    };

    static Centralizer* Init();
    void addDelayed(engine::Component* owner, Action act, float delay, bool useRealTime, bool needsMono);
    void repeatingPass();
    void delayedPass();

    int actCount = 0;
    std::map<int, UpdateableAction> updateableActionDictionary;
    std::vector<int> trashList;
    std::vector<DelayedAct> delayedActions;
};

}  // namespace Tessarin
