#pragma once
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/foundation/TessarinHardData.h"

class AreaLoader;

// A one-time question, shown once its area is complete: does the player want more levels?
class AreaCompleteFunctionality : public engine::Component {
public:
    const char* typeName() const override { return "AreaCompleteFunctionality"; }

    engine::Ref<AreaLoader> areaLoader;
    engine::Ref<engine::GameObject> wantsPanel;
    std::unique_ptr<Tessarin::HardData<int>> wantsMoreLevels;
    int areaIndex = 0;

    void Decide();
    void OnMainButtonClick();
    void OnNotificationResponse(bool accepted);

protected:
    void start() override;
    void onDestroy() override;

private:
    int refreshSub_ = -1;
};
