#pragma once
#include <memory>
#include <string_view>

#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/math/Math.h"
#include "game/cake/IcingBuilder.h"
#include "game/cake/IcingSettings.h"

namespace engine {
struct RaycastHit;
}

// Turns the stream of tool hits of a cream phase into strands: starts one when none is piped, extends
// it while the nozzle moves smoothly, and ejects it on a jump, a sharp turn or too many rings.
class IcingMaker {
public:
    IcingMaker(std::shared_ptr<IcingSettings> settings, engine::Transform* ejectRoot);

    std::unique_ptr<IcingBuilder> icingBuilder;  // the strand being piped, if any
    std::shared_ptr<IcingSettings> settings;
    engine::Ref<engine::Transform> ejectRoot;

    // One piping step; `hit` already moved by the operation controller's extrusion.
    void IcingUpdate(const engine::RaycastHit& hit, const engine::Vec2& uvUp, const engine::Vec2& uvDown, float brushRad);
    // Ends the current strand, if any, and hands it to the current phase.
    void Eject(std::string_view ejectReason);

    static void EndCurrentIcing(std::string_view ejectReason);
    static bool IsIcingNow();

private:
    static constexpr int kMaxPiecesPerStep = 64;  // a step is at most a jump; this only bounds a tiny spacing

    void startStrand(const engine::RaycastHit& hit, float halfWidth, float ringHalfWidth, const engine::Vec2& uvUp,
                     const engine::Vec2& uvDown);
    void pipeAlong(const engine::RaycastHit& hit, float ringHalfWidth, const engine::Vec2& uvUp,
                   const engine::Vec2& uvDown);
    void rememberNozzle(const engine::RaycastHit& hit);

    // Where the nozzle was at the last step, in the strand's frame.
    engine::Vec3 lastPoint_{0.0f};
    engine::Vec3 lastNormal_{0.0f};
};
