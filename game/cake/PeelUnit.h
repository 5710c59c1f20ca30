#pragma once
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/math/Math.h"
#include "engine/physics/Physics.h"

namespace engine {
class Template;
class World;
}  // namespace engine

// One short segment of a peeled ribbon: a "PeelMain" object spanning from where it began to the latest
// hit, lying on the surface, with a copy of the peel visual stretched along its local x. Each earlier
// segment hangs from the far end of the next one on a hinge turned by 10 degrees, so the ribbon curls.
class PeelUnit {
public:
    static constexpr float MAX_PEEL_LENGTH = 0.01f;
    static constexpr float DEGREE_PER_LENGHT = 1000.0f;  // kept with the other tuning values; unused

    // `seed`: the segment just closed, whose up direction this one continues; null for the first.
    // "PeelMain" is made under `root` (its world pose as if at the scene root), or at the scene root.
    PeelUnit(engine::World& world, const engine::RaycastHit& hit, const engine::Template& peelPrefab,
             const engine::Color& color, const PeelUnit* seed, engine::Transform* root = nullptr);

    // Stretches the segment to the hit.
    void Update(const engine::RaycastHit& hit, const PeelUnit* seed = nullptr);
    // Hangs `follower` (an earlier segment) from this segment's far end.
    void SetFollower(PeelUnit& follower);

    float Travel() const;
    engine::Vec3 PosPoint() const;
    engine::Vec3 LookAtPoint() const;

    engine::Vec3 startPoint{0.0f};
    engine::Vec3 startNormal{0.0f};
    engine::RaycastHit lastRCH;
    engine::Ref<engine::Transform> axis;
    engine::Ref<engine::Transform> mainTransform;
    engine::Ref<engine::Transform> peelVisTrans;
    engine::Vec3 followerOffset{0.0f};

private:
    engine::World& world_;
};
