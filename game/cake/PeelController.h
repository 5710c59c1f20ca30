#pragma once
#include <memory>
#include <string_view>
#include <vector>

#include "engine/assets/Material.h"
#include "engine/assets/Template.h"
#include "engine/assets/Texture.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "game/cake/PeelUnit.h"

// Lets the player peel a painted layer off a surface with a finger: the layer's texture is erased in a
// small round brush along the drag, and a ribbon of peel in the erased colour grows along the path.
// Lifting the finger, leaving the surface or dragging on over bare surface drops the ribbon to physics.
class PeelController : public engine::Component {
public:
    static constexpr float MIN_RETOUCH_DISTANCE = 10.0f;
    static constexpr float BRUSH = 200.0f;  // squared pixel radius of the eraser
    static constexpr int DEAD_TOUCHES_TO_RELEASE = 7;

    const char* typeName() const override { return "PeelController"; }
    void reflect(engine::Reflector& r) override;

    engine::Ref<engine::Camera> cam;
    std::shared_ptr<engine::Material> mat;
    std::shared_ptr<engine::Texture> tex0;  // never changed: erasing happens on a copy
    unsigned hitLayer = 0;
    // Colliders on these layers in front of the peelable one hide it: a touch through them is a miss.
    // None by default; a film under a cake lists the cake's layers.
    unsigned occludingLayers = 0;
    std::shared_ptr<engine::Template> peelPrefab;
    // Where the ribbons are kept, so that they go when it goes; the scene root when empty.
    engine::Ref<engine::Transform> ribbonRoot;

    std::unique_ptr<PeelUnit> currentPeel;
    std::unique_ptr<PeelUnit> oldPeel;
    std::unique_ptr<PeelUnit> olderPeel;
    bool wasTouchedInLastFrame = false;
    engine::Vec3 lastMousePosition{0.0f};
    std::vector<engine::Vec3> retouchPoints;
    int deadMovementCounter = 0;
    std::shared_ptr<engine::Texture> tex2;

    PeelController() { retouchPoints.reserve(100); }

    // One touch does one thing: a touch that goes down on film still on the board peels and pipes no
    // cream (the tool asks); any other touch pipes and peels nothing. Decided at the first ask in a touch.
    static bool touchPeels();
    // Whether film still lies on the board under a screen point (a touch there would peel).
    static bool filmAt(const engine::Vec2& screenPoint);

    // This frame's touch points for a pointer moved from `last` to `current`: the current position
    // first, then points stepping back towards `last` every 10 pixels.
    static std::vector<engine::Vec3> RetouchPoints(const engine::Vec3& last, const engine::Vec3& current);
    // The same into `points`, keeping its storage.
    static void fillRetouchPoints(const engine::Vec3& last, const engine::Vec3& current,
                                  std::vector<engine::Vec3>& points);

    void OnTouch(const engine::Vec3& screenPoint);
    // Erases the layer in a disc around the hit; the mean opacity under the brush before erasing.
    static float PeelColorAtPoint(const engine::RaycastHit& hit, float brushRadius, engine::Color& erasedColor);
    // The pixel work of PeelColorAtPoint on one texture.
    static float EraseDisc(engine::Texture& texture, engine::Vec2 uv, float brushRadius, engine::Color& erasedColor);
    // Drops the ribbon to physics and forgets it.
    void Clean(std::string_view logText = {});

    // Makes the copy of tex0 that is erased and shows it through `mat` (done at the first frame at the
    // latest). Made with the layer, the copy reaches the GPU with the level's load rather than in the
    // first frame of play. False without tex0 or mat.
    bool makeWorkingCopy();
    // The texture being erased (the copy shown through `mat`).
    const std::shared_ptr<engine::Texture>& workingTexture() const { return working_; }

protected:
    void start() override;
    void update() override;
    void onDestroy() override;

private:
    bool raycast(const engine::Vec3& screenPoint, engine::RaycastHit& hit) const;
    bool filmUnder(const engine::Vec2& screenPoint) const;
    std::shared_ptr<engine::Texture> working_;
    static inline engine::Ref<PeelController> live_;  // the running level's film
    static inline bool touchKnown_ = false;
    static inline bool touchPeeled_ = false;
};
