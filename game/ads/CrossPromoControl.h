#pragma once
#include <functional>

#include "engine/core/Component.h"

namespace Quenmark::Ad {

// Shows the cross-promotion tile once per life of the component, as soon as the ad system is ready, the
// game scene is active, the consent question is settled, the player has won a level and the tile covers
// nothing the player is busy with (no level in play, no window open), and then asks for the banner. A
// level that starts while the tile is up takes it away.
class CrossPromoControl : public engine::Component {
public:
    const char* typeName() const override { return "CrossPromoControl"; }

    static constexpr float xPercent = 10.0f;
    static constexpr float yPercent = 40.0f;
    static constexpr float wPercent = 45.0f;
    static constexpr float hPercent = 45.0f;
    static constexpr float rDegrees = -15.0f;

    // True while a level is being played; the tile waits for the selection screen. Unset: never.
    std::function<bool()> levelInPlay;
    // True once the player has won a level: a newcomer's first screen stays theirs. Unset: always.
    std::function<bool()> playerHasWon;

protected:
    void awake() override;
    void start() override;

private:
    engine::Routine Promote();
    bool ready() const;
};

}  // namespace Quenmark::Ad
