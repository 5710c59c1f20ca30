#pragma once
#include <string>

#include "engine/core/Ref.h"
#include "engine/sdk/CrossPromotion.h"
#include "engine/sdk/SdkPump.h"

namespace engine {
class RectTransform;
}

namespace engine::sdk {

// The cross-promotion stand-in: the tile advertises the game itself (the configured text), drawn with the
// engine's UI above the game.
class HouseCrossPromotion final : public CrossPromotion {
public:
    static constexpr const char* kTileName = "CrossPromoTile";

    explicit HouseCrossPromotion(std::string text);

    void initialize() override;
    void showMRec(float xPercent, float yPercent, float widthPercent, float heightPercent,
                  float rotationDegrees) override;
    void hideMRec() override;
    bool isShowing() const override { return showing_; }

    int showRequests() const { return showRequests_; }
    // The tile's rectangle, for tests: null until first shown.
    RectTransform* tile() const { return tile_.get(); }

private:
    void build(GameObject* parent);

    std::string text_;
    PumpObject pump_{"CrossPromotionSdk"};
    Ref<GameObject> canvas_;
    Ref<RectTransform> tile_;
    bool initialized_ = false, showing_ = false;
    int showRequests_ = 0;
};

}  // namespace engine::sdk
