#pragma once
#include "engine/core/Component.h"

namespace Quenmark::Ad {

// Shows the cross-promotion tile once per life of the component, as soon as the ad system is ready, the
// game scene is active and the consent question is settled, and then asks for the banner.
class CrossPromoControl : public engine::Component {
public:
    const char* typeName() const override { return "CrossPromoControl"; }

    static constexpr float xPercent = 10.0f;
    static constexpr float yPercent = 40.0f;
    static constexpr float wPercent = 45.0f;
    static constexpr float hPercent = 45.0f;
    static constexpr float rDegrees = -15.0f;

protected:
    void awake() override;
    void start() override;

private:
    engine::Routine Promote();
};

}  // namespace Quenmark::Ad
